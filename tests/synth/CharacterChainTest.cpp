/*
 * Tests the character chain on its own, outside the voices. runChain feeds a 110 Hz, 0.6-amplitude
 * sine at 48 kHz through processCharacter one sample at a time. chainWith builds a harness from
 * the default patch plus a few overrides, and applies the derived chain settings before the first
 * sample. The tests check four things: a NaN input stays contained, and compression or tape at
 * zero contribute nothing. They also check the crossfade and knock-frequency maths, and when the
 * sidechain input keys the compressor.
 */
#include "EngineHarness.h"

#include "dsp/DspMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ostrel
{
namespace
{

using Access = EngineTestAccess;

// A 110 Hz test tone through processCharacter alone.
std::vector<float> runChain(Engine& engine, int samples, int nanAt = -1)
{
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(samples));
    // nanAt defaults to -1, which n never reaches, so a default call never injects a NaN.
    for (int n = 0; n < samples; ++n)
    {
        const float x = n == nanAt
                            ? std::nanf("")
                            : 0.6f * std::sin(2.0f * 3.14159265f * 110.0f * static_cast<float>(n) / 48000.0f);
        out.push_back(Access::processCharacter(engine, x));
    }
    return out;
}

std::unique_ptr<EngineHarness> chainWith(std::initializer_list<std::pair<ParameterId, float>> values,
                                         Quality quality = Quality::Standard)
{
    // Fixed at 48 kHz with blocks of 512, matching the 48000 that runChain divides by.
    auto harness = std::make_unique<EngineHarness>(48000.0, 512, quality);
    PatchState patch = PatchState::makeDefault();
    for (const auto& [id, v] : values)
        patch.parameters[parameterIndex(id)] = v;
    harness->setPatch(patch);
    // processCharacter is called directly rather than through render, so the patch's settings are
    // pushed into the chain here before it runs.
    Access::updateIfDirty(harness->engine());
    return harness;
}

TEST(CharacterChain, NonFiniteInputIsContainedAndTheChainRecovers)
{
    for (const Quality quality : {Quality::Preview, Quality::Standard, Quality::Ultra})
    {
        // Two identical chains; only the broken one receives a NaN, at sample 1000.
        auto clean = chainWith({}, quality);
        auto broken = chainWith({}, quality);
        const std::vector<float> reference = runChain(clean->engine(), 9600);
        const std::vector<float> out = runChain(broken->engine(), 9600, 1000);
        for (std::size_t n = 0; n < out.size(); ++n)
            ASSERT_TRUE(std::isfinite(out[n])) << n;
        // Up to the bad sample both chains have seen the same input, so their outputs must match
        // exactly.
        for (std::size_t n = 0; n < 1000; ++n)
            ASSERT_EQ(out[n], reference[n]);
        // After the bad sample has left the filters the chain follows the signal again.
        double error = 0.0;
        double energy = 0.0;
        // Compares from sample 8000, 7000 samples (about 146 ms) after the NaN. The error energy
        // must stay below 5% of the reference energy, about 13 dB down.
        for (std::size_t n = 8000; n < out.size(); ++n)
        {
            error += (out[n] - reference[n]) * (out[n] - reference[n]);
            energy += reference[n] * reference[n];
        }
        // Guards against a silent reference: 1600 samples of a 0.6 sine carry about 0.18 × 1600 ≈
        // 288.
        EXPECT_GT(energy, 1.0);
        EXPECT_LT(error, 0.05 * energy);
    }
}

TEST(CharacterChain, CompressionAtZeroStillRunsButAddsNothing)
{
    // With the mix at 0 the compressor's own settings cannot matter.
    auto a = chainWith({{ParameterId::DynamicsMix, 0.0f}, {ParameterId::DynamicsMakeup, 0.0f}});
    // The second chain turns makeup, ratio and amount to their maximum, so any leak of the wet
    // path would make the outputs differ.
    auto b = chainWith({{ParameterId::DynamicsMix, 0.0f},
                        {ParameterId::DynamicsMakeup, 1.0f},
                        {ParameterId::DynamicsRatio, 1.0f},
                        {ParameterId::DynamicsAmount, 1.0f}});
    EXPECT_EQ(runChain(a->engine(), 4800), runChain(b->engine(), 4800));
    // A positive envelope shows the compressor still processed the signal even though its mix was
    // 0.
    EXPECT_GT(Access::compressor(a->engine()).envelope, 0.0f) << "the detector followed the signal";
    EXPECT_EQ(Access::chainSettings(a->engine()).compressionWet, 0.0f);
    EXPECT_EQ(Access::chainSettings(a->engine()).compressionDry, 1.0f);
}

TEST(CharacterChain, TapeAtZeroRestsAndAddsNothing)
{
    auto a = chainWith({{ParameterId::TapeAmount, 0.0f}, {ParameterId::TapeDrive, 0.0f}});
    // Full drive and full hiss must still leave the output untouched while the amount is 0.
    auto b = chainWith(
        {{ParameterId::TapeAmount, 0.0f}, {ParameterId::TapeDrive, 1.0f}, {ParameterId::TapeHiss, 1.0f}});
    EXPECT_EQ(runChain(a->engine(), 4800), runChain(b->engine(), 4800));
    EXPECT_EQ(Access::tape(a->engine()).magnetization, 0.0f) << "the tape did not run";

    // Turned down while a note sounds, it rests as after a reset once the amount reaches 0.
    auto c = chainWith({{ParameterId::TapeAmount, 0.3f}});
    // Plays a note for 4800 samples so that the tape builds up magnetization.
    c->render(4800, {noteOn(0, 36)});
    EXPECT_NE(Access::tape(c->engine()).magnetization, 0.0f);
    // The amount drops to 0 at sample 10 of a 480-sample render.
    c->render(480, {parameterChange(10, ParameterId::TapeAmount, 0.0f)});
    EXPECT_EQ(Access::tape(c->engine()).magnetization, 0.0f);
}

TEST(CharacterChain, EqualPowerCrossfades)
{
    // Equal power: at 0.5 both gains are about 0.7071, so their squares sum to 1. Values above 1
    // clamp to fully wet, and values below 0 clamp to fully dry.
    const CrossfadeGains half = equalPowerCrossfade(0.5f);
    EXPECT_NEAR(half.dry, 0.70710678f, 1e-6f);
    EXPECT_NEAR(half.wet, 0.70710678f, 1e-6f);
    const CrossfadeGains full = equalPowerCrossfade(3.0f);
    EXPECT_NEAR(full.dry, 0.0f, 1e-7f);
    EXPECT_EQ(full.wet, 1.0f);
    const CrossfadeGains negative = equalPowerCrossfade(-0.5f);
    EXPECT_EQ(negative.dry, 1.0f);
    EXPECT_EQ(negative.wet, 0.0f);
}

TEST(CharacterChain, KnockFrequencyLimits)
{
    EXPECT_NEAR(knockFrequencyHz(0.0f, 0.0f), 101.4f, 0.05f) << "note 24 (32.7 Hz) times 3.1";
    EXPECT_EQ(knockFrequencyHz(1.0f, 0.0f), 420.0f) << "1622 Hz is limited";
    EXPECT_EQ(knockFrequencyHz(0.0f, -12.0f), 90.0f) << "50.7 Hz is raised";
    // The default tune sits at 0.15, which the test expects to map to note 31.2.
    EXPECT_NEAR(knockFrequencyHz(0.15f, 0.0f), midiNoteToHz(31.2f) * 3.1f, 1e-3f);
}

TEST(CharacterChain, KnockFollowsTuneAndOmniBendOnly)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    // Recovers the resonator frequency from its coefficient, taking g = tan(pi f / 48000) so that
    // f = atan(g) × 48000 / pi.
    const auto knockHz = [&engine]
    {
        const float g = Access::knockResonator(engine).g;
        return std::atan(g) * 48000.0f / 3.14159265f;
    };
    EXPECT_NEAR(knockHz(), midiNoteToHz(31.2f) * 3.1f, 0.05f);

    // A bend of 5 on channel 1 must not move the knock. The same bend on channel 0 raises the note
    // from 31.2 to 36.2.
    harness.render(64, {eventOf(EventKind::PitchBend, 0, 5.0f, 1)});
    EXPECT_NEAR(knockHz(), midiNoteToHz(31.2f) * 3.1f, 0.05f) << "a channel bend leaves the knock alone";
    harness.render(64, {eventOf(EventKind::PitchBend, 0, 5.0f, 0)});
    EXPECT_NEAR(knockHz(), midiNoteToHz(36.2f) * 3.1f, 0.05f);
    // Tune at 0 together with a bend of -48 drives the knock below its lower limit, so it reads
    // exactly the 90 Hz floor.
    harness.render(
        512, {parameterChange(0, ParameterId::SynthTune, 0.0f), eventOf(EventKind::PitchBend, 0, -48.0f, 0)});
    EXPECT_EQ(knockHz(), 90.0f);
}

// A connected input that has carried nothing is not a sidechain (some formats always connect
// the port); once it has carried a sample it keys the compressor, also while it is silent, until
// the engine is prepared again. Patch changes do not forget it.
TEST(CharacterChain, InputKeysTheCompressorOnceItHasCarriedSignal)
{
    struct Case
    {
        const char* name;
        bool connected;
        float firstSample; // the input's first sample; all others are 0
        bool patchChangeBeforeNote;
        bool preparedBeforeNote;
        bool keyedExternally;
    };
    const Case cases[] = {
        {"no input", false, 0.0f, false, false, false},
        {"connected, silent", true, 0.0f, false, false, false},
        {"one tiny sample, then silence", true, 1.0e-6f, false, false, true},
        {"a patch change keeps it", true, 1.0e-6f, true, false, true},
        {"preparing again forgets it", true, 1.0e-6f, false, true, false},
    };
    // Builds a fresh harness with the compressor amount at 1. A 64-sample render first lets the
    // input carry firstSample. The input is then zeroed and a 9600-sample note is rendered, and
    // the main left output is returned with the compressor's final gain reduction.
    const auto renderNote = [](const Case& c)
    {
        EngineHarness harness;
        PatchState patch = PatchState::makeDefault();
        patch.parameters[parameterIndex(ParameterId::DynamicsAmount)] = 1.0f;
        harness.setPatch(patch);
        std::vector<float> input(9600, 0.0f);
        input[0] = c.firstSample;
        harness.render(64, {}, c.connected ? &input : nullptr);
        if (c.patchChangeBeforeNote)
            harness.setPatch(patch);
        if (c.preparedBeforeNote)
            harness.engine().prepare({48000.0, harness.blockSize(), Quality::Standard});
        // From here on the input is silent in every case, so only what the first render showed can
        // change the result.
        std::fill(input.begin(), input.end(), 0.0f);
        Rendered out = harness.render(9600, {noteOn(0, 36, 1.0f, 1.0f)}, c.connected ? &input : nullptr);
        return std::make_pair(out.mainLeft, Access::compressor(harness.engine()).gainReductionDb);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Case withoutInput = c;
        withoutInput.connected = false;
        // The baseline is the same case with the input disconnected. It must compress its own
        // signal by more than 1 dB for the comparison to mean anything.
        const auto [unkeyed, selfKeyedReduction] = renderNote(withoutInput);
        ASSERT_GT(selfKeyedReduction, 1.0f);
        const auto [out, reduction] = renderNote(c);
        if (c.keyedExternally)
        {
            // A silent external key gives no gain reduction, so the note comes out uncompressed
            // and differs from the self-keyed baseline.
            EXPECT_EQ(reduction, 0.0f);
            EXPECT_NE(out, unkeyed);
        }
        else
        {
            EXPECT_EQ(reduction, selfKeyedReduction);
            EXPECT_EQ(out, unkeyed) << "bit for bit the sound without an input";
        }
    }
}

} // namespace
} // namespace ostrel
