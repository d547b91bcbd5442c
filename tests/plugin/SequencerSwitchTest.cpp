// Switching the pattern on in the same block in which the transport starts plays its first
// step: through a host's play head at several block sizes, and through the standalone
// application's PLAY PATTERN (which sets "sequencer.enabled" and starts the local clock at once).
// Only a host's transport has the pattern played ahead by the latency.
#include "model/ParameterCatalogue.h"
#include "plugin/GravloxProcessor.h"
#include "plugin/support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using gravlox::test::FakePlayHead;
using gravlox::test::playingPosition;
using ostrel::ParameterId;

constexpr double kRate = 48000.0;
constexpr double kBpm = 120.0;
// A hit at sample 0 is heard after the latency (71 samples); the oversampling filters ring a few
// samples ahead of it.
constexpr long kHitOnset = 68;
constexpr long kClickOnset = 66; // the click alone, without noise
constexpr float kAudible = 1.0e-3f;

void setSwitch(GravloxProcessor& processor, bool on)
{
    processor.parameter(ParameterId::SequencerEnabled).setValueNotifyingHost(on ? 1.0f : 0.0f);
}

// The main output's left channel of `frames` samples in blocks of `blockSize`; `before` runs
// ahead of the first block.
template <typename BeforeFirstBlock>
std::vector<float> renderFrom(GravloxProcessor& processor, int blockSize, int frames, BeforeFirstBlock before,
                              FakePlayHead* playHead = nullptr)
{
    juce::AudioBuffer<float> buffer(
        std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
    std::vector<float> out;
    for (int start = 0; start < frames; start += blockSize)
    {
        if (start == 0)
            before();
        if (playHead != nullptr)
            playHead->position = playingPosition(start / kRate * kBpm / 60.0, kBpm, start);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    out.resize(static_cast<std::size_t>(frames));
    return out;
}

long onsetOf(const std::vector<float>& samples)
{
    const auto loud =
        std::find_if(samples.begin(), samples.end(), [](float x) { return std::abs(x) > kAudible; });
    return loud == samples.end() ? -1 : static_cast<long>(loud - samples.begin());
}

// Two stopped blocks, then the transport starts at beat 0 while the switch moves (or not).
TEST(SequencerSwitch, SwitchedOnTogetherWithTheTransportThePatternPlaysItsFirstStep)
{
    struct Case
    {
        const char* name;
        bool onBefore;
        bool onAtStart;
        long onset; // -1: silent
    };
    const Case cases[] = {
        {"on all along", true, true, kHitOnset},
        {"switched on as the transport starts", false, true, kHitOnset},
        {"switched off as the transport starts", true, false, -1},
    };
    for (const Case& c : cases)
    {
        for (const int blockSize : {1, 64, 480, 4096})
        {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize));
            GravloxProcessor processor;
            FakePlayHead playHead;
            processor.setPlayHead(&playHead);
            setSwitch(processor, c.onBefore);
            processor.prepareToPlay(kRate, blockSize);
            juce::AudioBuffer<float> stopped(2, blockSize);
            juce::MidiBuffer none;
            for (int block = 0; block < 2; ++block)
                processor.processBlock(stopped, none);

            // Step 1 alone lies within these samples; the next step is 6000 samples on.
            const auto out = renderFrom(
                processor, blockSize, 5000, [&] { setSwitch(processor, c.onAtStart); }, &playHead);
            EXPECT_EQ(onsetOf(out), c.onset);
        }
    }
}

TEST(SequencerSwitch, PlayPatternOnTheLocalClockPlaysTheFirstStep)
{
    for (const int blockSize : {1, 64, 480, 4096})
    {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
        auto processor = std::make_unique<GravloxProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        processor->setLocalTransport(false, static_cast<float>(kBpm));
        processor->prepareToPlay(kRate, blockSize);

        const auto out = renderFrom(*processor, blockSize, 5000,
                                    [&]
                                    {
                                        setSwitch(*processor, true);
                                        processor->setLocalTransport(true, static_cast<float>(kBpm));
                                    });
        EXPECT_EQ(onsetOf(out), kHitOnset);
    }
}

// The local clock has no host to compensate the latency: its pattern is not played ahead, while
// a host's is played ahead by exactly the latency. The default pattern's second hit is step 5,
// due at sample 24000 at 120 bpm; with the shortest Length the first hit has died away by then.
TEST(SequencerSwitch, OnlyAHostTransportIsPlayedAhead)
{
    const auto secondHit = [](std::unique_ptr<GravloxProcessor> processor, bool local)
    {
        FakePlayHead playHead;
        processor->setPlayHead(&playHead);
        processor->parameter(ParameterId::SynthLength).setValueNotifyingHost(0.0f);
        // A note's noise depends on its place on the timeline, which differs between the two.
        processor->parameter(ParameterId::TransientNoise).setValueNotifyingHost(0.0f);
        processor->setLocalTransport(false, static_cast<float>(kBpm));
        processor->prepareToPlay(kRate, 1);
        const auto out = renderFrom(
            *processor, 1, 26000,
            [&]
            {
                setSwitch(*processor, true);
                processor->setLocalTransport(true, static_cast<float>(kBpm));
            },
            local ? nullptr : &playHead);
        const auto quietFrom =
            std::find_if(out.begin() + 12000, out.end(), [](float x) { return std::abs(x) <= kAudible; });
        const auto hit = std::find_if(quietFrom, out.end(), [](float x) { return std::abs(x) > kAudible; });
        return hit == out.end() ? -1L : static_cast<long>(hit - out.begin());
    };
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    auto standalone = std::make_unique<GravloxProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    const long local = secondHit(std::move(standalone), true);
    const long hosted = secondHit(std::make_unique<GravloxProcessor>(), false);
    EXPECT_EQ(local, 24000 + kClickOnset);
    EXPECT_EQ(hosted, 24000 + kClickOnset - 71);
}

} // namespace
