/*
 * Benchmarks each DSP building block of the character chain, and the whole oversampled character
 * stage, on one shared 512-sample test block at 48 kHz. Each benchmark configures its processor
 * once outside the timed loop. It then hands a per-sample lambda to runPerSample, which feeds the
 * block through the lambda on every iteration and reports the time per sample. Processor state
 * carries over between iterations, so filters and envelopes keep running as on a continuous
 * signal. Benchmarks with an argument register one run per quality, mode or on/off value.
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
#include "dsp/TruePeakEstimator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace
{

using namespace ostrel;

constexpr std::size_t kBlock = 512;
constexpr double kBaseRate = 48000.0;

// A decaying low tone with some noise: the kind of signal the character chain sees.
const std::array<float, kBlock>& testBlock()
{
    // The block is built once on first use and shared by every benchmark, so all of them see
    // identical input.
    static const std::array<float, kBlock> block = []
    {
        std::array<float, kBlock> b{};
        std::uint32_t noise = 12345;
        for (std::size_t n = 0; n < kBlock; ++n)
        {
            // A fixed linear congruential step from a fixed start value, so the noise is the same
            // on every run.
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits (0..16777215) divided by 8388608 give 0..2, and subtracting 1 gives
            // white noise in about -1..1.
            const float white = static_cast<float>(noise >> 8) * (1.0f / 8388608.0f) - 1.0f;
            // Peaks stay near 0.8 + 0.05 = 0.85.
            b[n] = 0.8f * std::sin(0.0131f * static_cast<float>(n)) + 0.05f * white;
        }
        return b;
    }();
    return block;
}

// Runs `process` over a block per iteration and reports the time per processed sample.
template <typename Process> void runPerSample(benchmark::State& state, Process&& process)
{
    const auto& input = testBlock();
    for (auto _ : state)
    {
        // Each output goes through DoNotOptimize so the processing cannot be removed as dead code.
        for (const float x : input)
            benchmark::DoNotOptimize(process(x));
    }
    // With the invariant-rate and invert flags, the counter reports seconds per sample. For
    // example, 2048 ns per 512-sample iteration shows as 4 ns.
    state.counters["per_sample"] =
        benchmark::Counter(static_cast<double>(kBlock),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void onePoleLowpass(benchmark::State& state)
{
    OnePole filter;
    filter.setLowpass(kBaseRate, 2800.0f);
    runPerSample(state, [&](float x) { return filter.process(x); });
}
BENCHMARK(onePoleLowpass);

void dcBlocker(benchmark::State& state)
{
    DcBlocker blocker;
    blocker.prepare(kBaseRate, 12.0f);
    runPerSample(state, [&](float x) { return blocker.process(x); });
}
BENCHMARK(dcBlocker);

void resonatorWithPerSampleSet(benchmark::State& state)
{
    StateVariableResonator resonator;
    resonator.prepare(kBaseRate);
    float frequency = 50.0f;
    runPerSample(state,
                 [&](float x)
                 {
                     // Sweeps the frequency up by 0.1 % per sample from 50 to 400 Hz and then
                     // jumps back. That is about 2080 samples per sweep, so every call to set sees
                     // a new value.
                     frequency = frequency < 400.0f ? frequency * 1.001f : 50.0f;
                     resonator.set(frequency, 18.7f);
                     return resonator.process(x);
                 });
}
BENCHMARK(resonatorWithPerSampleSet);

void fixedDelay(benchmark::State& state)
{
    FixedDelay delay;
    delay.configure(23);
    runPerSample(state, [&](float x) { return delay.process(x); });
}
BENCHMARK(fixedDelay);

void adaaSaturator(benchmark::State& state)
{
    AdaaSaturator saturator;
    runPerSample(state, [&](float x) { return saturator.process(x, 2.375f, 0.032f); });
}
BENCHMARK(adaaSaturator);

void oversamplerPassThrough(benchmark::State& state)
{
    PolyphaseOversampler oversampler;
    // The argument 0, 1 or 2 is cast straight to Quality, which sets the oversampler's factor.
    oversampler.prepare(static_cast<Quality>(state.range(0)));
    runPerSample(state,
                 [&](float x)
                 {
                     oversampler.pushLowRate(x);
                     // Each base-rate sample makes factor high-rate samples, and each of them is
                     // pushed back unchanged. This measures only the interpolation and decimation
                     // filters.
                     for (unsigned k = 0; k < oversampler.factor; ++k)
                         oversampler.pushHighRate(oversampler.interpolate(k));
                     return oversampler.decimate();
                 });
}
BENCHMARK(oversamplerPassThrough)->ArgName("quality")->Arg(0)->Arg(1)->Arg(2);

void truePeakEstimator(benchmark::State& state)
{
    TruePeakEstimator estimator;
    estimator.design();
    runPerSample(state, [&](float x) { return estimator.process(x); });
}
BENCHMARK(truePeakEstimator);

void analogCompressor(benchmark::State& state)
{
    AnalogCompressor compressor;
    // Prepared at 192000 Hz (4 × 48000). The argument 0..2 is cast to CompressorMode.
    compressor.prepare(4.0 * kBaseRate);
    compressor.configure(static_cast<CompressorMode>(state.range(0)), -20.0f, 4.0f, 3.0f, 150.0f, 6.0f, 80.0f,
                         2.0f);
    runPerSample(state, [&](float x) { return compressor.process(x, 0.0f, false); });
}
BENCHMARK(analogCompressor)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2);

void lookaheadLimiter(benchmark::State& state)
{
    LookaheadLimiter limiter;
    limiter.prepare(kBaseRate);
    limiter.configure(state.range(0) != 0, -0.1f, 80.0f, true);
    // Scaling by 1.5 takes the 0.85 peaks to about 1.275, above full scale, so the limiter has
    // gain to reduce whenever it is enabled.
    runPerSample(state, [&](float x) { return limiter.process(x * 1.5f); });
}
BENCHMARK(lookaheadLimiter)->ArgName("enabled")->Arg(1)->Arg(0);

void tapeModel(benchmark::State& state)
{
    TapeModel tape;
    // Prepared at 192000 Hz and configured with the same values as in characterStage.
    tape.prepare(4.0 * kBaseRate);
    tape.reset(0x7A9E);
    tape.configure(1.5f, 0.05f, 0.5f, 0.6f, 0.3f, 0.4f, 0.3f, 0.2f);
    runPerSample(state, [&](float x) { return tape.process(x); });
}
BENCHMARK(tapeModel);

// The oversampled character stage per base-rate sample: interpolate, saturate, parallel compression,
// parallel tape, push, decimate (equal-power mixes at 0.5).
void characterStage(benchmark::State& state)
{
    PolyphaseOversampler oversampler;
    oversampler.prepare(static_cast<Quality>(state.range(0)));
    // The compressor and tape run inside the oversampled loop, so they are prepared at 48000 ×
    // factor rather than at a fixed rate.
    const double highRate = kBaseRate * oversampler.factor;
    AdaaSaturator saturator;
    AnalogCompressor compressor;
    compressor.prepare(highRate);
    compressor.configure(CompressorMode::Glue, -21.0f, 4.0f, 3.0f, 150.0f, 6.0f, 80.0f, 2.0f);
    TapeModel tape;
    tape.prepare(highRate);
    tape.reset(0x7A9E);
    tape.configure(1.5f, 0.05f, 0.5f, 0.6f, 0.3f, 0.4f, 0.3f, 0.2f);
    // 0.5 × 0.5 × π is π/4, so dry and wet are both about 0.7071 and their squares sum to 1.
    const float dry = std::cos(0.5f * 0.5f * 3.1415927f);
    const float wet = std::sin(0.5f * 0.5f * 3.1415927f);
    runPerSample(state,
                 [&](float x)
                 {
                     oversampler.pushLowRate(x);
                     for (unsigned k = 0; k < oversampler.factor; ++k)
                     {
                         float u = saturator.process(oversampler.interpolate(k), 2.375f, 0.032f);
                         // Each parallel mix sums the dry input with the processed copy of the
                         // same sample, so the compressor and the tape each see the saturated
                         // signal once per high-rate sample.
                         u = u * dry + compressor.process(u, 0.0f, false) * wet;
                         u = u * dry + tape.process(u) * wet;
                         oversampler.pushHighRate(u);
                     }
                     return oversampler.decimate();
                 });
}
BENCHMARK(characterStage)->ArgName("quality")->Arg(0)->Arg(1)->Arg(2);

} // namespace
