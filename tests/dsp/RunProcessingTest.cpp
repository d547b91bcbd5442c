// The run-at-a-time forms must give exactly the per-sample results, for every run length.
#include "dsp/AdaaSaturator.h"
#include "dsp/AnalogCompressor.h"
#include "dsp/LookaheadLimiter.h"
#include "dsp/PolyphaseOversampler.h"
#include "dsp/TapeModel.h"
#include "dsp/TruePeakEstimator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using namespace ostrel;

// A decaying tone with the awkward parts: exact silence, a held value, steps smaller than the
// saturator's near-equal limit, a full-scale square, and one NaN and one infinity.
std::vector<float> awkwardSignal()
{
    // The tone starts at amplitude 1.4, above full scale, and decays by exp(-0.002 n) to about
    // 0.0035 by sample 3000.
    std::vector<float> x;
    for (int n = 0; n < 3000; ++n)
        x.push_back(1.4f * std::exp(-0.002f * static_cast<float>(n)) *
                    std::sin(0.031f * static_cast<float>(n)));
    x.insert(x.end(), 40, 0.0f);
    x.insert(x.end(), 30, 0.25f);
    for (int n = 0; n < 30; ++n)
        x.push_back(0.25f + 0.000003f * static_cast<float>(n));
    for (int n = 0; n < 200; ++n)
        x.push_back(n % 2 == 0 ? 1.0f : -1.0f);
    x.push_back(std::numeric_limits<float>::quiet_NaN());
    x.insert(x.end(), 20, 0.5f);
    x.push_back(std::numeric_limits<float>::infinity());
    for (int n = 0; n < 600; ++n)
        x.push_back(0.3f * std::sin(0.2f * static_cast<float>(n)));
    // Gives 3922 samples in all.
    return x;
}

// Comparing bit patterns makes a NaN equal to itself and tells +0 from -0, neither of which float
// == does.
std::uint32_t bits(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

// The lengths cover single samples, values on both sides of 8, and 150. Since 3922 = 26 * 150 +
// 22, the last run of 150 is a short one.
const std::size_t kRunLengths[] = {1, 2, 3, 4, 7, 8, 9, 16, 61, 150};

TEST(RunProcessing, SaturatorRunsMatchSingleSamples)
{
    const std::vector<float> x = awkwardSignal();
    struct Shape
    {
        float drive;
        float bias;
    };
    // The {0, 0} shape covers zero drive and zero bias.
    for (const Shape shape :
         {Shape{2.375f, 0.032f}, Shape{7.0f, 0.28f}, Shape{0.0f, 0.0f}, Shape{1.35f, -0.12f}})
    {
        for (const std::size_t run : kRunLengths)
        {
            AdaaSaturator single;
            AdaaSaturator block;
            // processBlock works in place, so it runs on a copy of the input.
            std::vector<float> y = x;
            for (std::size_t start = 0; start < x.size(); start += run)
            {
                // Clamps the final run to the samples that remain.
                const std::size_t n = std::min(run, x.size() - start);
                // A shape change halfway through must invalidate the cache in both forms alike.
                const float drive = start < x.size() / 2 ? shape.drive : shape.drive + 0.5f;
                block.processBlock(y.data() + start, n, drive, shape.bias);
                for (std::size_t i = start; i < start + n; ++i)
                    ASSERT_EQ(bits(y[i]), bits(single.process(x[i], drive, shape.bias)))
                        << "drive " << shape.drive << " run " << run << " sample " << i;
            }
        }
    }
}

TEST(RunProcessing, CompressorRunsMatchSingleSamples)
{
    const std::vector<float> x = awkwardSignal();
    // The mode changes halfway through: Glue's detector then hears the last output of the other form.
    struct Case
    {
        CompressorMode mode;
        CompressorMode laterMode;
        float kneeDb;
        bool sidechain;
    };
    using M = CompressorMode;
    const Case cases[] = {
        {M::Punch, M::Glue, 9.0f, false}, {M::Punch, M::Punch, 0.0f, false}, {M::Glue, M::Smash, 9.0f, false},
        {M::Glue, M::Glue, 6.0f, true},   {M::Smash, M::Glue, 9.0f, false},  {M::Smash, M::Punch, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        for (const std::size_t run : kRunLengths)
        {
            AnalogCompressor single;
            single.prepare(192000.0);
            single.configure(c.mode, -18.0f, 4.0f, 2.0f, 120.0f, c.kneeDb, 85.0f, 4.0f);
            // Copied after configure, so both forms start from identical state.
            AnalogCompressor block = single;
            std::vector<float> y(x.size());
            bool switched = false;
            for (std::size_t start = 0; start < x.size(); start += run)
            {
                // Both compressors switch at the start of the first run at or past sample 1961, so
                // they are reconfigured at the same sample.
                if (!switched && start >= x.size() / 2)
                {
                    for (AnalogCompressor* compressor : {&single, &block})
                        compressor->configure(c.laterMode, -18.0f, 4.0f, 2.0f, 120.0f, c.kneeDb, 85.0f, 4.0f);
                    switched = true;
                }
                const std::size_t n = std::min(run, x.size() - start);
                // The key is held constant within a run and taken from its start, so both forms
                // see the same value.
                const float key = 0.6f * std::sin(0.001f * static_cast<float>(start));
                block.processBlock(x.data() + start, y.data() + start, n, key, c.sidechain);
                for (std::size_t i = start; i < start + n; ++i)
                    ASSERT_EQ(bits(y[i]), bits(single.process(x[i], key, c.sidechain)))
                        << "mode " << static_cast<int>(c.mode) << " run " << run << " sample " << i;
            }
            // Comparing the final detector state shows that the block form leaves the compressor
            // exactly as the per-sample form does.
            EXPECT_EQ(bits(block.gainReductionDb), bits(single.gainReductionDb));
            EXPECT_EQ(bits(block.envelope), bits(single.envelope));
        }
    }
}

TEST(RunProcessing, OversamplerRunsMatchSingleSamples)
{
    const std::vector<float> x = awkwardSignal();
    for (const Quality quality : {Quality::Preview, Quality::Standard, Quality::Ultra})
    {
        for (const std::size_t run : kRunLengths)
        {
            PolyphaseOversampler single;
            single.prepare(quality);
            // Copying after prepare gives both the same coefficients and the same empty history.
            PolyphaseOversampler block = single;
            const std::size_t factor = single.factor;
            // Sized for a full run. On the shorter last run only the first n * factor entries are
            // produced and read.
            std::vector<float> highRate(run * factor);
            std::vector<float> y(run);
            for (std::size_t start = 0; start < x.size(); start += run)
            {
                const std::size_t n = std::min(run, x.size() - start);
                // Writes factor high-rate samples per input, phase by phase.
                block.upsample(x.data() + start, n, highRate.data());
                // Something nonlinear between the two, as in the character chain.
                for (float& u : highRate)
                    u = std::isfinite(u) ? std::tanh(3.0f * u) : 0.0f;
                block.decimateBlock(highRate.data(), n, y.data());
                for (std::size_t i = 0; i < n; ++i)
                {
                    single.pushLowRate(x[start + i]);
                    for (unsigned k = 0; k < factor; ++k)
                    {
                        const float u = single.interpolate(k);
                        // This checks that upsample produced exactly what interpolate gives for
                        // each phase.
                        ASSERT_EQ(bits(highRate[i * factor + k]),
                                  bits(std::isfinite(u) ? std::tanh(3.0f * u) : 0.0f))
                            << "factor " << factor << " run " << run << " sample " << start + i;
                        // Pushing the block path's value keeps both high-rate histories identical.
                        single.pushHighRate(highRate[i * factor + k]);
                    }
                    ASSERT_EQ(bits(y[i]), bits(single.decimate()))
                        << "factor " << factor << " run " << run << " sample " << start + i;
                }
            }
        }
    }
}

TEST(RunProcessing, TapeRunsMatchSingleSamples)
{
    const std::vector<float> x = awkwardSignal();
    for (const std::size_t run : kRunLengths)
    {
        TapeModel single;
        single.prepare(192000.0);
        // Wow, flutter and hiss on, so their phases and the noise state must carry over between runs.
        single.configure(3.0f, 0.2f, 0.5f, 0.6f, 0.4f, 0.7f, 0.5f, 0.3f);
        // Copying after configure carries over the noise seed and the wow and flutter phases.
        TapeModel block = single;
        std::vector<float> y(x.size());
        for (std::size_t start = 0; start < x.size(); start += run)
        {
            const std::size_t n = std::min(run, x.size() - start);
            block.processBlock(x.data() + start, y.data() + start, n);
            for (std::size_t i = start; i < start + n; ++i)
                ASSERT_EQ(bits(y[i]), bits(single.process(x[i]))) << "run " << run << " sample " << i;
        }
        // The magnetization and noise generator must end in the same state as well.
        EXPECT_EQ(bits(block.magnetization), bits(single.magnetization));
        EXPECT_EQ(block.noiseState, single.noiseState);
    }
}

TEST(RunProcessing, LimiterRunsMatchSingleSamples)
{
    const std::vector<float> x = awkwardSignal();
    // Switched on or off a third of the way through: an enabled limiter then reads the history the
    // disabled one kept.
    for (const bool startsEnabled : {false, true})
    {
        for (const bool keepLookahead : {true, false})
        {
            for (const std::size_t run : kRunLengths)
            {
                LookaheadLimiter single;
                single.prepare(48000.0);
                // The two enable settings are tried in both orders, each with and without
                // lookahead.
                single.configure(startsEnabled, -6.0f, 80.0f, keepLookahead);
                LookaheadLimiter block = single;
                std::vector<float> y(x.size());
                bool switched = false;
                for (std::size_t start = 0; start < x.size(); start += run)
                {
                    // The switch comes at 3922 / 3 = 1307, at the start of the first run at or
                    // past it.
                    if (!switched && start >= x.size() / 3)
                    {
                        for (LookaheadLimiter* limiter : {&single, &block})
                            limiter->configure(!startsEnabled, -6.0f, 80.0f, keepLookahead);
                        switched = true;
                    }
                    const std::size_t n = std::min(run, x.size() - start);
                    block.processBlock(x.data() + start, y.data() + start, n);
                    for (std::size_t i = start; i < start + n; ++i)
                        ASSERT_EQ(bits(y[i]), bits(single.process(x[i])))
                            << "enabled first " << startsEnabled << " lookahead " << keepLookahead << " run "
                            << run << " sample " << i;
                }
                // The final gain must match bit for bit.
                EXPECT_EQ(bits(block.gain), bits(single.gain));
            }
        }
    }
}

TEST(RunProcessing, TruePeakPhasesSideBySideMatchThePlainSums)
{
    TruePeakEstimator estimator;
    // Fills the coefficients that process and the reference sums below both read.
    estimator.design();
    // Zeroed history of kTapsPerPhase samples, matching a freshly designed estimator.
    std::vector<float> history(TruePeakEstimator::kTapsPerPhase, 0.0f); // newest first
    for (const float x : awkwardSignal())
    {
        history.insert(history.begin(), x);
        history.pop_back();
        // The running maximum starts from |x|, so the sample itself counts as a peak.
        float expected = std::fabs(x);
        for (std::size_t p = 0; p < TruePeakEstimator::kPhases; ++p)
        {
            float sum = 0.0f;
            for (std::size_t j = 0; j < TruePeakEstimator::kTapsPerPhase; ++j)
                sum += estimator.coefficients[TruePeakEstimator::kPhases * j + p] * history[j];
            const float magnitude = std::fabs(4.0f * sum);
            // On a tie the earlier value is kept.
            expected = magnitude > expected ? magnitude : expected;
        }
        // Bit comparison also covers the results after the NaN and infinity inputs.
        ASSERT_EQ(bits(estimator.process(x)), bits(expected));
    }
}

} // namespace
