/*
 * Tests AdaaSaturator, a tanh curve with drive and bias that outputs the slope of the curve's
 * antiderivative between successive inputs. Its output is checked bit for bit against
 * UncachedSaturator, a plain evaluation of the same formula. Other tests compare it with the
 * closed-form curve on constant input and check odd symmetry, drive flooring, non-finite input,
 * and what reset keeps. Two spectral tests measure aliasing against plain tanh with
 * foldedBelowFundamentalDb, and high-band noise on a decaying tone run through
 * PolyphaseOversampler, filtered by the local HighPass.
 */
#include "DspTestSupport.h"

#include "dsp/AdaaSaturator.h"
#include "dsp/FastMath.h"
#include "dsp/PolyphaseOversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

using namespace ostrel;

// The antiderivative formula evaluated fresh at every sample, without the cache.
struct UncachedSaturator
{
    // Holds the previous input sample, which is the left end of the integration interval; it
    // starts at 0, so the first call integrates from zero.
    float previousInput = 0.0f;

    static double logCosh(double z)
    {
        // Below |z| = 0.05 the Taylor series z²/2 − z⁴/12 + z⁶/45 is used. log cosh is even, so
        // larger arguments go to fastLogCosh as |z|.
        if (std::fabs(z) < 0.05)
        {
            const double z2 = z * z;
            return z2 * (0.5 + z2 * (-1.0 / 12.0 + z2 / 45.0));
        }
        return fastLogCosh(std::fabs(z));
    }

    float process(float x, float driveIn, float bias)
    {
        // Drive is floored at 0.01. A NaN drive passes std::max unchanged, and its result is
        // caught by the isfinite check at the end.
        const float drive = std::max(driveIn, 0.01f);
        const float offset = bias * 0.18f;
        // dcTerm is the curve's value at zero input, tanh(drive · offset); subtracting it makes
        // zero input give zero output for any bias.
        const float dcTerm = std::tanh((bias * drive) * 0.18f);
        // Dividing by tanh(drive) scales the curve so that an input of 1 at zero bias gives 1. The
        // floor keeps the division bounded.
        const float normalizer = std::max(std::tanh(drive), 0.001f);
        const auto integral = [&](double u)
        { return (logCosh(drive * (u + offset)) / drive - dcTerm * u) / normalizer; };
        const float dx = x - previousInput;
        float y;
        // When two inputs differ by less than 1e-5, the quotient would divide by nearly zero, so
        // the curve is evaluated at their midpoint instead.
        if (std::fabs(dx) < 0.00001f)
            y = (fastTanh(((previousInput + x) * 0.5f + offset) * drive) - dcTerm) / normalizer;
        else
            y = static_cast<float>((integral(x) - integral(previousInput)) / (double{x} - previousInput));
        previousInput = x;
        // Non-finite results become 0 so that a broken sample yields silence.
        return std::isfinite(y) ? y : 0.0f;
    }
};

// After the first call each input equals the previous one, so the midpoint branch gives the plain
// curve; four calls make sure of that.
TEST(AdaaSaturator, ConstantInputGivesThePlainCurve)
{
    struct Case
    {
        float x;
        float drive;
        float bias;
    };
    for (const Case c : {Case{0.5f, 1.0f, 0.0f}, Case{1.0f, 1.0f, 0.0f}, Case{-0.3f, 2.375f, 0.032f},
                         Case{0.8f, 7.0f, 0.28f}, Case{0.0f, 3.0f, -0.12f}})
    {
        AdaaSaturator saturator;
        float y = 0.0f;
        for (int n = 0; n < 4; ++n)
            y = saturator.process(c.x, c.drive, c.bias);
        const double expected =
            (std::tanh(c.drive * (c.x + 0.18 * c.bias)) - std::tanh(c.drive * c.bias * 0.18)) /
            std::tanh(static_cast<double>(c.drive));
        EXPECT_NEAR(y, expected, 2e-6) << "x " << c.x << " drive " << c.drive << " bias " << c.bias;
    }
    AdaaSaturator saturator;
    saturator.process(0.5f, 1.0f, 0.0f);
    // With drive 1 and bias 0 the curve gives tanh(0.5) / tanh(1) = 0.46212 / 0.76159 ≈ 0.6068.
    EXPECT_NEAR(saturator.process(0.5f, 1.0f, 0.0f), 0.6068f, 0.0001f);
}

TEST(AdaaSaturator, MatchesTheUncachedFormulaBitForBit)
{
    // The fixed seed makes the input sequence, and any failing sample index, reproducible.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    AdaaSaturator saturator;
    UncachedSaturator reference;
    float drive = 2.375f;
    float bias = 0.032f;
    float x = 0.0f;
    for (int n = 0; n < 20000; ++n)
    {
        // Every 997 samples a new drive in 0.5..7.5 and a new bias in ±0.45 are drawn, which
        // forces any cached shape to be rebuilt.
        if (n % 997 == 0)
        {
            drive = 0.5f + 7.0f * (sample(random) + 1.5f) / 3.0f;
            bias = sample(random) * 0.3f;
        }
        // Runs of repeated and nearly repeated samples exercise the midpoint branch and the cache refill.
        if (n % 5 != 0)
            x = n % 7 == 0 ? x + 0.000001f : sample(random);
        // Compares exact float equality, so any change to the order of arithmetic in either
        // implementation breaks this test.
        ASSERT_EQ(saturator.process(x, drive, bias), reference.process(x, drive, bias)) << "sample " << n;
    }
}

TEST(AdaaSaturator, OddSymmetricAtZeroBias)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> sample(-2.0f, 2.0f);
    AdaaSaturator positive;
    AdaaSaturator negative;
    for (int n = 0; n < 5000; ++n)
    {
        const float x = sample(random);
        // At zero bias the offset and dcTerm are zero and tanh is odd, so negating the input must
        // negate the output exactly.
        ASSERT_EQ(positive.process(x, 3.3f, 0.0f), -negative.process(-x, 3.3f, 0.0f)) << "sample " << n;
    }
}

TEST(AdaaSaturator, DriveIsRaisedToTheMinimumAndResultsStayFinite)
{
    AdaaSaturator tiny;
    AdaaSaturator floor;
    AdaaSaturator fresh; // never configured: drive 0 must still be raised
    for (float x : {0.1f, 0.4f, 0.4f, -0.2f})
    {
        const float expected = floor.process(x, 0.01f, 0.0f);
        // Negative and zero drives must both behave exactly like the floor value of 0.01.
        EXPECT_EQ(tiny.process(x, -5.0f, 0.0f), expected);
        EXPECT_EQ(fresh.process(x, 0.0f, 0.0f), expected);
        EXPECT_TRUE(std::isfinite(expected));
    }
    floor.process(0.4f, 0.01f, 0.0f);
    // At drive 0.01, tanh(0.01x) / tanh(0.01) ≈ x, so a steady 0.4 comes out as about 0.4.
    EXPECT_NEAR(floor.process(0.4f, 0.01f, 0.0f), 0.4f, 0.001f); // nearly linear at tiny drive

    AdaaSaturator saturator;
    const float inf = INFINITY;
    // An infinite input, a NaN input and a NaN drive must each give 0.
    EXPECT_EQ(saturator.process(inf, 2.0f, 0.1f), 0.0f);
    EXPECT_EQ(saturator.process(std::nanf(""), 2.0f, 0.1f), 0.0f);
    EXPECT_EQ(saturator.process(0.5f, std::nanf(""), 0.1f), 0.0f);
    float y = 0.0f;
    // Three calls at 0.5 move the previous input off the broken values, so the midpoint branch
    // applies again.
    for (int n = 0; n < 3; ++n)
        y = saturator.process(0.5f, 2.0f, 0.1f);
    EXPECT_TRUE(std::isfinite(y));
    // With drive 2 and bias 0.1, (tanh(1.036) − tanh(0.036)) / tanh(2) ≈ (0.776 − 0.036) / 0.964 ≈
    // 0.77.
    EXPECT_GT(y, 0.5f); // recovered after the broken samples
}

TEST(AdaaSaturator, ResetKeepsTheShape)
{
    AdaaSaturator saturator;
    saturator.process(0.3f, 4.0f, 0.2f);
    // reset must keep shape values such as the normalizer while clearing the previous input and
    // the cached integral.
    const float normalizer = saturator.normalizer;
    saturator.reset();
    EXPECT_EQ(saturator.normalizer, normalizer);
    EXPECT_EQ(saturator.previousInput, 0.0f);
    EXPECT_FALSE(saturator.hasCachedIntegral);
}

// Energy folded below a high sine, relative to the fundamental, for a per-sample nonlinearity.
template <typename Nonlinearity>
double foldedBelowFundamentalDb(Nonlinearity&& nonlinearity, double sampleRate, double frequency)
{
    // The first 512 samples are dropped as start-up, and the following 8192 samples are analysed.
    std::vector<float> output(8192);
    for (std::size_t n = 0; n < 512 + output.size(); ++n)
    {
        const auto x = static_cast<float>(
            std::sin(2.0 * dsp_test::kPi * frequency * static_cast<double>(n) / sampleRate));
        const float y = nonlinearity(x);
        if (n >= 512)
            output[n - 512] = y;
    }
    // At zero bias only odd harmonics exist. At 48 kHz the 5th harmonic, 43.5 kHz, folds down to
    // 4.5 kHz, which lies inside this band below the 8.7 kHz tone.
    const double folded = dsp_test::bandEnergy(output, sampleRate, 40.0, frequency - 150.0);
    const double fundamental = dsp_test::bandEnergy(output, sampleRate, frequency - 30.0, frequency + 30.0);
    return 10.0 * std::log10(folded / fundamental);
}

TEST(AdaaSaturator, FoldsClearlyLessThanPlainTanh)
{
    constexpr double kSampleRate = 48000.0;
    constexpr double kFrequency = 8700.0;
    for (const float drive : {2.375f, 7.0f}) // the engine's default drive and its maximum
    {
        AdaaSaturator saturator;
        const double adaa = foldedBelowFundamentalDb(
            [&](float x) { return saturator.process(x, drive, 0.0f); }, kSampleRate, kFrequency);
        const float normalizer = std::tanh(drive);
        const double plain = foldedBelowFundamentalDb(
            [&](float x) { return std::tanh(drive * x) / normalizer; }, kSampleRate, kFrequency);
        dsp_test::reportMeasured("folded energy below 8.7 kHz at 48 kHz, drive " + std::to_string(drive) +
                                     ", plain tanh",
                                 plain, "dB");
        dsp_test::reportMeasured(
            "folded energy below 8.7 kHz at 48 kHz, drive " + std::to_string(drive) + ", ADAA", adaa, "dB");
        // The antiderivative method must fold at least 6 dB less than plain tanh at the same
        // drive.
        EXPECT_LT(adaa, plain - 6.0) << "drive " << drive;
    }
}

// Fourth-order Butterworth high-pass (two biquad sections) in double precision.
class HighPass
{
  public:
    // Each section is an RBJ cookbook high-pass biquad. Q values of 1/(2cos(π/8)) and
    // 1/(2cos(3π/8)) give a fourth-order Butterworth response when the two sections run in series.
    HighPass(double sampleRate, double cutoffHz)
    {
        const double w = 2.0 * dsp_test::kPi * cutoffHz / sampleRate;
        for (std::size_t i = 0; i < 2; ++i)
        {
            const double q = i == 0 ? 0.54119610 : 1.30656296;
            const double alpha = std::sin(w) / (2.0 * q);
            const double a0 = 1.0 + alpha;
            Section& s = sections[i];
            s.b0 = (1.0 + std::cos(w)) / 2.0 / a0;
            s.b1 = -(1.0 + std::cos(w)) / a0;
            s.b2 = s.b0;
            s.a1 = -2.0 * std::cos(w) / a0;
            s.a2 = (1.0 - alpha) / a0;
        }
    }

    // Transposed direct form II in each section, with the sections run in series; z1 and z2 carry
    // state between calls.
    double process(double x)
    {
        for (Section& s : sections)
        {
            const double y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x;
    }

  private:
    struct Section
    {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    };
    Section sections[2];
};

// A low sine decaying over a second and a half, through the saturator at the oversampled rate:
// its content above 2 kHz must fade with the level, as a real saturator's harmonics do. Rounding
// noise in the antiderivative quotient grows as neighbouring inputs get closer and would show up
// as a buzz that holds or rises through the decay.
TEST(AdaaSaturator, HighFrequencyContentFadesAsADecayingToneFades)
{
    constexpr double kSampleRate = 48000.0;
    constexpr std::size_t kStartUp = 2400;  // 50 ms for the filters to settle
    constexpr std::size_t kStretch = 4800;  // 100 ms stretches, compared in turn
    constexpr std::size_t kStretches = 14;
    constexpr double kFloorDb = -130.0;     // near the rounding of the float output itself
    struct Case
    {
        float drive;
        float bias;
        Quality quality;
    };
    for (const Case c : {Case{2.375f, 0.032f, Quality::Preview}, Case{2.375f, 0.032f, Quality::Standard},
                         Case{2.375f, 0.032f, Quality::Ultra}, Case{4.5f, 0.2f, Quality::Standard},
                         Case{4.5f, 0.2f, Quality::Ultra}, Case{7.0f, -0.12f, Quality::Standard},
                         Case{7.0f, 0.28f, Quality::Ultra}})
    {
        PolyphaseOversampler oversampler;
        oversampler.prepare(c.quality);
        AdaaSaturator saturator;
        HighPass highPass(kSampleRate, 2000.0);
        std::vector<double> stretchPeak(kStretches, 0.0);
        double outputPeak = 0.0;
        // Sized for the largest oversampling factor; only the first oversampler.factor samples are
        // used.
        float high[PolyphaseOversampler::kMaxFactor];
        for (std::size_t n = 0; n < kStartUp + kStretches * kStretch; ++n)
        {
            const double t = static_cast<double>(n) / kSampleRate;
            // A 52 Hz tone starting at 0.9 decays with a 0.35 s time constant. After 69600 samples
            // (1.45 s) it has fallen to about 0.9 · e^(−4.14) ≈ 0.014.
            const auto x = static_cast<float>(0.9 * std::exp(-t / 0.35) * std::sin(2.0 * dsp_test::kPi * 52.0 * t));
            // Each input sample becomes factor samples, which are saturated at the higher rate and
            // decimated back to one output sample.
            oversampler.upsample(&x, 1, high);
            saturator.processBlock(high, oversampler.factor, c.drive, c.bias);
            float y = 0.0f;
            oversampler.decimateBlock(high, 1, &y);
            outputPeak = std::max(outputPeak, std::fabs(static_cast<double>(y)));
            const double highBand = std::fabs(highPass.process(y));
            if (n >= kStartUp)
                stretchPeak[(n - kStartUp) / kStretch] = std::max(stretchPeak[(n - kStartUp) / kStretch], highBand);
        }
        const std::string label = "drive " + std::to_string(c.drive) + " bias " + std::to_string(c.bias) +
                                  " quality " + std::to_string(static_cast<int>(c.quality));
        double previousDb = 0.0;
        for (std::size_t i = 0; i < kStretches; ++i)
        {
            // Each level is measured relative to the overall output peak. The 1e-20 avoids log(0),
            // and the floor makes stretches already down in rounding noise compare as equal.
            const double levelDb = std::max(dsp_test::toDb(stretchPeak[i] / outputPeak + 1e-20), kFloorDb);
            if (i > 0)
            {
                // A stretch may be at most 1 dB louder than the one before it, so a buzz that
                // holds or rises through the decay fails.
                EXPECT_LE(levelDb, previousDb + 1.0) << label << ", stretch " << i;
            }
            previousDb = levelDb;
        }
        dsp_test::reportMeasured("above 2 kHz, first 100 ms, " + label,
                                 dsp_test::toDb(stretchPeak.front() / outputPeak), "dB");
        dsp_test::reportMeasured("above 2 kHz, last 100 ms, " + label,
                                 dsp_test::toDb(stretchPeak.back() / outputPeak + 1e-20), "dB");
    }
}

} // namespace
