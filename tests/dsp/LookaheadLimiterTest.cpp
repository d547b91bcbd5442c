/*
 * Tests the true-peak estimator and the lookahead limiter. The estimator must read crests that
 * fall between samples and never read below a sample. The limiter is checked for its lookahead
 * length at each sample rate, a disabled mode that is still a pure delay, clamping of ceiling and
 * release, a hard ceiling on stress signals, the timing of its gain around a single peak, and
 * reset. The limiter's fields lookahead, ceiling, releaseCoefficient, gain and holdRemaining are
 * read directly after prepare, configure and process.
 */
#include "DspTestSupport.h"

#include "dsp/LookaheadLimiter.h"
#include "dsp/TruePeakEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

using namespace ostrel;

TEST(TruePeakEstimator, FindsTheCrestOfAQuarterRateSineSampledAtFortyFiveDegrees)
{
    TruePeakEstimator estimator;
    estimator.design();
    // The four phases sit 1/8, 3/8, 5/8 and 7/8 of a sample after the input samples, so the nearest
    // estimate to the 90 degree crest is at 78.75 degrees: sin = 0.981.
    float estimate = 0.0f;
    for (int n = 0; n < 64; ++n)
    {
        // A quarter-rate sine offset by 45 degrees puts every sample at ±0.7071, so a sample-peak
        // reading would sit about 3 dB under the crest of 1.
        const auto x = static_cast<float>(std::sin(dsp_test::kPi * 0.5 * n + dsp_test::kPi * 0.25));
        ASSERT_NEAR(std::fabs(x), 0.7071f, 1e-4f);
        const float y = estimator.process(x);
        // The first 16 outputs are skipped while the estimator's history still holds the zeros it
        // started with.
        if (n >= 16)
            estimate = std::max(estimate, y);
    }
    EXPECT_NEAR(estimate, 0.981f, 0.005f);
}

TEST(TruePeakEstimator, NeverBelowTheSampleAndResetClearsHistory)
{
    TruePeakEstimator estimator;
    estimator.design();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int n = 0; n < 20000; ++n)
    {
        // Three zeros every 100 samples and fourfold samples every seventh give sudden jumps,
        // where an interpolated value could dip below the sample.
        const float x = n % 100 < 3 ? 0.0f : sample(random) * (n % 7 == 0 ? 4.0f : 1.0f);
        ASSERT_GE(estimator.process(x), std::fabs(x)) << "sample " << n;
    }
    estimator.reset();
    // After reset, a zero input must give exactly zero, so no earlier sample remains in the
    // history.
    EXPECT_EQ(estimator.process(0.0f), 0.0f);
}

TEST(LookaheadLimiter, LookaheadIsOneMillisecond)
{
    struct Case
    {
        double sampleRate;
        std::uint32_t lookahead;
    };
    // At 500 Hz a millisecond is half a sample, yet the lookahead is 1. At 768 kHz it is 383
    // rather than 768. So the length is bounded at both ends.
    for (const Case c : {Case{8000.0, 8}, Case{44100.0, 44}, Case{48000.0, 48}, Case{192000.0, 192},
                         Case{500.0, 1}, Case{768000.0, 383}})
    {
        LookaheadLimiter limiter;
        limiter.prepare(c.sampleRate);
        EXPECT_EQ(limiter.lookahead, c.lookahead) << c.sampleRate;
    }
}

TEST(LookaheadLimiter, DisabledIsAPureDelay)
{
    for (const double sampleRate : {8000.0, 44100.0, 48000.0, 192000.0})
    {
        LookaheadLimiter limiter;
        limiter.prepare(sampleRate);
        // With the limiter disabled and input up to three times full scale, the output must be the
        // input delayed by lookahead samples. It is zero while the delay fills and shows no
        // clipping.
        limiter.configure(false, -0.1f, 80.0f, true);
        const std::uint32_t delay = limiter.lookahead;
        std::mt19937 random(1);
        std::uniform_real_distribution<float> sample(-3.0f, 3.0f); // well over the ceiling
        std::vector<float> input(2000);
        for (auto& x : input)
            x = sample(random);
        for (std::size_t n = 0; n < input.size(); ++n)
            ASSERT_EQ(limiter.process(input[n]), n < delay ? 0.0f : input[n - delay])
                << sampleRate << " sample " << n;
    }
}

TEST(LookaheadLimiter, CeilingAndReleaseSettingsAreClamped)
{
    LookaheadLimiter limiter;
    limiter.prepare(48000.0);
    limiter.configure(true, -0.1f, 80.0f, true);
    // A ceiling of -0.1 dB is 10^(-0.1/20) = 0.98855.
    EXPECT_NEAR(limiter.ceiling, 0.98855f, 0.00001f);
    limiter.configure(true, -20.0f, 80.0f, true);
    EXPECT_FLOAT_EQ(limiter.ceiling, 0.251188636f);
    // A 0 dB ceiling is taken as -0.01 dB.
    limiter.configure(true, 0.0f, 80.0f, true);
    EXPECT_FLOAT_EQ(limiter.ceiling, std::pow(10.0f, -0.01f / 20.0f));
    // A 0 ms release is raised to 0.01 ms, giving exp(-1 / 0.48) at 48 kHz. This configure leaves
    // the 48-sample lookahead in place.
    limiter.configure(true, -6.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(limiter.releaseCoefficient, std::exp(-1.0f / (48000.0f * 0.00001f)));
    EXPECT_EQ(limiter.lookahead, 48u);
    // Turning lookahead off drops it to zero, and only prepare restores it.
    limiter.configure(true, -6.0f, 80.0f, false);
    EXPECT_EQ(limiter.lookahead, 0u);
    limiter.prepare(48000.0);
    EXPECT_EQ(limiter.lookahead, 48u);
}

std::vector<float> hardSignals(double sampleRate)
{
    std::vector<float> signal;
    const auto append = [&signal](std::size_t count, auto&& generator)
    {
        for (std::size_t n = 0; n < count; ++n)
            signal.push_back(generator(n));
    };
    // Isolated full-scale impulses of both signs, then a dense train of them.
    append(4000, [](std::size_t n) { return n % 1000 == 500 ? (n % 2000 == 500 ? 1.0f : -1.0f) : 0.0f; });
    // These impulses are 37 samples apart, far inside one 80 ms release of 3840 samples at 48 kHz.
    append(2000, [](std::size_t n) { return n % 37 == 0 ? 1.0f : 0.0f; });
    // Square bursts at full scale and +6 dB, several periods.
    append(8000,
           [](std::size_t n)
           {
               const bool on = (n / 1500) % 2 == 0;
               const float level = n < 4000 ? 1.0f : 2.0f;
               // A square wave with 11-sample half periods, switched on and off every 1500
               // samples. The level of 2 from sample 4000 on is +6 dB.
               return on ? ((n / 11) % 2 == 0 ? level : -level) : 0.0f;
           });
    // White noise at +12 dB.
    std::mt19937 random(99);
    // An amplitude of 3.98 is about +12 dB over full scale.
    std::uniform_real_distribution<float> noise(-3.98f, 3.98f);
    append(10000, [&](std::size_t) { return noise(random); });
    // A full-scale exponential sine sweep, 20 Hz to 0.45 fs.
    const double duration = 1.0;
    const double start = 20.0;
    const double end = 0.45 * sampleRate;
    const double k = std::log(end / start);
    append(static_cast<std::size_t>(duration * sampleRate),
           [&](std::size_t n)
           {
               const double t = static_cast<double>(n) / sampleRate;
               // The instantaneous frequency is start * exp(t k / duration), which runs from 20 Hz
               // at t = 0 to 0.45 fs at t = duration.
               const double phase =
                   2.0 * dsp_test::kPi * start * duration / k * (std::exp(t * k / duration) - 1.0);
               return static_cast<float>(std::sin(phase));
           });
    return signal;
}

TEST(LookaheadLimiter, NothingPassesTheCeilingOnHardSignals)
{
    for (const double sampleRate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
    {
        LookaheadLimiter limiter;
        limiter.prepare(sampleRate);
        limiter.configure(true, -0.1f, 80.0f, true);
        const auto signal = hardSignals(sampleRate);
        float loudest = 0.0f;
        for (std::size_t n = 0; n < signal.size(); ++n)
        {
            const float y = limiter.process(signal[n]);
            loudest = std::max(loudest, std::fabs(y));
            // Every output sample is checked against the -0.1 dB ceiling of 0.98855.
            ASSERT_LE(std::fabs(y), 0.98855f) << sampleRate << " sample " << n;
        }
        // A limiter that simply muted its output would also pass the ceiling check above.
        EXPECT_GT(loudest, 0.9f) << sampleRate; // limited, not silenced
    }
}

TEST(LookaheadLimiter, GainFallsBeforeThePeakLeavesTheDelay)
{
    LookaheadLimiter limiter;
    limiter.prepare(48000.0);
    limiter.configure(true, -0.1f, 80.0f, true);
    const std::size_t peakAt = 2000;
    std::vector<float> output;
    for (std::size_t n = 0; n < 8000; ++n)
        output.push_back(limiter.process(n == peakAt ? 1.0f : 0.5f));

    // The peak leaves lookahead samples later, at sample 2048 at 48 kHz. The 0.5 samples leaving
    // just before it share its gain, so each is half of the peak's output.
    const std::size_t peakOut = peakAt + limiter.lookahead;
    // The peak itself comes out reduced by the gain alone, below the ceiling and above the hard clip.
    EXPECT_LT(output[peakOut], 0.98855f);
    EXPECT_GT(output[peakOut], 0.85f);
    // The lookahead samples before it already carry the reduction; the ones before that do not.
    for (std::size_t n = peakAt; n < peakOut; ++n)
        EXPECT_NEAR(output[n], 0.5f * output[peakOut], 1e-6f) << "sample " << n;
    // The sample just before the peak entered still leaves at unity gain.
    EXPECT_EQ(output[peakAt - 1], 0.5f);
    // Held while the peak passes (lookahead + 16 samples), then released.
    const std::size_t holdEnd = peakAt + limiter.lookahead + 16;
    // output[peakAt] is the first reduced sample, so equality shows the gain is unchanged through
    // the hold.
    EXPECT_EQ(output[holdEnd], output[peakAt]);
    EXPECT_GT(output[holdEnd + 2], output[holdEnd]);
    // The reduction then decays with the 80 ms release time constant (3840 samples at 48 kHz).
    const float reduction = 1.0f - output[holdEnd] / 0.5f;
    // The reduction is 1 minus the gain, and one time constant later it must be e^-1 of that,
    // within 1%.
    EXPECT_NEAR(1.0f - output[holdEnd + 3840] / 0.5f, reduction * std::exp(-1.0f), reduction * 0.01f);
}

TEST(LookaheadLimiter, ResetRestoresUnityGainAndSilence)
{
    LookaheadLimiter limiter;
    limiter.prepare(44100.0);
    limiter.configure(true, -3.0f, 80.0f, true);
    for (int n = 0; n < 500; ++n)
        limiter.process(5.0f);
    // 500 samples of 5.0 against a -3 dB ceiling force gain reduction first.
    EXPECT_LT(limiter.gain, 1.0f);
    limiter.reset();
    EXPECT_EQ(limiter.gain, 1.0f);
    EXPECT_EQ(limiter.holdRemaining, 0u);
    // The delay line is cleared, so the first lookahead outputs are zero, and the next is the
    // first 0.1 at unity gain.
    for (std::uint32_t n = 0; n < limiter.lookahead; ++n)
        EXPECT_EQ(limiter.process(0.1f), 0.0f);
    EXPECT_EQ(limiter.process(0.1f), 0.1f);
}

} // namespace
