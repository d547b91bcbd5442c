/*
 * Tests AnalogCompressor at 192 kHz using its public state fields. makeCompressor gives a prepared
 * compressor with fixed timing. squareAmplitudeForLevel makes a key that settles the detector on
 * an exact level, and releaseSamples times the release from a preset reduction. The checks cover
 * the static knee curve, setting clamps, Glue's slower release above 6 dB, a silent external key,
 * feedback detection, Smash's two saturation stages, non-finite input, and what reset clears.
 */
#include "DspTestSupport.h"

#include "dsp/AnalogCompressor.h"
#include "dsp/DspMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace ostrel;

constexpr double kRate = 192000.0; // 48 kHz at x4

// A Nyquist-rate square of amplitude A leaves the high-pass detector as a constant |h| = 2aA / (1 + a),
// so the envelope settles exactly on a chosen level.
float squareAmplitudeForLevel(const AnalogCompressor& compressor, float level)
{
    const float a = compressor.sidechainFilter.coefficient;
    // For example, with a coefficient of 0.5 and a target level of 0.1, the square's amplitude is
    // 0.1 · 1.5 / 1.0 = 0.15.
    return level * (1.0f + a) / (2.0f * a);
}

AnalogCompressor makeCompressor(CompressorMode mode, float thresholdDb, float ratio, float kneeDb)
{
    AnalogCompressor compressor;
    compressor.prepare(kRate);
    compressor.configure(mode, thresholdDb, ratio, 1.0f, 50.0f, kneeDb, 20.0f, 0.0f);
    return compressor;
}

TEST(AnalogCompressor, StaticCurveSettlesOnTheTargetReduction)
{
    struct Case
    {
        float kneeDb;
        float ratio;
        float overDb;
        float expectedDb;
    };
    // These cases cover the hard knee, inside and below the soft knee, and the clamps. For
    // example, knee 12, ratio 4, 2 dB over: (1 − 1/4) · (2 + 6)² / (2 · 12) = 2 dB. At −4 dB over
    // the same formula gives 0.75 · 2² / 24 = 0.125 dB.
    const Case cases[] = {
        {0.0f, 4.0f, 8.0f, 6.0f},           {12.0f, 4.0f, 2.0f, 2.0f}, {12.0f, 4.0f, -4.0f, 0.125f},
        {12.0f, 4.0f, 8.0f, 6.0f},          {0.0f, 4.0f, -1.0f, 0.0f}, {0.0f, 30.0f, 10.0f, 29.0f / 3.0f},
        {0.0f, 50.0f, 10.0f, 29.0f / 3.0f}, // ratio clamped to 30
        {30.0f, 2.0f, 6.0f, 3.375f},        // knee clamped to 24: 0.5 * 18^2 / 48
        {0.0f, 1.0f, 20.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        AnalogCompressor compressor = makeCompressor(CompressorMode::Punch, -20.0f, c.ratio, c.kneeDb);
        const float amplitude = squareAmplitudeForLevel(compressor, dbToGain(-20.0f + c.overDb));
        float y = 0.0f;
        // Half a second at 192 kHz is enough for the envelope to settle on the key's level.
        for (int n = 0; n < 96000; ++n)
        {
            const float key = n % 2 == 0 ? amplitude : -amplitude;
            // The true flag makes the key argument drive detection while the constant 0.3 is the
            // signal being reduced.
            y = compressor.process(0.3f, key, true);
        }
        EXPECT_NEAR(compressor.gainReductionDb, c.expectedDb, 0.01f)
            << "knee " << c.kneeDb << " ratio " << c.ratio << " over " << c.overDb;
        // The output is the input scaled by the settled reduction.
        EXPECT_NEAR(y, 0.3f * dbToGain(-c.expectedDb), 0.0005f);
    }
}

TEST(AnalogCompressor, SettingsAreClamped)
{
    AnalogCompressor compressor;
    compressor.prepare(kRate);
    compressor.configure(CompressorMode::Glue, -90.0f, 0.5f, -1.0f, 0.0f, -5.0f, 0.0f, -30.0f);
    EXPECT_EQ(compressor.thresholdDb, -60.0f);
    EXPECT_EQ(compressor.ratio, 1.0f);
    EXPECT_EQ(compressor.kneeDb, 0.0f);
    // These settings give a threshold clamped to −60 dB, makeup gain of 0.2512, which is
    // dbToGain(−12), and an attack coefficient matching a 10 µs time constant.
    EXPECT_FLOAT_EQ(compressor.makeupGain, 0.251188636f);
    EXPECT_FLOAT_EQ(compressor.attackCoefficient, std::exp(-1.0f / (192000.0f * 0.00001f)));
    compressor.configure(CompressorMode::Glue, 10.0f, 99.0f, 100.0f, 1000.0f, 99.0f, 1e6f, 40.0f);
    EXPECT_EQ(compressor.thresholdDb, 0.0f);
    EXPECT_EQ(compressor.ratio, 30.0f);
    EXPECT_EQ(compressor.kneeDb, 24.0f);
    EXPECT_FLOAT_EQ(compressor.makeupGain, dbToGain(24.0f));
    // 86400 Hz is 0.45 times the 192 kHz rate.
    EXPECT_EQ(compressor.sidechainFilter.coefficient, onePoleCoefficient(kRate, 86400.0f));
    EXPECT_EQ(compressor.sidechainFilter.mode, OnePole::kHighpass);
}

// Samples until the reduction falls from `from` to below `to` with a silent external key.
int releaseSamples(CompressorMode mode, float from, float to)
{
    AnalogCompressor compressor = makeCompressor(mode, -30.0f, 8.0f, 0.0f);
    // Starts from a preset reduction with a silent key, so only the release moves it; the loop cap
    // stops a release that never ends.
    compressor.gainReductionDb = from;
    int samples = 0;
    while (compressor.gainReductionDb >= to && samples < 10000000)
    {
        compressor.process(0.5f, 0.0f, true);
        ++samples;
    }
    return samples;
}

TEST(AnalogCompressor, GlueReleasesFourTimesSlowerAboveSixDb)
{
    const int punchHigh = releaseSamples(CompressorMode::Punch, 12.0f, 7.0f);
    const int glueHigh = releaseSamples(CompressorMode::Glue, 12.0f, 7.0f);
    // 50 ms release at 192 kHz: ln(12 / 7) time constants.
    EXPECT_NEAR(punchHigh, 0.05 * kRate * std::log(12.0 / 7.0), 2.0);
    EXPECT_NEAR(static_cast<double>(glueHigh) / punchHigh, 4.0, 0.01);
    // Below 6 dB both modes release at the same speed.
    EXPECT_EQ(releaseSamples(CompressorMode::Glue, 5.0f, 3.0f),
              releaseSamples(CompressorMode::Punch, 5.0f, 3.0f));
}

TEST(AnalogCompressor, SilentExternalKeyGivesNoReduction)
{
    for (const CompressorMode mode : {CompressorMode::Punch, CompressorMode::Glue, CompressorMode::Smash})
    {
        AnalogCompressor compressor = makeCompressor(mode, -40.0f, 20.0f, 0.0f);
        for (int n = 0; n < 50000; ++n)
        {
            const auto x = static_cast<float>(std::sin(0.01 * n)) * 2.0f;
            const float y = compressor.process(x, 0.0f, true);
            if (mode == CompressorMode::Punch)
            {
                // Punch must pass the input bit for bit when it is not reducing; the other modes
                // saturate, so only their reduction is checked.
                ASSERT_EQ(y, x) << "sample " << n;
            }
        }
        EXPECT_EQ(compressor.gainReductionDb, 0.0f) << static_cast<int>(mode);
        EXPECT_EQ(compressor.envelope, 0.0f) << static_cast<int>(mode);
    }
}

TEST(AnalogCompressor, GlueDetectsItsOwnOutput)
{
    // Feedback detection sees the already reduced signal, so it settles on less reduction than feed-forward.
    float reduction[2] = {};
    for (const CompressorMode mode : {CompressorMode::Punch, CompressorMode::Glue})
    {
        AnalogCompressor compressor = makeCompressor(mode, -30.0f, 4.0f, 0.0f);
        for (int n = 0; n < 192000; ++n)
            compressor.process(static_cast<float>(std::sin(0.02 * n)) * 0.5f, 0.0f, false);
        // Indexing by the mode's value needs Punch and Glue to convert to 0 and 1.
        reduction[static_cast<int>(mode)] = compressor.gainReductionDb;
    }
    EXPECT_GT(reduction[0], 10.0f);
    EXPECT_GT(reduction[1], 1.0f);
    EXPECT_LT(reduction[1], reduction[0] - 3.0f);
}

TEST(AnalogCompressor, SmashSaturatesBelowTheThreshold)
{
    AnalogCompressor compressor = makeCompressor(CompressorMode::Smash, 0.0f, 4.0f, 0.0f);
    const auto curve = [](double x, double drive, double bias)
    { return (std::tanh(drive * (x + 0.18 * bias)) - std::tanh(drive * bias * 0.18)) / std::tanh(drive); };
    float y = 0.0f;
    for (int n = 0; n < 2000; ++n)
        y = compressor.process(0.5f, 0.0f, false); // constant: the detector's high-pass sees nothing
    EXPECT_EQ(compressor.gainReductionDb, 0.0f);
    // The pre-saturator drive is 4 · 0.08 + 1.8 = 2.12 with bias 0.28, and the post-saturator uses
    // drive 1.35 and bias −0.12.
    EXPECT_NEAR(y, curve(curve(0.5, 4.0 * 0.08 + 1.8, 0.28), 1.35, -0.12), 1e-4);
    EXPECT_NEAR(compressor.lastOutput, curve(0.5, 4.0 * 0.08 + 1.8, 0.28), 1e-4); // before the post-saturator
}

TEST(AnalogCompressor, NonFiniteKeyDoesNotStickInTheDetector)
{
    AnalogCompressor compressor = makeCompressor(CompressorMode::Glue, -20.0f, 4.0f, 0.0f);
    // A NaN key, an infinite key and an infinite input in turn must not leave non-finite detector
    // state.
    compressor.process(0.1f, std::nanf(""), true);
    compressor.process(0.1f, INFINITY, true);
    compressor.process(INFINITY, 0.0f, false);
    EXPECT_TRUE(std::isfinite(compressor.envelope));
    EXPECT_TRUE(std::isfinite(compressor.gainReductionDb));
    compressor.reset();
    float y = 0.0f;
    for (int n = 0; n < 1000; ++n)
        y = compressor.process(0.25f, 0.0f, true);
    // After reset, a silent key must give no reduction, so the output equals the input exactly.
    EXPECT_EQ(y, 0.25f);
}

TEST(AnalogCompressor, ResetClearsStateButKeepsSettings)
{
    AnalogCompressor compressor = makeCompressor(CompressorMode::Punch, -30.0f, 4.0f, 6.0f);
    for (int n = 0; n < 10000; ++n)
        compressor.process(n % 2 == 0 ? 1.0f : -1.0f, 0.0f, false);
    EXPECT_GT(compressor.gainReductionDb, 5.0f);
    const float attack = compressor.attackCoefficient;
    compressor.reset();
    EXPECT_EQ(compressor.gainReductionDb, 0.0f);
    EXPECT_EQ(compressor.envelope, 0.0f);
    EXPECT_EQ(compressor.lastOutput, 0.0f);
    EXPECT_EQ(compressor.sidechainFilter.state, 0.0f);
    EXPECT_EQ(compressor.attackCoefficient, attack);
}

} // namespace
