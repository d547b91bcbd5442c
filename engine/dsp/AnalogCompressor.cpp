/*
 * Compresses a signal sample by sample. A detector signal (the sidechain key, the previous output
 * in Glue mode, otherwise the input) passes through a one-pole highpass and an attack/release
 * envelope follower. The result is converted to dB over the threshold, turned into a soft-knee
 * reduction that is smoothed again, and applied with makeup gain; Smash mode also drives ADAA
 * saturators before and after the gain. prepare must run before configure, because every
 * coefficient derives from sampleRate. processBlock repeats these steps in runs of up to kRun
 * samples, except Glue without a sidechain, which needs each previous output.
 */
#include "dsp/AnalogCompressor.h"

#include "dsp/Avx2Clone.h"
#include "dsp/DspMath.h"
#include "dsp/FastMath.h"

#include <cmath>

namespace ostrel
{

namespace
{

// e^(-1 / (fs * max(ms * 0.001, 0.00001))): smoothing coefficient for a time constant in ms.
float timeCoefficient(float fs, float milliseconds) noexcept
{
    // The time is floored at 0.01 ms. At 48 kHz and 10 ms, for example, this gives exp(-1/480) ≈
    // 0.99792.
    return std::exp(-1.0f / (fs * atLeast(milliseconds * 0.001f, 0.00001f)));
}

} // namespace

void AnalogCompressor::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // The cutoff is capped at 0.45 fs, so very low sample rates stay below Nyquist; at 48 kHz it
    // is 70 Hz.
    const double cutoff = 0.45 * sampleRate < 70.0 ? 0.45 * sampleRate : 70.0;
    sidechainFilter.coefficient =
        std::exp((-6.2831855f * static_cast<float>(cutoff)) / static_cast<float>(sampleRate));
    sidechainFilter.mode = OnePole::kHighpass;
    reset();
}

void AnalogCompressor::reset() noexcept
{
    envelope = 0.0f;
    gainReductionDb = 0.0f;
    lastOutput = 0.0f;
    sidechainFilter.reset(0.0f);
    preSaturator.reset();
    postSaturator.reset();
}

void AnalogCompressor::configure(CompressorMode newMode, float newThresholdDb, float newRatio, float attackMs,
                                 float releaseMs, float newKneeDb, float sidechainHz, float makeupDb) noexcept
{
    mode = newMode;
    thresholdDb = limitTo(newThresholdDb, -60.0f, 0.0f);
    // Because ratio is at least 1, slope stays between 0 and 1 - 1/30; a ratio of 4 gives 0.75.
    ratio = limitTo(newRatio, 1.0f, 30.0f);
    kneeDb = limitTo(newKneeDb, 0.0f, 24.0f);
    slope = 1.0f - 1.0f / ratio;

    const auto fs = static_cast<float>(sampleRate);
    attackCoefficient = timeCoefficient(fs, attackMs);
    releaseCoefficient = timeCoefficient(fs, releaseMs);
    // Four times the release; smoothGainReduction uses it only in Glue mode while more than 6 dB
    // is being taken off.
    slowReleaseCoefficient = timeCoefficient(fs, releaseMs * 4.0f);

    // Replaces the 70 Hz default that prepare installed.
    sidechainFilter.coefficient = onePoleCoefficient(sampleRate, sidechainHz);
    sidechainFilter.mode = OnePole::kHighpass;

    // Below -12 dB (or NaN) the -12 dB floor.
    makeupGain = makeupDb >= -12.0f ? dbToGain(makeupDb < 24.0f ? makeupDb : 24.0f) : 0.251188636f;
}

float AnalogCompressor::detectorInput(float x, float sidechainSample, bool useSidechain) const noexcept
{
    const float detector = useSidechain ? sidechainSample : (mode == CompressorMode::Glue ? lastOutput : x);
    // A non-finite key (host input, broken signal) would stay in the detector for good.
    return std::fabs(detector) <= 3.4e38f ? detector : 0.0f;
}

float AnalogCompressor::followEnvelope(float detector, OnePole& filter, float& level) const noexcept
{
    const float input = std::fabs(filter.process(detector));
    // The attack coefficient applies while the rectified input is above the current level, the
    // release coefficient otherwise.
    const float envelopeCoefficient = input > level ? attackCoefficient : releaseCoefficient;
    level = envelopeCoefficient * level + (1.0f - envelopeCoefficient) * input;
    return level;
}

float AnalogCompressor::levelOverThresholdDb(float level) const noexcept
{
    // The 1e-12 keeps the logarithm finite on silence: a level of 0 gives -240 dB minus the
    // threshold.
    return 20.0f * fastLog10(atLeast(level + 1e-12f, 1e-12f)) - thresholdDb;
}

float AnalogCompressor::smoothGainReduction(float over, float& reductionDb) const noexcept
{
    const float halfKnee = kneeDb * 0.5f;
    float target = 0.0f;
    // Inside the knee the curve is quadratic and meets the straight line at +halfKnee. With knee 6
    // and slope 0.75, over 0 gives 0.5625 dB and over 3 gives 2.25 dB.
    if (kneeDb > 0.0f && over > -halfKnee && over < halfKnee)
        target = (slope * (over + halfKnee)) * (over + halfKnee) / (kneeDb + kneeDb);
    else if (over >= halfKnee)
        target = over * slope;

    float gainCoefficient = attackCoefficient;
    // Written as a negation so that a NaN target takes the release path.
    if (!(target > reductionDb))
    {
        const bool slowGlue = mode == CompressorMode::Glue && reductionDb > 6.0f;
        gainCoefficient = slowGlue ? slowReleaseCoefficient : releaseCoefficient;
    }
    reductionDb = gainCoefficient * reductionDb + (1.0f - gainCoefficient) * target;
    return reductionDb;
}

namespace
{

// 10^(-dB / 20); pow(10, -0) is exactly 1.
float reductionGain(float gainReductionDb) noexcept
{
    // Skipping fastPow10 at 0 dB keeps an uncompressed sample at an exact gain of 1.
    return gainReductionDb == 0.0f ? 1.0f : fastPow10(gainReductionDb / -20.0f);
}

} // namespace

float AnalogCompressor::process(float x, float sidechainSample, bool useSidechain) noexcept
{
    followEnvelope(detectorInput(x, sidechainSample, useSidechain), sidechainFilter, envelope);
    smoothGainReduction(levelOverThresholdDb(envelope), gainReductionDb);

    if (mode == CompressorMode::Smash)
        x = preSaturator.process(x, ratio * 0.08f + 1.8f, 0.28f);

    const float out = reductionGain(gainReductionDb) * x * makeupGain;
    // Stored before the post-saturator; this value is what Glue mode's detector reads on the next
    // sample.
    lastOutput = out;

    if (mode == CompressorMode::Smash)
        return postSaturator.process(out, 1.35f, -0.12f);
    return out;
}

void AnalogCompressor::processBlock(const float* in, float* out, std::size_t count, float sidechainSample,
                                    bool useSidechain) noexcept
{
    // Every other mode has a detector that does not depend on the output, so it can go run by run.
    if (mode == CompressorMode::Glue && !useSidechain)
    {
        // The detector hears the previous output: one sample after another.
        for (std::size_t k = 0; k < count; ++k)
            out[k] = process(in[k], sidechainSample, useSidechain);
        return;
    }
    while (count > 0)
    {
        const std::size_t n = count < kRun ? count : kRun;
        processRun(in, out, n, sidechainSample, useSidechain);
        in += n;
        out += n;
        count -= n;
    }
}

OSTREL_AVX2_CLONE
void AnalogCompressor::processRun(const float* in, float* out, std::size_t count, float sidechainSample,
                                  bool useSidechain) noexcept
{
    // The recursions sample by sample, on local copies of their state (which stays in registers:
    // stores through `out` could change the members as far as the compiler knows); the logarithms
    // and powers over whole groups (padded past `count`), which the compiler evaluates side by side.
    const std::size_t padded = (count + kGroup - 1) / kGroup * kGroup;
    float envelopes[kRun];
    // The state is copied into locals and written back after the loop.
    OnePole filter = sidechainFilter;
    float level = envelope;
    for (std::size_t k = 0; k < count; ++k)
        envelopes[k] = followEnvelope(detectorInput(in[k], sidechainSample, useSidechain), filter, level);
    for (std::size_t k = count; k < padded; ++k)
        envelopes[k] = 1.0f;
    sidechainFilter = filter;
    envelope = level;

    float over[kRun];
    for (std::size_t g = 0; g < padded; g += kGroup)
        for (std::size_t i = 0; i < kGroup; ++i)
            over[g + i] = levelOverThresholdDb(envelopes[g + i]);
    float reduction[kRun];
    float reductionDb = gainReductionDb;
    for (std::size_t k = 0; k < count; ++k)
        reduction[k] = smoothGainReduction(over[k], reductionDb);
    for (std::size_t k = count; k < padded; ++k)
        reduction[k] = 0.0f;
    gainReductionDb = reductionDb;
    float gain[kRun];
    for (std::size_t g = 0; g < padded; g += kGroup)
        for (std::size_t i = 0; i < kGroup; ++i)
            gain[g + i] = reductionGain(reduction[g + i]);

    float x[kRun];
    for (std::size_t k = 0; k < count; ++k)
        x[k] = in[k];
    if (mode == CompressorMode::Smash)
        preSaturator.processBlock(x, count, ratio * 0.08f + 1.8f, 0.28f);
    for (std::size_t k = 0; k < count; ++k)
        out[k] = gain[k] * x[k] * makeupGain;
    // Needs count of at least 1, and processBlock never passes 0.
    lastOutput = out[count - 1];
    if (mode == CompressorMode::Smash)
        postSaturator.processBlock(out, count, 1.35f, -0.12f);
}

} // namespace ostrel
