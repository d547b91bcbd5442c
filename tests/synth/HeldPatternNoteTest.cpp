// A note the pattern started and still holds must end when the pattern can no longer end it:
// the transport stops or jumps, the sequencer is switched off, or its length, rate or swing
// change under the note. Otherwise it holds at the sustain level (or glides the next note in
// legato) until something else ends it.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ostrel
{
namespace
{

// 48 kHz, 120 BPM: a quarter note is 24000 samples, a 1/16 step 6000.
constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 500;
constexpr std::uint32_t kAfterChange = 30000; // far longer than the release
constexpr std::uint32_t kOwnNoteOff = 24000;  // of step 0's note
constexpr float kLengthOf16Steps = 15.0f / 63.0f;
constexpr float kLengthOf3Steps = 2.0f / 63.0f;
constexpr float kLengthOf32Steps = 31.0f / 63.0f;
constexpr float kRate1of32 = 0.6f;

float peak(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    float p = 0.0f;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

// One step of a 16-step 1/16 pattern, gate four steps, at full sustain with a short release.
PatchState patchHolding(std::size_t step, float voiceMode, float swing = 0.0f)
{
    PatchState patch = PatchState::makeDefault();
    const auto set = [&](ParameterId id, float v) { patch.parameters[parameterIndex(id)] = v; };
    set(ParameterId::SynthSustain, 1.0f);
    set(ParameterId::SynthLength, 0.0f);
    set(ParameterId::SynthVoiceMode, voiceMode);
    set(ParameterId::SequencerEnabled, 1.0f);
    set(ParameterId::SequencerLength, kLengthOf16Steps);
    set(ParameterId::SequencerRate, 0.4f);
    set(ParameterId::SequencerSwing, swing);
    for (auto& s : patch.pattern.steps)
        s.active = 0;
    patch.pattern.steps[step].active = 1;
    patch.pattern.steps[step].length = 4.0f;
    patch.pattern.steps[step].chance = 1.0f;
    return patch;
}

struct Case
{
    const char* what;
    std::size_t step;
    float swing;
    std::uint32_t changeAt; // sample, a multiple of kBlock, while the step's note is held
    std::vector<Event> change;
    TransportSnapshot after; // the transport from the change on
    bool ends;               // false: the pattern still ends the note itself, at kOwnNoteOff
};

std::vector<Case> cases()
{
    TransportSnapshot stopped = playingAt120(12000);
    stopped.playing = false;
    return {
        {"sequencer switched off", 0, 0.0f, 12000, {parameterChange(0, ParameterId::SequencerEnabled, 0.0f)},
         playingAt120(12000), true},
        {"transport stopped", 0, 0.0f, 12000, {}, stopped, true},
        // Step 0 of the old timeline ends at 24000; the transport leaves for a stretch without notes.
        {"transport jumped", 0, 0.0f, 12000, {}, playingAt120(48000), true},
        // Step 4 (24000..48000) belongs to no step of a 3-step pattern.
        {"length shortened past the step", 4, 0.0f, 30000,
         {parameterChange(0, ParameterId::SequencerLength, kLengthOf3Steps)}, playingAt120(30000), true},
        // At 1/32 the gate ended at 12000, before the change.
        {"rate doubled", 0, 0.0f, 18000, {parameterChange(0, ParameterId::SequencerRate, kRate1of32)},
         playingAt120(18000), true},
        // Swung, step 1 ends at 32940; straight it ended at 30000, before the change.
        {"swing taken out", 1, 1.0f, 31000, {parameterChange(0, ParameterId::SequencerSwing, 0.0f)},
         playingAt120(31000), true},
        // Step 0 stays step 0, and an even step does not swing: their note offs still come.
        {"length doubled", 0, 0.0f, 12000, {parameterChange(0, ParameterId::SequencerLength, kLengthOf32Steps)},
         playingAt120(12000), false},
        {"swing added", 0, 0.0f, 12000, {parameterChange(0, ParameterId::SequencerSwing, 1.0f)},
         playingAt120(12000), false},
        {"length sent again unchanged", 0, 0.0f, 12000,
         {parameterChange(0, ParameterId::SequencerLength, kLengthOf16Steps)}, playingAt120(12000), false},
        {"another parameter moved", 0, 0.0f, 12000, {parameterChange(0, ParameterId::ToneDrive, 0.7f)},
         playingAt120(12000), false},
    };
}

TEST(HeldPatternNote, EndsWithItsReleaseWhenThePatternCanNoLongerEndIt)
{
    for (const float voiceMode : {0.0f, 0.5f, 1.0f}) // mono retrigger, mono legato, overlap
    {
        for (const Case& c : cases())
        {
            const std::string label = std::string(c.what) + ", voice mode " + std::to_string(voiceMode);
            EngineHarness harness(kRate, kBlock);
            harness.setPatch(patchHolding(c.step, voiceMode, c.swing));

            const auto before = harness.render(c.changeAt, {}, nullptr, nullptr, playingAt120(0)).mainLeft;
            ASSERT_GT(peak(before, c.changeAt - kBlock, c.changeAt), 0.05f) << label; // held
            const auto out = harness.render(kAfterChange, c.change, nullptr, nullptr, c.after).mainLeft;

            // Released, not cut: the first samples after the change still sound.
            EXPECT_GT(peak(out, 0, 64), 0.05f) << label;
            if (!c.ends) // held on until its own note off
            {
                EXPECT_GT(peak(out, kOwnNoteOff - c.changeAt - kBlock, kOwnNoteOff - c.changeAt), 0.05f)
                    << label;
            }
            EXPECT_LT(peak(out, kAfterChange - kBlock, kAfterChange), 1.0e-4f) << label;
        }
    }
}

// The host loops [loopStart, loopEnd) quarter notes from the start, block by block as a host
// announces it; returns the main output of `frames` samples.
std::vector<float> renderLooping(EngineHarness& harness, std::uint32_t frames, double loopStart, double loopEnd)
{
    std::vector<float> out;
    TransportSnapshot t = playingAt120(0);
    t.looping = true;
    t.loopStartPpq = loopStart;
    t.loopEndPpq = loopEnd;
    for (std::uint32_t done = 0; done < frames; done += harness.blockSize())
    {
        const auto block = harness.render(harness.blockSize(), {}, nullptr, nullptr, t).mainLeft;
        out.insert(out.end(), block.begin(), block.end());
        t.ppqPosition += harness.blockSize() / kSamplesPerQuarterAt120;
        if (t.ppqPosition >= loopEnd)
            t.ppqPosition -= loopEnd - loopStart;
    }
    return out;
}

std::size_t heldVoices(Engine& engine)
{
    std::size_t held = 0;
    for (std::size_t v = 0; v < kVoiceCount; ++v)
    {
        const Engine::Voice& voice = EngineTestAccess::voice(engine, v);
        held += voice.active && !voice.released ? 1u : 0u;
    }
    return held;
}

// A gate that reaches the loop's end gets no note off: the time it ends at never comes.
TEST(HeldPatternNote, ALoopsEndReleasesTheNotesItsGatesCarryPast)
{
    for (const float voiceMode : {0.0f, 0.5f, 1.0f})
    {
        const std::string label = "voice mode " + std::to_string(voiceMode);
        {
            // Step 0 (0..1 quarter) and a loop from 0.5 to 0.77 (mid-block): step 0 never returns.
            EngineHarness harness(kRate, kBlock);
            harness.setPatch(patchHolding(0, voiceMode));
            const auto out = renderLooping(harness, 60000, 0.5, 0.77);
            EXPECT_GT(peak(out, 18480, 18480 + 64), 0.05f) << label; // released at the wrap, not cut
            EXPECT_LT(peak(out, 60000 - kBlock, 60000), 1.0e-4f) << label;
        }
        {
            // Step 0's gate ends exactly at the loop's end (mid-block); each pass plays it again.
            EngineHarness harness(kRate, 512);
            harness.setPatch(patchHolding(0, voiceMode));
            renderLooping(harness, 4 * 24000 + 3000, 0.0, 1.0);
            EXPECT_EQ(heldVoices(harness.engine()), 1u) << label;
        }
    }
}

} // namespace
} // namespace ostrel
