// The character chain and the output stage run over several samples at once. Rendering in
// blocks of one sample makes every run a single sample, which is the plain sample-by-sample
// order; larger blocks must give the same bits.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

namespace ostrel
{
namespace
{

std::vector<std::uint32_t> bitsOf(const std::vector<float>& samples)
{
    std::vector<std::uint32_t> bits;
    bits.reserve(samples.size());
    for (const float x : samples)
        bits.push_back(std::bit_cast<std::uint32_t>(x));
    return bits;
}

// Sidechain input is present for the first three quarters of every `period` samples, so blocks
// of `period` (or of one sample) see it end part-way through.
bool inputPresentAt(std::uint32_t i, std::uint32_t period)
{
    return i % period < period * 3 / 4;
}

Rendered renderInBlocks(Engine& engine, std::uint32_t block, std::uint32_t frames,
                        const std::vector<Event>& events, const std::vector<float>* input,
                        std::uint32_t inputPeriod)
{
    Rendered out;
    for (auto* channel : {&out.mainLeft, &out.mainRight, &out.cleanSub, &out.character, &out.transient})
        channel->assign(frames, 0.0f);
    std::vector<Event> blockEvents;
    for (std::uint32_t start = 0; start < frames; start += block)
    {
        const std::uint32_t n = std::min(block, frames - start);
        blockEvents.clear();
        for (const Event& e : events)
        {
            if (e.sampleOffset >= start && e.sampleOffset < start + n)
            {
                blockEvents.push_back(e);
                blockEvents.back().sampleOffset -= start;
            }
        }
        OutputBuses buses;
        buses.main = {out.mainLeft.data() + start, out.mainRight.data() + start, n};
        buses.cleanSub = {out.cleanSub.data() + start, nullptr, n};
        buses.character = {out.character.data() + start, nullptr, n};
        buses.transient = {out.transient.data() + start, nullptr, n};
        AudioBlock in;
        if (input != nullptr)
        {
            std::uint32_t present = 0;
            while (present < n && inputPresentAt(start + present, inputPeriod))
                ++present;
            in.inputLeft = input->data() + start;
            in.frames = present;
        }
        engine.process(buses, blockEvents, {}, in);
    }
    return out;
}

TEST(ChainRuns, LongRunsRenderTheSameBitsAsSingleSamples)
{
    struct Case
    {
        const char* name;
        Quality quality;
        float compressorMode; // normalised: 0 Punch, 0.5 Glue, 1 Smash
        bool withInput;
        bool overlappingVoices;
    };
    const Case cases[] = {
        {"preview", Quality::Preview, 0.0f, false, false},
        {"standard keyed", Quality::Standard, 0.0f, true, true},
        {"ultra", Quality::Ultra, 0.0f, false, true},
        {"glue", Quality::Standard, 0.5f, false, false},
        {"glue keyed", Quality::Standard, 0.5f, true, true},
        {"smash keyed", Quality::Preview, 1.0f, true, false},
    };
    constexpr std::uint32_t kFrames = 20000;
    // Notes only where every block size starts a block (their noise seed is the block offset);
    // settings change anywhere.
    const std::vector<Event> events = {
        noteOn(0, 36, 1.0f, 1.0f),
        parameterChange(700, ParameterId::ToneDrive, 0.8f),
        eventOf(EventKind::PitchBend, 1500, 2.0f, 0),
        parameterChange(1501, ParameterId::TapeAmount, 0.9f),
        parameterChange(2222, ParameterId::OutputLimiter, 0.0f),
        noteOff(1001, 36),
        noteOn(4096, 41, 0.8f),
        noteOff(4500, 41),
        parameterChange(5000, ParameterId::DynamicsAmount, 1.0f),
        eventOf(EventKind::PitchBend, 6001, -1.0f, 0),
        noteOn(8192, 33, 1.0f),
        noteOff(8300, 33),
    };
    // Quiet enough never to trigger a note, loud enough to key the compressor.
    std::vector<float> input(kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i)
        input[i] = 0.12f * std::sin(0.004f * static_cast<float>(i));

    for (const Case& c : cases)
    {
        for (const std::uint32_t block : {64u, 512u, 4096u})
        {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
            Rendered renders[2];
            std::uint32_t silentSamples[2] = {};
            for (int k = 0; k < 2; ++k)
            {
                EngineHarness harness(48000.0, k == 0 ? 1 : block, c.quality);
                harness.setParameterNow(ParameterId::DynamicsMode, c.compressorMode);
                harness.setParameterNow(ParameterId::TapeWow, 0.5f);
                harness.setParameterNow(ParameterId::TapeHiss, 0.2f);
                // Some sustain, so that released voices fade out on their release curve and end.
                harness.setParameterNow(ParameterId::SynthSustain, 0.3f);
                harness.setParameterNow(ParameterId::SynthLength, 0.0f);
                harness.setParameterNow(ParameterId::SynthVoiceMode, c.overlappingVoices ? 1.0f : 0.0f);
                renders[k] = renderInBlocks(harness.engine(), k == 0 ? 1 : block, kFrames, events,
                                            c.withInput ? &input : nullptr, block);
                silentSamples[k] = EngineTestAccess::silentSamples(harness.engine());
            }
            const Rendered& single = renders[0];
            const Rendered& runs = renders[1];
            ASSERT_GT(std::fabs(single.mainLeft[2000]) + std::fabs(single.mainLeft[5000]), 0.01f);
            EXPECT_EQ(bitsOf(runs.mainLeft), bitsOf(single.mainLeft));
            EXPECT_EQ(bitsOf(runs.mainRight), bitsOf(single.mainRight));
            EXPECT_EQ(bitsOf(runs.cleanSub), bitsOf(single.cleanSub));
            EXPECT_EQ(bitsOf(runs.character), bitsOf(single.character));
            EXPECT_EQ(bitsOf(runs.transient), bitsOf(single.transient));
            EXPECT_EQ(silentSamples[1], silentSamples[0]);
        }
    }
}

// A silent voice (velocity 0) leaves the output silent, so the idle count starts on the sample
// after the voice ends, wherever that falls in a run.
TEST(ChainRuns, IdleCountStartsAfterTheLastVoiceEndsInAnyBlockSize)
{
    std::vector<std::uint32_t> counts;
    for (const std::uint32_t block : {1u, 512u, 4096u})
    {
        EngineHarness harness(48000.0, block);
        harness.render(100000, {noteOn(0, 36, 0.0f)});
        ASSERT_FALSE(EngineTestAccess::voice(harness.engine(), 0).active);
        counts.push_back(EngineTestAccess::silentSamples(harness.engine()));
    }
    EXPECT_GT(counts[0], 0u);
    EXPECT_LT(counts[0], 4096u);
    EXPECT_EQ(counts[1], counts[0]);
    EXPECT_EQ(counts[2], counts[0]);
}

} // namespace
} // namespace ostrel
