/*
 * Checks the engine's lifecycle through EngineHarness and the private access in EngineTestAccess.
 * The tests cover how prepare clamps its spec and how setState and setRealtimeState either reject
 * bad patches or replace the state and stop voices. They also cover how a state change under sound
 * crossfades, what reset clears, and how patch parameters become the settings of the compressor,
 * tape, presence filter and limiters. Most checks read engine internals directly rather than
 * measuring sound.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace ostrel
{
namespace
{

using Access = EngineTestAccess;

TEST(EnginePrepare, ClampsTheSpec)
{
    // Each row gives the spec, then the rate, block size and latency that prepare must settle on.
    // The rate is held to 8000..768000, with NaN going to 8000; a block of 0 becomes 1, and one
    // above kMaxBlockSize becomes kMaxBlockSize. Quality passes through, and each expected latency
    // adds 23 to a rate-dependent part.
    const struct
    {
        PrepareSpec spec;
        double rate;
        std::uint32_t block;
        std::uint32_t latency;
    } cases[] = {
        {{48000.0, 512, Quality::Standard}, 48000.0, 512, 48 + 23},
        {{44100.0, 0, Quality::Preview}, 44100.0, 1, 44 + 23},
        {{7000.0, 8192, Quality::Ultra}, 8000.0, kMaxBlockSize, 8 + 23},
        {{1.0e6, 4096, Quality::Standard}, 768000.0, 4096, 383 + 23},
        {{std::numeric_limits<double>::quiet_NaN(), 64, Quality::Standard}, 8000.0, 64, 8 + 23},
    };
    for (const auto& c : cases)
    {
        // A fresh engine per case keeps anything from carrying over from an earlier prepare.
        auto engine = std::make_unique<Engine>();
        engine->prepare(c.spec);
        EXPECT_EQ(engine->preparedSampleRate(), c.rate);
        EXPECT_EQ(engine->preparedMaximumBlockSize(), c.block);
        EXPECT_EQ(engine->preparedQuality(), c.spec.quality);
        EXPECT_EQ(engine->latencySamples(), c.latency);
    }
}

TEST(EngineState, InvalidPatchIsRejectedAndChangesNothing)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    harness.render(512, {noteOn(0, 36)});
    PatchState bad = PatchState::makeDefault();
    // A single NaN among the parameters is enough to fail validation.
    bad.parameters[3] = std::nanf("");
    std::string error = "previous";
    // A rejected patch overwrites the given error text, and a null error pointer is accepted too.
    EXPECT_FALSE(engine.setState(bad, &error));
    EXPECT_EQ(error, "Patch contains invalid schema or fixed-capacity data");
    EXPECT_FALSE(engine.setState(bad, nullptr));
    // Rejection changes nothing: the note keeps sounding and the stored patch is still the
    // default.
    EXPECT_TRUE(Access::voice(engine, 0).active) << "the sounding note goes on";
    EXPECT_EQ(engine.patchState(), PatchState::makeDefault());

    RealtimePatchState realtime;
    // setRealtimeState refuses the realtime copy of the same bad patch as well.
    copyRealtimePatchState(bad, realtime);
    EXPECT_FALSE(engine.setRealtimeState(realtime));
    EXPECT_TRUE(Access::voice(engine, 0).active);
}

TEST(EngineState, ValidPatchReplacesEverythingAndCutsNotes)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    // A note and a pitch bend of 5 are live, so the test can see both cleared.
    harness.render(512, {noteOn(0, 36), eventOf(EventKind::PitchBend, 0, 5.0f, 0)});
    PatchState next = PatchState::makeDefault();
    next.name = "Other";
    next.randomSeed = 99;
    next.parameters[parameterIndex(ParameterId::ToneLow)] = 0.9f;
    std::string error = "stale";
    EXPECT_TRUE(engine.setState(next, &error));
    // Success clears the error text.
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(Access::voice(engine, 0).active);
    EXPECT_EQ(Access::omniBend(engine), 0.0f);
    EXPECT_EQ(engine.patchState().name, "Other");
    // Parameters jump straight to the new values, and the processing configuration is only marked
    // dirty, to be rebuilt later.
    EXPECT_EQ(engine.currentParameter(ParameterId::ToneLow), 0.9f) << "no ramp after a state change";
    EXPECT_TRUE(Access::configurationDirty(engine));
    // Each voice's noise state is the seed XORed with a fixed constant plus the voice index, here
    // 99 ^ (0x9E3779B97F4A7C15 + 3) for voice 3.
    EXPECT_EQ(Access::voice(engine, 3).noiseState, 99u ^ (0x9E3779B97F4A7C15ull + 3));

    RealtimePatchState realtime;
    copyRealtimePatchState(PatchState::makeDefault(), realtime);
    realtime.parameters[parameterIndex(ParameterId::ToneLow)] = 0.2f;
    harness.render(512, {noteOn(0, 36)});
    // The realtime state also stops the note and sets parameters at once, but it carries no name,
    // so the name stays "Other".
    EXPECT_TRUE(engine.setRealtimeState(realtime));
    EXPECT_FALSE(Access::voice(engine, 0).active);
    EXPECT_EQ(engine.currentParameter(ParameterId::ToneLow), 0.2f);
    EXPECT_EQ(engine.patchState().name, "Other") << "the realtime part leaves the name alone";
}

// A state applied while a note sounds: the old sound fades out and the new one in over 12 ms
// (576 samples at 48 kHz); afterwards the engine plays exactly as if the state had come in
// silence. Applied in silence, nothing is faded at all.
TEST(EngineState, StateChangeUnderSoundCrossfadesThenPlaysAsAfterSilence)
{
    PatchState next = PatchState::makeDefault();
    next.randomSeed = 5;
    next.parameters[parameterIndex(ParameterId::TapeHiss)] = 0.6f; // heard at once: it must fade in
    next.parameters[parameterIndex(ParameterId::TapeAmount)] = 0.8f;
    constexpr std::uint32_t kFade = 576;

    // Reference: the new state on a fresh engine, with the note at 1000 played in silence.
    EngineHarness quiet;
    ASSERT_TRUE(quiet.engine().setState(next, nullptr));
    const Rendered expected = quiet.render(4096, {noteOn(1000, 40)});

    EngineHarness idle; // a note long over: its state change is one in silence
    // Three seconds after a note at sample 0 the engine is silent when the state arrives, so its
    // output must hash the same as the reference; nothing fades in silence.
    idle.render(48000 * 3, {noteOn(0, 36)});
    ASSERT_TRUE(idle.engine().setState(next, nullptr));
    const Rendered afterIdle = idle.render(4096, {noteOn(1000, 40)});
    EXPECT_EQ(hashSamples(afterIdle.mainLeft), hashSamples(expected.mainLeft));
    EXPECT_EQ(hashSamples(afterIdle.character), hashSamples(expected.character));

    EngineHarness playing;
    // Here the state arrives 4800 samples (100 ms) into a sounding note.
    playing.render(4800, {noteOn(0, 36)});
    RealtimePatchState realtime;
    copyRealtimePatchState(next, realtime);
    ASSERT_TRUE(playing.engine().setRealtimeState(realtime));
    const Rendered faded = playing.render(4096, {noteOn(1000, 40)});
    EXPECT_NE(faded.mainLeft[0], 0.0f) << "the old sound goes on";
    EXPECT_NE(faded.mainLeft[kFade / 2], expected.mainLeft[kFade / 2]) << "both are heard mid-fade";
    // From kFade onward, each compared bus must match the reference bit for bit.
    for (const auto& [got, want] :
         {std::pair{&faded.mainLeft, &expected.mainLeft}, std::pair{&faded.cleanSub, &expected.cleanSub},
          std::pair{&faded.character, &expected.character}, std::pair{&faded.transient, &expected.transient}})
    {
        const std::vector<float> tail(got->begin() + kFade, got->end());
        const std::vector<float> wanted(want->begin() + kFade, want->end());
        EXPECT_EQ(hashSamples(tail), hashSamples(wanted))
            << "after the fade, the new state plays as after silence";
    }
}

TEST(EngineState, ResetSilencesAndRestoresTargets)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    // With offset 0 the change ramps rather than jumps, so one smoother is still active after 40
    // samples.
    engine.setParameter(ParameterId::ToneLow, 1.0f, 0);
    // A bend of 2 on channel 4; channelBend counts channels from 1.
    harness.render(40, {noteOn(0, 36), eventOf(EventKind::PitchBend, 0, 2.0f, 4)});
    ASSERT_EQ(Access::activeSmoothers(engine), 1u);
    // reset stops voices and smoothers, sets each current value to its target, clears bends and
    // the silence count, and clears delays and limiters, as the checks and the quiet render below
    // confirm.
    engine.reset();
    EXPECT_FALSE(Access::voice(engine, 0).active);
    EXPECT_EQ(Access::activeSmoothers(engine), 0u);
    EXPECT_EQ(engine.currentParameter(ParameterId::ToneLow), 1.0f) << "the current value jumps to the target";
    EXPECT_EQ(Access::channelBend(engine, 4), 0.0f);
    EXPECT_EQ(Access::silentSamples(engine), 0u);
    const Rendered out = harness.render(2048);
    for (const float x : out.mainLeft)
        ASSERT_LT(std::fabs(x), 1e-6f) << "delays and limiters were cleared";
}

TEST(EngineConfiguration, DynamicsTapePresenceAndLimiterFollowTheParameters)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    PatchState patch = PatchState::makeDefault();
    const auto set = [&patch](ParameterId id, float v) { patch.parameters[parameterIndex(id)] = v; };
    set(ParameterId::DynamicsMode, 1.0f);
    set(ParameterId::DynamicsAmount, 0.5f);
    set(ParameterId::DynamicsAttack, 0.0f);
    set(ParameterId::DynamicsRelease, 1.0f);
    set(ParameterId::DynamicsRatio, 0.25f);
    set(ParameterId::DynamicsKnee, 0.5f);
    set(ParameterId::DynamicsMakeup, 0.2f);
    set(ParameterId::TapeDrive, 1.0f);
    set(ParameterId::TapeBias, 0.25f);
    set(ParameterId::TapeSpeed, 0.0f);
    set(ParameterId::TapeHeadBump, 0.6f);
    set(ParameterId::TapeAge, 0.7f);
    set(ParameterId::TapeWow, 0.1f);
    set(ParameterId::TapeFlutter, 0.2f);
    set(ParameterId::TapeHiss, 0.3f);
    set(ParameterId::TonePresence, 0.0f);
    set(ParameterId::OutputLimiter, 0.0f);
    set(ParameterId::OutputCeiling, 0.5f);
    harness.setPatch(patch);
    // setState only marks the configuration dirty, so 16 samples are rendered to have it applied
    // before the processors are read.
    harness.render(16);

    const AnalogCompressor& compressor = Access::compressor(engine);
    // The compressor runs at four times 48 kHz, so its coefficients use 192 kHz. Attack 0 maps to
    // 0.1 ms and release 1 to 0.9 s, each as exp(-1 / (rate * time)).
    const double oversampledRate = 48000.0 * 4;
    EXPECT_EQ(compressor.mode, CompressorMode::Smash);
    // Amount 0.5 gives a -21 dB threshold, ratio 0.25 gives 5.9, and knee 0.5 gives 9 dB.
    EXPECT_FLOAT_EQ(compressor.thresholdDb, -21.0f);
    EXPECT_FLOAT_EQ(compressor.ratio, 5.9f);
    EXPECT_FLOAT_EQ(compressor.kneeDb, 9.0f);
    EXPECT_NEAR(compressor.attackCoefficient, std::exp(-1.0 / (oversampledRate * 0.0001)), 1e-6);
    EXPECT_NEAR(compressor.releaseCoefficient, std::exp(-1.0 / (oversampledRate * 0.9)), 1e-6);
    EXPECT_NEAR(compressor.makeupGain, 1.0f, 1e-6f) << "-3 + 15 * 0.2 = 0 dB";

    const TapeModel& tape = Access::tape(engine);
    // Drive 1 becomes 5 and bias 0.25 becomes -0.12, while the other tape parameters pass through
    // unchanged.
    EXPECT_FLOAT_EQ(tape.drive, 5.0f);
    EXPECT_FLOAT_EQ(tape.bias, -0.12f);
    EXPECT_EQ(tape.speed, 0.0f);
    EXPECT_EQ(tape.headBump, 0.6f);
    EXPECT_EQ(tape.age, 0.7f);
    EXPECT_EQ(tape.wow, 0.1f);
    EXPECT_EQ(tape.flutter, 0.2f);
    EXPECT_EQ(tape.hiss, 0.3f);

    // Presence 0 sets the one-pole to a 2800 Hz corner, with coefficient exp(-2 pi 2800 / 48000),
    // about 0.693.
    EXPECT_NEAR(Access::presenceFilter(engine).coefficient, std::exp(-2.0 * M_PI * 2800.0 / 48000.0), 1e-6);
    EXPECT_FALSE(Access::mainLimiter(engine).enabled);
    // Ceiling 0.5 is -1.55 dB, a linear ceiling of about 0.837, set even though the limiter is
    // off.
    EXPECT_NEAR(Access::mainLimiter(engine).ceiling, std::pow(10.0, -1.55 / 20.0), 1e-6);
    EXPECT_FALSE(Access::subLimiter(engine).enabled);
    // The sub limiter shares the main one's lookahead.
    EXPECT_EQ(Access::subLimiter(engine).lookahead, Access::mainLimiter(engine).lookahead);
}

} // namespace
} // namespace ostrel
