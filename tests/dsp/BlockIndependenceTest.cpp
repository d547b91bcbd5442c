/*
 * Checks that each DSP block gives bit-identical output whether a signal is processed in one run
 * or in blocks of random size. A fixed test signal goes once, sample by sample, through a copy of
 * each prepared block to make a reference. Then, for three seeds, the same signal is cut into
 * blocks of 1 to 700 samples. Before each block the settings are re-applied and the object is
 * copied out and back, and every output must equal the reference exactly.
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

std::vector<float> testSignal()
{
    // The fixed seed gives the reference run, the split runs and every test run the same signal.
    std::mt19937 random(21);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    std::vector<float> x(6000);
    // A 1.2-amplitude sine plays for 700 of every 1500 samples with 0.1 in between, plus noise up
    // to 0.2, so level-dependent blocks engage and recover several times over the 6000 samples.
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] = static_cast<float>(std::sin(0.013 * static_cast<double>(n)) * (n % 1500 < 700 ? 1.2 : 0.1)) +
               noise(random);
    return x;
}

// An owner that works in blocks re-applies unchanged settings at every block boundary and may copy
// the block between blocks (offline renders do): neither may change a single output sample.
template <typename Block, typename Configure, typename Process>
void expectBlockSizeIndependent(const char* name, Block block, Configure configure, Process process)
{
    const std::vector<float> input = testSignal();
    std::vector<float> whole;
    {
        // The reference run works on its own copy and never calls configure, so it shows what the
        // untouched settings produce.
        Block copy = block;
        for (const float x : input)
            whole.push_back(process(copy, x));
    }
    for (const unsigned seed : {1u, 2u, 3u})
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::size_t> blockSize(1, 700);
        Block current = block;
        std::size_t n = 0;
        while (n < input.size())
        {
            // Re-applying the same settings must not reset or step any state; a setter that did
            // would show up at the first sample of the next block.
            configure(current);
            // Copying into a const and assigning back checks that copy and assignment carry all
            // state, including buffer positions.
            const Block copied = current;
            current = copied;
            // Each block is 1 to 700 samples long, clamped so the last block ends with the signal.
            const std::size_t end = std::min(input.size(), n + blockSize(random));
            // ASSERT_EQ on floats allows no rounding difference. A failure returns only from this
            // helper, so the message names the block, the seed and the sample.
            for (; n < end; ++n)
                ASSERT_EQ(process(current, input[n]), whole[n])
                    << name << ", split " << seed << ", sample " << n;
        }
    }
}

TEST(BlockSizeIndependence, EveryBlock)
{
    constexpr double kRate = 48000.0;

    OnePole lowpass;
    lowpass.setLowpass(kRate, 900.0f);
    expectBlockSizeIndependent(
        "one-pole", lowpass, [](OnePole& f) { f.setLowpass(kRate, 900.0f); },
        [](OnePole& f, float x) { return f.process(x); });

    DcBlocker blocker;
    blocker.prepare(kRate, 12.0f);
    expectBlockSizeIndependent(
        "DC blocker", blocker, [](DcBlocker& f) { f.prepare(kRate, 12.0f); },
        [](DcBlocker& f, float x) { return f.process(x); });

    StateVariableResonator resonator;
    resonator.prepare(kRate);
    resonator.set(120.0f, 9.0f);
    expectBlockSizeIndependent(
        "resonator", resonator, [](StateVariableResonator& f) { f.set(120.0f, 9.0f); },
        [](StateVariableResonator& f, float x) { return f.process(x); });

    FixedDelay delay;
    delay.configure(23);
    expectBlockSizeIndependent(
        "delay", delay, [](FixedDelay&) {}, [](FixedDelay& f, float x) { return f.process(x); });

    expectBlockSizeIndependent(
        "saturator", AdaaSaturator{}, [](AdaaSaturator&) {},
        [](AdaaSaturator& s, float x) { return s.process(x, 2.375f, 0.032f); });

    PolyphaseOversampler oversampler;
    oversampler.prepare(Quality::Standard);
    expectBlockSizeIndependent(
        "oversampler", oversampler, [](PolyphaseOversampler&) {},
        [](PolyphaseOversampler& o, float x)
        {
            // Each low-rate sample yields factor high-rate samples through tanh, and decimate
            // returns one low-rate sample, so the histories at both rates must survive the copies.
            o.pushLowRate(x);
            for (unsigned k = 0; k < o.factor; ++k)
                o.pushHighRate(std::tanh(o.interpolate(k)));
            return o.decimate();
        });

    for (const CompressorMode mode : {CompressorMode::Punch, CompressorMode::Glue, CompressorMode::Smash})
    {
        AnalogCompressor compressor;
        // The compressor is prepared at four times 48 kHz. It is configured once before the helper
        // so the reference run uses the same settings each block re-applies.
        compressor.prepare(4.0 * kRate);
        const auto configure = [mode](AnalogCompressor& c)
        { c.configure(mode, -24.0f, 6.0f, 3.0f, 120.0f, 6.0f, 60.0f, 2.0f); };
        configure(compressor);
        expectBlockSizeIndependent("compressor", compressor, configure,
                                   [](AnalogCompressor& c, float x) { return c.process(x, 0.0f, false); });
    }

    TapeModel tape;
    tape.prepare(4.0 * kRate);
    tape.reset(99);
    const auto configureTape = [](TapeModel& t)
    { t.configure(2.0f, 0.1f, 0.5f, 0.7f, 0.4f, 0.8f, 0.6f, 0.5f); };
    configureTape(tape);
    expectBlockSizeIndependent("tape", tape, configureTape,
                               [](TapeModel& t, float x) { return t.process(x); });

    LookaheadLimiter limiter;
    limiter.prepare(kRate);
    const auto configureLimiter = [](LookaheadLimiter& l) { l.configure(true, -3.0f, 80.0f, true); };
    configureLimiter(limiter);
    expectBlockSizeIndependent("limiter", limiter, configureLimiter,
                               [](LookaheadLimiter& l, float x) { return l.process(x); });
}

} // namespace
