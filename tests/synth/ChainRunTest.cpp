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
    };
    const Case cases[] = {
        {"preview", Quality::Preview, 0.0f, false},    {"standard keyed", Quality::Standard, 0.0f, true},
        {"ultra", Quality::Ultra, 0.0f, false},        {"glue", Quality::Standard, 0.5f, false},
        {"glue keyed", Quality::Standard, 0.5f, true}, {"smash keyed", Quality::Preview, 1.0f, true},
    };
    constexpr std::uint32_t kFrames = 9000;
    // Notes only where every block size starts a block (their noise seed is the block offset);
    // settings change anywhere.
    const std::vector<Event> events = {
        noteOn(0, 36, 1.0f, 1.0f),
        parameterChange(700, ParameterId::ToneDrive, 0.8f),
        eventOf(EventKind::PitchBend, 1500, 2.0f, 0),
        parameterChange(1501, ParameterId::TapeAmount, 0.9f),
        parameterChange(2222, ParameterId::OutputLimiter, 0.0f),
        noteOn(4096, 41, 0.8f),
        parameterChange(5000, ParameterId::DynamicsAmount, 1.0f),
        eventOf(EventKind::PitchBend, 6001, -1.0f, 0),
        noteOn(8192, 33, 1.0f),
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
            for (int k = 0; k < 2; ++k)
            {
                EngineHarness harness(48000.0, k == 0 ? 1 : block, c.quality);
                harness.setParameterNow(ParameterId::DynamicsMode, c.compressorMode);
                harness.setParameterNow(ParameterId::TapeWow, 0.5f);
                harness.setParameterNow(ParameterId::TapeHiss, 0.2f);
                renders[k] = renderInBlocks(harness.engine(), k == 0 ? 1 : block, kFrames, events,
                                            c.withInput ? &input : nullptr, block);
            }
            const Rendered& single = renders[0];
            const Rendered& runs = renders[1];
            ASSERT_GT(std::fabs(single.mainLeft[2000]) + std::fabs(single.mainLeft[5000]), 0.01f);
            EXPECT_EQ(bitsOf(runs.mainLeft), bitsOf(single.mainLeft));
            EXPECT_EQ(bitsOf(runs.mainRight), bitsOf(single.mainRight));
            EXPECT_EQ(bitsOf(runs.cleanSub), bitsOf(single.cleanSub));
            EXPECT_EQ(bitsOf(runs.character), bitsOf(single.character));
            EXPECT_EQ(bitsOf(runs.transient), bitsOf(single.transient));
        }
    }
}

} // namespace
} // namespace ostrel
