/*
 * Checks the basic DSP blocks against their analytic responses: note and dB conversions, OnePole
 * low-pass and high-pass, DcBlocker, StateVariableResonator, and FixedDelay. Each frequency
 * response is measured with dsp_test::sineGain after a settling time and compared in dB. The tests
 * also pin the clamping of cutoffs, Q and delay length, and what reset, prepare and set each keep
 * or clear.
 */
#include "DspTestSupport.h"

#include "dsp/DcBlocker.h"
#include "dsp/DspMath.h"
#include "dsp/FixedDelay.h"
#include "dsp/OnePole.h"
#include "dsp/StateVariableResonator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace ostrel;
using dsp_test::sineGain;
using dsp_test::toDb;

TEST(Conversions, KnownValues)
{
    EXPECT_FLOAT_EQ(midiNoteToHz(69.0f), 440.0f);
    EXPECT_FLOAT_EQ(midiNoteToHz(57.0f), 220.0f);
    EXPECT_FLOAT_EQ(midiNoteToHz(81.0f), 880.0f);
    EXPECT_NEAR(midiNoteToHz(36.0f), 65.406f, 0.001f);
    // 440 · 2^(0.5/12) ≈ 452.893.
    EXPECT_NEAR(midiNoteToHz(69.5f), 452.893f, 0.001f); // fractional notes
    EXPECT_FLOAT_EQ(dbToGain(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(dbToGain(-20.0f), 0.1f);
    // 6.0206 dB is 20 · log10(2).
    EXPECT_FLOAT_EQ(dbToGain(6.0206f), 2.0f);
}

TEST(OnePole, LowpassIsThreeDbDownAtCutoffAndFallsSixDbPerOctave)
{
    struct Case
    {
        double sampleRate;
        float cutoff;
    };
    for (const Case c :
         {Case{48000.0, 100.0f}, Case{48000.0, 800.0f}, Case{44100.0, 500.0f}, Case{192000.0, 2800.0f}})
    {
        OnePole filter;
        filter.setLowpass(c.sampleRate, c.cutoff);
        const auto run = [&filter](float x) { return filter.process(x); };
        // Settles for 20 periods of the cutoff frequency before measuring.
        const double settle = 20.0 * c.sampleRate / c.cutoff;
        EXPECT_NEAR(toDb(sineGain(run, c.sampleRate, c.cutoff, static_cast<std::size_t>(settle))), -3.01,
                    0.05)
            << c.sampleRate << " Hz, cutoff " << c.cutoff;
        filter.reset(0.0f);
        // A first-order low-pass at four times its cutoff has gain 1/√(1 + 16), which is −12.3 dB.
        EXPECT_NEAR(toDb(sineGain(run, c.sampleRate, 4.0 * c.cutoff, static_cast<std::size_t>(settle))),
                    -12.3, 0.2)
            << c.sampleRate << " Hz, cutoff " << c.cutoff;
    }
}

TEST(OnePole, HighpassModeBlocksDcAndPassesHighs)
{
    OnePole filter;
    // The coefficient and mode are set directly, without calling setLowpass, to test the high-pass
    // path on its own.
    filter.coefficient = onePoleCoefficient(192000.0, 70.0f);
    filter.mode = OnePole::kHighpass;
    const auto run = [&filter](float x) { return filter.process(x); };
    EXPECT_NEAR(toDb(sineGain(run, 192000.0, 70.0, 60000)), -3.01, 0.05);
    EXPECT_NEAR(toDb(sineGain(run, 192000.0, 2000.0, 60000)), 0.0, 0.02);

    // (state + x) - previousInput is rounded near 1, so a DC input leaves a tiny limit cycle, far below
    // audibility.
    float y = 0.0f;
    for (int n = 0; n < 192000; ++n)
        y = filter.process(1.0f);
    EXPECT_LT(std::fabs(y), 1e-4f);
}

TEST(OnePole, CutoffIsClampedToOneHzAndBelowNyquist)
{
    EXPECT_EQ(onePoleCoefficient(48000.0, 0.5f), onePoleCoefficient(48000.0, 1.0f));
    EXPECT_EQ(onePoleCoefficient(48000.0, -100.0f), onePoleCoefficient(48000.0, 1.0f));
    EXPECT_EQ(onePoleCoefficient(48000.0, std::nanf("")), onePoleCoefficient(48000.0, 1.0f));
    // Cutoffs are clamped to 1 Hz at the bottom, which also catches NaN, and to 0.45 of the rate
    // at the top (21600 Hz at 48 kHz).
    EXPECT_EQ(onePoleCoefficient(48000.0, 30000.0f), onePoleCoefficient(48000.0, 21600.0f));

    OnePole filter;
    filter.mode = OnePole::kHighpass;
    filter.state = 0.25f;
    filter.setLowpass(48000.0, 1000.0f);
    EXPECT_EQ(filter.mode, OnePole::kLowpass);
    EXPECT_EQ(filter.state, 0.25f); // state survives the coefficient change
}

TEST(OnePole, ResetToValueHoldsThatValue)
{
    OnePole filter;
    filter.setLowpass(48000.0, 300.0f);
    filter.reset(0.7f);
    for (int n = 0; n < 100; ++n)
        ASSERT_NEAR(filter.process(0.7f), 0.7f, 1e-6f) << "sample " << n;
}

TEST(DcBlocker, PoleAtTwelveHertz)
{
    DcBlocker blocker;
    // Before prepare is called, the pole holds a default of 0.995.
    EXPECT_FLOAT_EQ(blocker.pole, 0.995f);
    blocker.prepare(48000.0, 12.0f);
    // exp(−2π · 12 / 48000) ≈ 0.998431.
    EXPECT_NEAR(blocker.pole, 0.99843f, 0.00001f);

    const auto run = [&blocker](float x) { return blocker.process(x); };
    EXPECT_NEAR(toDb(sineGain(run, 48000.0, 12.0, 48000)), -3.01, 0.05);
    EXPECT_NEAR(toDb(sineGain(run, 48000.0, 1000.0, 48000)), 0.0, 0.01);
}

TEST(DcBlocker, StepDecaysWithThePoleTimeConstant)
{
    DcBlocker blocker;
    blocker.prepare(48000.0, 12.0f);
    // 1 / (2π · 12) s is about 636.6 samples at 48 kHz.
    const double timeConstant = 48000.0 / (2.0 * dsp_test::kPi * 12.0); // samples
    float y = 0.0f;
    for (int n = 0; n <= static_cast<int>(std::lround(timeConstant)); ++n)
        y = blocker.process(1.0f);
    // After one time constant, a unit step has decayed to e⁻¹.
    EXPECT_NEAR(y, std::exp(-1.0), 0.002);
    for (int n = 0; n < 48000; ++n)
        y = blocker.process(1.0f);
    EXPECT_LT(std::fabs(y), 1e-6f);
}

TEST(StateVariableResonator, PeaksAtItsFrequencyWithGainQ)
{
    struct Case
    {
        double sampleRate;
        float frequency;
        float q;
    };
    for (const Case c :
         {Case{48000.0, 100.0f, 18.68f}, Case{48000.0, 1000.0f, 5.0f}, Case{192000.0, 66.0f, 3.4f},
          Case{44100.0, 12000.0f, 2.0f}, Case{22050.0, 9000.0f, 10.0f}})
    {
        StateVariableResonator resonator;
        resonator.prepare(c.sampleRate);
        resonator.set(c.frequency, c.q);
        const auto settle =
            static_cast<std::size_t>(12.0 * c.q / (dsp_test::kPi * c.frequency) * c.sampleRate);
        double bestGain = 0.0;
        double bestRatio = 0.0;
        // Sweeps ±10% in 0.5% steps; the peak must fall within one step of the set frequency, with
        // a gain equal to Q.
        for (double ratio = 0.9; ratio <= 1.1001; ratio += 0.005)
        {
            resonator.reset();
            const double gain = sineGain([&](float x) { return resonator.process(x); }, c.sampleRate,
                                         c.frequency * ratio, settle);
            if (gain > bestGain)
            {
                bestGain = gain;
                bestRatio = ratio;
            }
        }
        EXPECT_NEAR(bestRatio, 1.0, 0.0051) << c.frequency << " Hz at " << c.sampleRate;
        EXPECT_NEAR(toDb(bestGain), toDb(c.q), 0.05) << c.frequency << " Hz at " << c.sampleRate;
    }
}

TEST(StateVariableResonator, SettingsAreClamped)
{
    StateVariableResonator a;
    StateVariableResonator b;
    a.set(1000.0f, 0.05f);
    b.set(1000.0f, 0.1f);
    // Q is floored at 0.1, so k, which is 1/Q, stops at 10.
    EXPECT_FLOAT_EQ(a.k, 10.0f);
    EXPECT_EQ(a.k, b.k);
    a.set(30000.0f, 1.0f);
    b.set(21600.0f, 1.0f);
    // Frequencies of 30000 Hz and 21600 Hz give the same coefficient, as do 0.2 Hz and 1 Hz below.
    EXPECT_EQ(a.g, b.g);
    a.set(0.2f, 1.0f);
    b.set(1.0f, 1.0f);
    EXPECT_EQ(a.g, b.g);
}

TEST(StateVariableResonator, SetKeepsStateAndPrepareKeepsCoefficients)
{
    StateVariableResonator resonator;
    resonator.set(200.0f, 4.0f);
    resonator.process(1.0f);
    const float s1 = resonator.s1;
    resonator.set(300.0f, 2.0f);
    // set changes only the coefficients, and prepare below clears only the state.
    EXPECT_EQ(resonator.s1, s1);
    const float g = resonator.g;
    resonator.prepare(96000.0);
    EXPECT_EQ(resonator.g, g);
    EXPECT_EQ(resonator.s1, 0.0f);
    EXPECT_EQ(resonator.s2, 0.0f);
}

TEST(FixedDelay, ImpulseArrivesAfterTheConfiguredDelay)
{
    struct Case
    {
        unsigned requested;
        unsigned expected;
    };
    // Requests above 64 samples are capped at 64.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{23, 23}, Case{64, 64}, Case{65, 64}, Case{100, 64}})
    {
        FixedDelay delay;
        delay.configure(c.requested);
        EXPECT_EQ(delay.delaySamples, c.expected);
        for (unsigned n = 0; n < 200; ++n)
        {
            // An impulse followed by a ramp makes every output name the input it came from.
            const float x = n == 0 ? 1.0f : static_cast<float>(n) * 0.001f;
            const float expected =
                n < c.expected ? 0.0f
                               : (n == c.expected ? 1.0f : static_cast<float>(n - c.expected) * 0.001f);
            ASSERT_EQ(delay.process(x), expected) << "delay " << c.requested << ", call " << n;
        }
    }
}

TEST(FixedDelay, ResetClearsButKeepsLength)
{
    FixedDelay delay;
    delay.configure(5);
    for (int n = 0; n < 10; ++n)
        delay.process(1.0f);
    delay.reset();
    EXPECT_EQ(delay.delaySamples, 5u);
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(delay.process(2.0f), 0.0f);
    // After reset, five zeros come out, then the first input given after the reset.
    EXPECT_EQ(delay.process(3.0f), 2.0f);
}

} // namespace
