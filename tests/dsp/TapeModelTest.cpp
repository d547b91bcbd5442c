/*
 * Checks the tape model's behaviour: exact silence, the offset left by bias, settling on constant
 * input, odd symmetry, and tracking a sine. It also checks that hiss repeats from its seed, where
 * the head bump peaks, how the loss filter's cut-off follows speed and age, how out-of-range
 * settings are clamped, and what reset clears. Each test builds its own model with prepare, then
 * configure, and sometimes reset with a seed. The configure arguments are, in order, drive, bias,
 * speed, head bump, age, wow, flutter and hiss. Some tests read internal state directly:
 * magnetization, noiseState and the filters.
 */
#include "DspTestSupport.h"

#include "dsp/TapeModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

using namespace ostrel;

// Fixed drive 1 and age 0.3, with wow and flutter off.
TapeModel makeTape(double sampleRate, float speed, float headBump, float bias = 0.0f, float hiss = 0.0f)
{
    TapeModel tape;
    tape.prepare(sampleRate);
    tape.configure(1.0f, bias, speed, headBump, 0.3f, 0.0f, 0.0f, hiss);
    return tape;
}

TEST(TapeModel, SilenceStaysExactlySilentWithoutBiasAndHiss)
{
    std::mt19937 random(2);
    std::uniform_real_distribution<float> setting(0.0f, 1.0f);
    for (int trial = 0; trial < 20; ++trial)
    {
        TapeModel tape;
        tape.prepare(trial % 2 == 0 ? 96000.0 : 192000.0);
        // Each trial gets a distinct noise seed, so silence cannot depend on a particular seed.
        tape.reset(static_cast<std::uint64_t>(trial) * 977u);
        // Bias and hiss are 0, and every other setting is random, including wow and flutter.
        tape.configure(0.1f + 7.9f * setting(random), 0.0f, setting(random), setting(random), setting(random),
                       setting(random), setting(random), 0.0f);
        for (int n = 0; n < 5000; ++n)
            ASSERT_EQ(tape.process(0.0f), 0.0f) << "trial " << trial << " sample " << n;
    }
}

TEST(TapeModel, BiasLeavesAConstantOffsetAfterOneStep)
{
    TapeModel tape = makeTape(96000.0, 0.5f, 0.0f, 0.3f);
    // One zero-input step is enough to set the magnetization the bias leaves behind.
    tape.process(0.0f);
    const float magnetization = tape.magnetization;
    EXPECT_GT(magnetization, 0.0f);
    float y = 0.0f;
    for (int n = 0; n < 20000; ++n)
        y = tape.process(0.0f);
    // Exact equality shows the magnetization does not drift on later zero inputs.
    EXPECT_EQ(tape.magnetization, magnetization);
    EXPECT_NEAR(y, magnetization, 1e-6f); // the loss filter converged to it
}

TEST(TapeModel, ConstantInputSettlesToAConstant)
{
    TapeModel tape = makeTape(96000.0, 1.0f, 0.8f);
    float previous = 0.0f;
    float y = 0.0f;
    // One second at 96 kHz.
    for (int n = 0; n < 96000; ++n)
    {
        previous = y;
        y = tape.process(0.4f);
    }
    EXPECT_GT(y, 0.0f);
    // Consecutive outputs within 1e-7 of each other means the output has settled.
    EXPECT_NEAR(y, previous, 1e-7f);
    EXPECT_LE(std::fabs(tape.magnetization), 1.25f);
}

TEST(TapeModel, HysteresisIsOddSymmetricAtZeroBias)
{
    TapeModel positive = makeTape(192000.0, 0.5f, 0.6f);
    TapeModel negative = makeTape(192000.0, 0.5f, 0.6f);
    for (TapeModel* tape : {&positive, &negative})
        tape->configure(2.13f, 0.0f, 0.5f, 0.6f, 0.4f, 0.5f, 0.5f, 0.0f);
    std::mt19937 random(8);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    for (int n = 0; n < 40000; ++n)
    {
        const float x = 0.9f * std::sin(0.0021f * static_cast<float>(n)) + noise(random);
        // Exact negation requires every stage to map -x to exactly -y.
        ASSERT_EQ(positive.process(x), -negative.process(-x)) << "sample " << n;
    }
}

TEST(TapeModel, FollowsAQuietSineWithoutRunningToTheLimit)
{
    for (const float amplitude : {0.05f, 0.5f, 1.0f})
    {
        TapeModel tape = makeTape(192000.0, 0.5f, 0.0f);
        double sum = 0.0;
        float peak = 0.0f;
        // 1920 samples at 192 kHz is one 100 Hz period.
        const int period = 1920; // 100 Hz
        for (int n = 0; n < 50 * period; ++n)
        {
            const float y =
                tape.process(amplitude * static_cast<float>(std::sin(2.0 * dsp_test::kPi * n / period)));
            // The first 10 periods are skipped so settling does not skew the measurement.
            if (n >= 10 * period)
            {
                sum += y;
                peak = std::max(peak, std::fabs(y));
            }
        }
        // A mean near zero over 40 whole periods means no DC offset builds up at zero bias.
        EXPECT_NEAR(sum / (40.0 * period), 0.0, 1e-4) << "amplitude " << amplitude;
        EXPECT_GT(peak, 0.1f * amplitude) << "amplitude " << amplitude;
        EXPECT_LT(peak, amplitude) << "amplitude " << amplitude;
    }
}

TEST(TapeModel, HissIsReproducibleFromTheSeed)
{
    const auto hiss = [](std::uint64_t seed)
    {
        TapeModel tape = makeTape(48000.0, 0.5f, 0.0f, 0.0f, 1.0f);
        tape.reset(seed);
        std::vector<float> out(4000);
        for (auto& y : out)
            y = tape.process(0.0f);
        return out;
    };
    // The same seed must give the same hiss, and a seed differing by one must not.
    const auto first = hiss(0x1234 ^ 0x7A9E);
    EXPECT_EQ(first, hiss(0x1234 ^ 0x7A9E));
    EXPECT_NE(first, hiss(0x1235 ^ 0x7A9E));
    // Seed 0 acts as kDefaultNoiseSeed.
    EXPECT_EQ(hiss(0), hiss(TapeModel::kDefaultNoiseSeed));

    float peak = 0.0f;
    double sum = 0.0;
    for (float y : first)
    {
        peak = std::max(peak, std::fabs(y));
        sum += y;
    }
    // With hiss at 1 the peak must fall within a narrow band.
    EXPECT_LE(peak, 0.0018f);
    EXPECT_GT(peak, 0.0017f);
    EXPECT_NEAR(sum / static_cast<double>(first.size()), 0.0, 0.0001);

    TapeModel prepared = makeTape(48000.0, 0.5f, 0.0f, 0.0f, 1.0f);
    // Prepare alone leaves the noise generator at the default seed.
    EXPECT_EQ(prepared.noiseState, TapeModel::kDefaultNoiseSeed);
}

TEST(TapeModel, HeadBumpPeaksAtItsSpeedFrequency)
{
    struct Case
    {
        double sampleRate;
        float speed;
        double bumpHz;
    };
    // The expected bump frequencies are 42, 66 and 90 Hz for speed 0, 0.5 and 1, which is 42 + 48
    // * speed.
    for (const Case c : {Case{48000.0, 0.0f, 42.0}, Case{192000.0, 0.5f, 66.0}, Case{96000.0, 1.0f, 90.0}})
    {
        const auto gainAt = [&](float headBump, double frequency)
        {
            TapeModel tape = makeTape(c.sampleRate, c.speed, headBump);
            return dsp_test::sineGain([&](float x) { return tape.process(x); }, c.sampleRate, frequency,
                                      static_cast<std::size_t>(0.5 * c.sampleRate), 0.05, 8);
        };
        double bestBoost = 0.0;
        double bestFrequency = 0.0;
        // The scan runs 0.8 to 1.25 in 19 steps. The 1.2501 limit keeps the last step despite
        // rounding in the sum.
        for (double ratio = 0.8; ratio <= 1.2501; ratio += 0.025)
        {
            const double frequency = c.bumpHz * ratio;
            // Dividing by the no-bump gain cancels the loss filter, leaving only the bump.
            const double boost = gainAt(1.0f, frequency) / gainAt(0.0f, frequency);
            if (boost > bestBoost)
            {
                bestBoost = boost;
                bestFrequency = frequency;
            }
        }
        // At the resonance the band-pass output is Q times the magnetization, in phase: 1 + 0.42 Q.
        EXPECT_NEAR(bestFrequency, c.bumpHz, 0.026 * c.bumpHz) << c.sampleRate << " speed " << c.speed;
        // With Q = 3.4 the expected boost is 1 + 0.42 * 3.4 = 2.428.
        EXPECT_NEAR(dsp_test::toDb(bestBoost), dsp_test::toDb(1.0 + 0.42 * 3.4), 0.3) << c.sampleRate;
    }
}

TEST(TapeModel, OutOfRangeSettingsBehaveAsTheirLimits)
{
    const auto render =
        [](float drive, float bias, float speed, float bump, float age, float wow, float flutter, float hiss)
    {
        TapeModel tape;
        tape.prepare(96000.0);
        tape.reset(77);
        tape.configure(drive, bias, speed, bump, age, wow, flutter, hiss);
        std::vector<float> out(3000);
        for (std::size_t n = 0; n < out.size(); ++n)
            out[n] = tape.process(static_cast<float>(std::sin(0.003 * static_cast<double>(n))));
        return out;
    };
    // Values above range must act as the upper limits: drive 8, bias 0.5, and 1 for the rest.
    EXPECT_EQ(render(50.0f, 2.0f, 3.0f, 9.0f, 4.0f, 5.0f, 6.0f, 7.0f),
              render(8.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
    // Values below range must act as the lower limits: drive 0.1, bias -0.5, and 0 for the rest.
    EXPECT_EQ(render(0.0f, -2.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f),
              render(0.1f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
}

TEST(TapeModel, LossFilterFollowsSpeedAndAge)
{
    struct Case
    {
        float speed;
        float age;
        double cutoffHz;
    };
    // The expected cut-offs fit 7000 + 11000 * speed - 3500 * age. For example, speed 1 with age 1
    // gives 14500.
    for (const Case c : {Case{0.0f, 0.0f, 7000.0}, Case{0.5f, 0.0f, 12500.0}, Case{1.0f, 0.0f, 18000.0},
                         Case{1.0f, 1.0f, 14500.0}, Case{0.0f, 1.0f, 3500.0}})
    {
        TapeModel tape;
        tape.prepare(192000.0);
        tape.configure(1.0f, 0.0f, c.speed, 0.0f, c.age, 0.0f, 0.0f, 0.0f);
        // Working on a copy means measuring the filter does not disturb the model's own filter.
        OnePole loss = tape.lossFilter;
        EXPECT_EQ(loss.mode, OnePole::kLowpass);
        const double gain =
            dsp_test::sineGain([&](float x) { return loss.process(x); }, 192000.0, c.cutoffHz, 2000);
        EXPECT_NEAR(dsp_test::toDb(gain), -3.0, 0.3) << "speed " << c.speed << " age " << c.age;
    }
}

TEST(TapeModel, ResetClearsStateAndPrepareKeepsNothingStale)
{
    TapeModel tape = makeTape(96000.0, 0.5f, 1.0f, 0.1f, 0.5f);
    for (int n = 0; n < 1000; ++n)
        tape.process(0.7f);
    // Reset takes the new noise seed, here 5.
    tape.reset(5);
    EXPECT_EQ(tape.magnetization, 0.0f);
    EXPECT_EQ(tape.previousField, 0.0f);
    EXPECT_EQ(tape.wowPhase, 0.0f);
    EXPECT_EQ(tape.bumpFilter.s1, 0.0f);
    EXPECT_EQ(tape.lossFilter.state, 0.0f);
    EXPECT_EQ(tape.noiseState, 5u);
    // Reset clears state but keeps configured settings such as drive.
    EXPECT_FLOAT_EQ(tape.drive, 1.0f); // settings survive
}

} // namespace
