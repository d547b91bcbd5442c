#include "dsp/AnalogCompressor.h"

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
    return std::exp(-1.0f / (fs * atLeast(milliseconds * 0.001f, 0.00001f)));
}

} // namespace

void AnalogCompressor::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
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
    ratio = limitTo(newRatio, 1.0f, 30.0f);
    kneeDb = limitTo(newKneeDb, 0.0f, 24.0f);
    slope = 1.0f - 1.0f / ratio;

    const auto fs = static_cast<float>(sampleRate);
    attackCoefficient = timeCoefficient(fs, attackMs);
    releaseCoefficient = timeCoefficient(fs, releaseMs);
    slowReleaseCoefficient = timeCoefficient(fs, releaseMs * 4.0f);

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

float AnalogCompressor::followEnvelope(float detector) noexcept
{
    const float level = std::fabs(sidechainFilter.process(detector));
    const float envelopeCoefficient = level > envelope ? attackCoefficient : releaseCoefficient;
    envelope = envelopeCoefficient * envelope + (1.0f - envelopeCoefficient) * level;
    return envelope;
}

float AnalogCompressor::levelOverThresholdDb(float level) const noexcept
{
    return 20.0f * fastLog10(atLeast(level + 1e-12f, 1e-12f)) - thresholdDb;
}

float AnalogCompressor::smoothGainReduction(float over) noexcept
{
    const float halfKnee = kneeDb * 0.5f;
    float target = 0.0f;
    if (kneeDb > 0.0f && over > -halfKnee && over < halfKnee)
        target = (slope * (over + halfKnee)) * (over + halfKnee) / (kneeDb + kneeDb);
    else if (over >= halfKnee)
        target = over * slope;

    float gainCoefficient = attackCoefficient;
    if (!(target > gainReductionDb))
    {
        const bool slowGlue = mode == CompressorMode::Glue && gainReductionDb > 6.0f;
        gainCoefficient = slowGlue ? slowReleaseCoefficient : releaseCoefficient;
    }
    gainReductionDb = gainCoefficient * gainReductionDb + (1.0f - gainCoefficient) * target;
    return gainReductionDb;
}

namespace
{

// 10^(-dB / 20); pow(10, -0) is exactly 1.
float reductionGain(float gainReductionDb) noexcept
{
    return gainReductionDb == 0.0f ? 1.0f : fastPow10(gainReductionDb / -20.0f);
}

} // namespace

float AnalogCompressor::process(float x, float sidechainSample, bool useSidechain) noexcept
{
    followEnvelope(detectorInput(x, sidechainSample, useSidechain));
    smoothGainReduction(levelOverThresholdDb(envelope));

    if (mode == CompressorMode::Smash)
        x = preSaturator.process(x, ratio * 0.08f + 1.8f, 0.28f);

    const float out = reductionGain(gainReductionDb) * x * makeupGain;
    lastOutput = out;

    if (mode == CompressorMode::Smash)
        return postSaturator.process(out, 1.35f, -0.12f);
    return out;
}

void AnalogCompressor::processBlock(const float* in, float* out, std::size_t count, float sidechainSample,
                                    bool useSidechain) noexcept
{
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

void AnalogCompressor::processRun(const float* in, float* out, std::size_t count, float sidechainSample,
                                  bool useSidechain) noexcept
{
    // The recursions sample by sample; the logarithms and powers over the full width of a run
    // (padded past `count`), which the compiler evaluates side by side.
    float envelopes[kRun];
    for (std::size_t k = 0; k < kRun; ++k)
        envelopes[k] = 1.0f;
    for (std::size_t k = 0; k < count; ++k)
        envelopes[k] = followEnvelope(detectorInput(in[k], sidechainSample, useSidechain));
    float over[kRun];
    for (std::size_t k = 0; k < kRun; ++k)
        over[k] = levelOverThresholdDb(envelopes[k]);
    float reduction[kRun] = {};
    for (std::size_t k = 0; k < count; ++k)
        reduction[k] = smoothGainReduction(over[k]);
    float gain[kRun];
    for (std::size_t k = 0; k < kRun; ++k)
        gain[k] = reductionGain(reduction[k]);

    float x[kRun];
    for (std::size_t k = 0; k < count; ++k)
        x[k] = in[k];
    if (mode == CompressorMode::Smash)
        preSaturator.processBlock(x, count, ratio * 0.08f + 1.8f, 0.28f);
    for (std::size_t k = 0; k < count; ++k)
        out[k] = gain[k] * x[k] * makeupGain;
    lastOutput = out[count - 1];
    if (mode == CompressorMode::Smash)
        postSaturator.processBlock(out, count, 1.35f, -0.12f);
}

} // namespace ostrel
