// The built-in pattern lands on the host's grid like MIDI notes do: through the built VST3 and
// LV2, with the host's transport playing, each hit is heard in the raw output exactly at its grid
// position (the plug-in plays the pattern ahead by the latency it reports, which a host
// compensates). Steps the look-ahead has passed when the transport starts play at once; a loop
// plays the first step of every pass on the grid.
#include "support/HostedRender.h"

#include "model/ParameterCatalogue.h"
#include "state/PatchWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using hosted::Format;

constexpr double kRate = 48000.0;
constexpr int kLatency = 71;
constexpr float kAudible = 1.0e-3f;
constexpr std::int64_t kQuietBeforeAHit = 2000;

// Steps 1, 5, 9, 12 and 15 of sixteen "1/16" steps, short enough to fall silent between hits,
// with nothing random in their attack (no noise, no circuit age, no tape), so that every hit
// starts the same way.
std::string patternProject()
{
    ostrel::PatchState patch = ostrel::PatchState::makeDefault();
    const auto set = [&patch](ostrel::ParameterId id, float value)
    { patch.parameters[ostrel::parameterIndex(id)] = value; };
    set(ostrel::ParameterId::SequencerEnabled, 1.0f);
    set(ostrel::ParameterId::SequencerRate, 2.0f / 5.0f);
    set(ostrel::ParameterId::SequencerLength, 15.0f / 63.0f);
    set(ostrel::ParameterId::SequencerSwing, 0.0f);
    set(ostrel::ParameterId::SynthLength, 0.0f);
    set(ostrel::ParameterId::TransientNoise, 0.0f);
    set(ostrel::ParameterId::SynthTolerance, 0.0f);
    set(ostrel::ParameterId::TapeAmount, 0.0f);
    set(ostrel::ParameterId::DynamicsAmount, 0.0f);
    for (std::size_t i = 0; i < ostrel::kPatternStepCapacity; ++i)
    {
        auto& step = patch.pattern.steps[i];
        step = {};
        step.active = (i == 0 || i == 4 || i == 8 || i == 11 || i == 14) ? 1 : 0;
        step.velocity = 0.8f;
        step.length = 0.25f;
        step.chance = 1.0f;
        step.repeats = 1;
        step.decayLock = -1.0f;
        step.driveLock = -1.0f;
    }
    return ostrel::serializeState(patch);
}

juce::AudioPlayHead::PositionInfo hostAt(double ppq, double bpm, std::int64_t sample, bool looping = false)
{
    auto info = gravlox::test::playingPosition(ppq, bpm, sample);
    if (looping)
    {
        info.setIsLooping(true);
        info.setLoopPoints(juce::AudioPlayHead::LoopPoints{4.0, 8.0});
    }
    return info;
}

// Where each hit starts in the output: its first audible sample after a quiet stretch, moved by
// how far the oversampling filters ring ahead of a hit (`preRing`).
std::vector<std::int64_t> hitsOf(const std::vector<float>& out, std::int64_t preRing)
{
    std::vector<std::int64_t> hits;
    std::int64_t quiet = kQuietBeforeAHit;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        if (std::abs(out[i]) > kAudible)
        {
            if (quiet >= kQuietBeforeAHit)
                hits.push_back(static_cast<std::int64_t>(i) + preRing);
            quiet = 0;
        }
        else
        {
            ++quiet;
        }
    }
    return hits;
}

class HostSequencerTiming : public testing::TestWithParam<Format>
{
  protected:
    // A MIDI note of the same sound at sample 0, the transport stopped, is heard `latency` samples
    // later; the filters ring a little ahead of it.
    static std::int64_t preRingOf(Format format)
    {
        hosted::Instance instance(format, kRate, 512);
        instance.restore(patternProject());
        hosted::Renderer renderer(instance, 512);
        renderer.midi = {{0, juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(102))}};
        const auto out = renderer.renderTo(2048);
        const auto hits = hitsOf(out, 0);
        EXPECT_EQ(hits.size(), 1u);
        return hits.empty() ? 0 : kLatency - hits.front();
    }
};

// The pattern's hits fall on beats 4, 5, 6, 6.75 and 7.5 of every bar (counted from 0).
std::vector<std::int64_t> gridHits(double startPpq, double bpm, std::int64_t frames)
{
    std::vector<std::int64_t> hits;
    for (double bar = 0.0;; bar += 4.0)
        for (const double beat : {0.0, 1.0, 2.0, 2.75, 3.5})
        {
            const double due = std::floor((bar + beat - startPpq) * 60.0 / bpm * kRate + 0.5);
            if (due >= static_cast<double>(frames))
                return hits;
            // Due before the look-ahead is filled: played at once, heard after the latency.
            if (due >= 0.0)
                hits.push_back(std::max<std::int64_t>(static_cast<std::int64_t>(due), kLatency));
        }
}

TEST_P(HostSequencerTiming, HitsLandOnTheGridInTheRawOutput)
{
    struct Case
    {
        const char* name;
        double startPpq;
        double bpm;
        std::int64_t frames;
    };
    const Case cases[] = {
        {"mid-bar, from beat 3.6", 3.6, 120.0, 100000},
        {"mid-bar at 90 bpm", 3.6, 90.0, 130000},
        {"at a step", 4.0, 120.0, 90000},
        {"30 samples before a step", 4.0 - 30.0 / 24000.0, 120.0, 90000},
        {"500 samples before a step at 137.5 bpm", 4.0 - 500.0 * 137.5 / 60.0 / kRate, 137.5, 90000},
    };
    // The figures measured in a host before the pattern played ahead were these plus 71.
    ASSERT_EQ(gridHits(3.6, 120.0, 100000), (std::vector<std::int64_t>{9600, 33600, 57600, 75600, 93600}));
    const std::int64_t preRing = preRingOf(GetParam());
    const std::string project = patternProject();
    for (const Case& c : cases)
    {
        for (const int blockSize : {512, 97, 4096})
        {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize));
            hosted::Instance instance(GetParam(), kRate, blockSize);
            instance.restore(project);
            hosted::Renderer renderer(instance, blockSize);
            while (renderer.rendered < c.frames)
            {
                const auto at = renderer.rendered;
                const double ppq = c.startPpq + static_cast<double>(at) / kRate * c.bpm / 60.0;
                renderer.block(static_cast<int>(std::min<std::int64_t>(blockSize, c.frames - at)),
                               hostAt(ppq, c.bpm, at));
            }
            EXPECT_EQ(hitsOf(renderer.output, preRing), gridHits(c.startPpq, c.bpm, c.frames));
        }
    }
}

// A one-bar loop (beats 4 to 8) for three passes, the host ending a block at the loop's end. The
// VST3 is told about the loop; the LV2 format carries no loop points and sees a jump back.
TEST_P(HostSequencerTiming, EveryLoopPassStartsOnTheGrid)
{
    constexpr std::int64_t kPass = 96000;
    const std::int64_t preRing = preRingOf(GetParam());
    for (const int blockSize : {512, 1000})
    {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        hosted::Instance instance(GetParam(), kRate, blockSize);
        instance.restore(patternProject());
        hosted::Renderer renderer(instance, blockSize);
        while (renderer.rendered < 3 * kPass)
        {
            const std::int64_t intoPass = renderer.rendered % kPass;
            const int n = static_cast<int>(std::min<std::int64_t>(blockSize, kPass - intoPass));
            renderer.block(
                n, hostAt(4.0 + static_cast<double>(intoPass) / 24000.0, 120.0, renderer.rendered, true));
        }
        std::vector<std::int64_t> expected;
        for (std::int64_t pass = 0; pass < 3; ++pass)
            for (const std::int64_t grid : {std::int64_t{0}, std::int64_t{24000}, std::int64_t{48000},
                                            std::int64_t{66000}, std::int64_t{84000}})
                expected.push_back(pass * kPass + (pass == 0 && grid == 0 ? kLatency : grid));
        // The fourth pass's first hit, played ahead, begins in the last samples of the third.
        expected.push_back(3 * kPass);
        EXPECT_EQ(hitsOf(renderer.output, preRing), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostSequencerTiming, testing::Values(Format::vst3, Format::lv2),
                         [](const testing::TestParamInfo<Format>& param)
                         { return hosted::nameOf(param.param); });

} // namespace
