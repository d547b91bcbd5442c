/*
 * Drives every DSP block with hostile finite input and random, often out-of-range settings, at six
 * base rates, and requires every output to stay finite. Filters, the delay and the limiter run at
 * the base rate on the raw input. The saturator, compressor and tape model run at the oversampled
 * rate on interpolated samples, and the sum of their three outputs is fed back through decimation.
 * A second test passes NaN and both infinities to the stateful blocks and checks that finite input
 * afterwards gives finite output again.
 */
#include "dsp/AdaaSaturator.h"
#include "dsp/AnalogCompressor.h"
#include "dsp/DcBlocker.h"
#include "dsp/FixedDelay.h"
#include "dsp/LookaheadLimiter.h"
#include "dsp/OnePole.h"
#include "dsp/PolyphaseOversampler.h"
#include "dsp/StateVariableResonator.h"
#include "dsp/TapeModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

using namespace ostrel;

// Hostile finite inputs: huge values, denormals, full-rate alternation, steps and noise.
std::vector<float> extremeInput(std::mt19937& random)
{
    // Seven segments of 300 samples, 2100 in all.
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> x;
    for (int n = 0; n < 300; ++n)
        x.push_back(n % 2 == 0 ? 1e6f : -1e6f);
    for (int n = 0; n < 300; ++n)
        x.push_back(1e6f);
    // Both values are below the smallest normal float, so they are denormals.
    for (int n = 0; n < 300; ++n)
        x.push_back(n % 3 == 0 ? 1e-40f : -1e-42f);
    for (int n = 0; n < 300; ++n)
        x.push_back(0.0f);
    for (int n = 0; n < 300; ++n)
        x.push_back(unit(random) * 1e6f);
    // A -1e6 step, then values scaled by 2^-126. Since |unit| < 1, each of these is denormal or
    // zero.
    for (int n = 0; n < 300; ++n)
        x.push_back(n == 0 ? -1e6f : std::ldexp(unit(random), -126));
    for (int n = 0; n < 300; ++n)
        x.push_back(unit(random));
    return x;
}

// Random settings, often far outside the ranges the engine uses.
float wild(std::mt19937& random, float low, float high)
{
    std::uniform_real_distribution<float> pick(0.0f, 1.0f);
    const float u = pick(random);
    // About 10% of draws land up to 1000 below the range, 10% up to 1000 above it, and the rest
    // inside.
    if (u < 0.1f)
        return low - 1000.0f * pick(random);
    if (u < 0.2f)
        return high + 1000.0f * pick(random);
    return low + (high - low) * pick(random);
}

class Stress : public ::testing::TestWithParam<double>
{
  protected:
    // Seeded from the sample rate, so each rate gets its own stream that repeats from run to run.
    std::mt19937 random{static_cast<std::mt19937::result_type>(GetParam())};
};

TEST_P(Stress, EveryBlockStaysFinite)
{
    const double baseRate = GetParam();
    for (int trial = 0; trial < 12; ++trial)
    {
        // Cycles through the first three quality values.
        const auto quality = static_cast<Quality>(trial % 3);
        PolyphaseOversampler oversampler;
        oversampler.prepare(quality);
        // The compressor and tape model see interpolated samples, so they are prepared at the high
        // rate.
        const double highRate = baseRate * oversampler.factor;

        OnePole onePole;
        onePole.setLowpass(baseRate, wild(random, 0.0f, 30000.0f));
        if (trial % 2 == 1)
            onePole.mode = OnePole::kHighpass;
        DcBlocker dcBlocker;
        dcBlocker.prepare(baseRate, 12.0f);
        StateVariableResonator resonator;
        resonator.prepare(baseRate);
        FixedDelay delay;
        // Delay lengths run from 0 to 77 samples.
        delay.configure(static_cast<unsigned>(trial * 7));
        AdaaSaturator saturator;
        const float drive = wild(random, 0.0f, 8.0f);
        const float bias = wild(random, -1.0f, 1.0f);
        AnalogCompressor compressor;
        compressor.prepare(highRate);
        compressor.configure(static_cast<CompressorMode>(trial % 3), wild(random, -60.0f, 0.0f),
                             wild(random, 1.0f, 30.0f), wild(random, 0.1f, 45.0f),
                             wild(random, 20.0f, 900.0f), wild(random, 0.0f, 24.0f),
                             wild(random, 20.0f, 280.0f), wild(random, -3.0f, 12.0f));
        TapeModel tape;
        tape.prepare(highRate);
        tape.reset(static_cast<std::uint64_t>(trial));
        tape.configure(wild(random, 0.1f, 8.0f), wild(random, -0.5f, 0.5f), wild(random, 0.0f, 1.0f),
                       wild(random, 0.0f, 1.0f), wild(random, 0.0f, 1.0f), wild(random, 0.0f, 1.0f),
                       wild(random, 0.0f, 1.0f), wild(random, 0.0f, 1.0f));
        LookaheadLimiter limiter;
        limiter.prepare(baseRate);
        // The limiter is disabled on every fourth trial and loses lookahead on every fifth.
        limiter.configure(trial % 4 != 3, wild(random, -12.0f, 0.0f), wild(random, 1.0f, 200.0f),
                          trial % 5 != 4);

        const std::vector<float> input = extremeInput(random);
        for (std::size_t n = 0; n < input.size(); ++n)
        {
            const float x = input[n];
            // The resonator is retuned every sample, as the voices do.
            resonator.set(wild(random, 0.0f, 30000.0f), wild(random, 0.0f, 30.0f));
            const float filtered[] = {onePole.process(x), dcBlocker.process(x), resonator.process(x),
                                      delay.process(x), limiter.process(x)};
            for (const float y : filtered)
                ASSERT_TRUE(std::isfinite(y)) << "trial " << trial << " sample " << n << " input " << x;

            oversampler.pushLowRate(x);
            for (unsigned phase = 0; phase < oversampler.factor; ++phase)
            {
                const float u = oversampler.interpolate(phase);
                const float saturated = saturator.process(u, drive, bias);
                // The raw base-rate input is the sidechain key, used on even trials.
                const float compressed = compressor.process(u, x, trial % 2 == 0);
                const float taped = tape.process(u);
                ASSERT_TRUE(std::isfinite(saturated)) << "saturator, trial " << trial << " sample " << n;
                ASSERT_TRUE(std::isfinite(compressed)) << "compressor, trial " << trial << " sample " << n;
                ASSERT_TRUE(std::isfinite(taped)) << "tape, trial " << trial << " sample " << n;
                // The magnetization must stay within 1.25 even when driven at 1e6.
                ASSERT_LE(std::fabs(tape.magnetization), 1.25f);
                // The feedback sum checks that decimate copes with three outputs stacked together.
                oversampler.pushHighRate(saturated + compressed + taped);
            }
            ASSERT_TRUE(std::isfinite(oversampler.decimate()))
                << "oversampler, trial " << trial << " sample " << n;
        }
    }
}

// Also runs the fixture once per rate, each with its own seed.
INSTANTIATE_TEST_SUITE_P(SampleRates, Stress,
                         ::testing::Values(22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0));

TEST(Recovery, StatefulBlocksComeBackAfterNonFiniteInput)
{
    AdaaSaturator saturator;
    AnalogCompressor compressor;
    compressor.prepare(192000.0);
    compressor.configure(CompressorMode::Glue, -20.0f, 4.0f, 1.0f, 50.0f, 6.0f, 60.0f, 0.0f);
    TapeModel tape;
    tape.prepare(192000.0);
    tape.configure(2.0f, 0.1f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.2f);
    // The same objects carry state from one bad value on to the next.
    for (const float broken : {std::nanf(""), INFINITY, -INFINITY})
    {
        saturator.process(broken, 2.0f, 0.1f);
        // The compressor is hit twice: once with a broken key in sidechain mode, once with a
        // broken input and a zero key.
        compressor.process(broken, broken, true);
        compressor.process(broken, 0.0f, false);
        tape.process(broken);
        // Ten finite samples give the stateful blocks time to flush the bad value.
        for (int n = 0; n < 10; ++n)
        {
            const auto x = static_cast<float>(std::sin(0.1 * n));
            saturator.process(x, 2.0f, 0.1f);
            compressor.process(x, 0.0f, false);
            tape.process(x);
        }
        EXPECT_TRUE(std::isfinite(saturator.process(0.5f, 2.0f, 0.1f)));
        EXPECT_TRUE(std::isfinite(compressor.process(0.5f, 0.0f, false)));
        EXPECT_TRUE(std::isfinite(tape.process(0.5f)));
    }
}

} // namespace
