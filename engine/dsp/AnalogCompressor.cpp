#include "dsp/AnalogCompressor.h"

#include "dsp/DspMath.h"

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

float AnalogCompressor::process(float x, float sidechainSample, bool useSidechain) noexcept
{
    float detectorInput = useSidechain ? sidechainSample : (mode == CompressorMode::Glue ? lastOutput : x);
    // A non-finite key (host input, broken signal) would stay in the detector for good.
    if (!(std::fabs(detectorInput) <= 3.4e38f))
        detectorInput = 0.0f;

    const float level = std::fabs(sidechainFilter.process(detectorInput));
    const float envelopeCoefficient = level > envelope ? attackCoefficient : releaseCoefficient;
    envelope = envelopeCoefficient * envelope + (1.0f - envelopeCoefficient) * level;

    const float over = 20.0f * std::log10(atLeast(envelope + 1e-12f, 1e-12f)) - thresholdDb;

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

    if (mode == CompressorMode::Smash)
        x = preSaturator.process(x, ratio * 0.08f + 1.8f, 0.28f);

    const float out = std::pow(10.0f, gainReductionDb / -20.0f) * x * makeupGain;
    lastOutput = out;

    if (mode == CompressorMode::Smash)
        return postSaturator.process(out, 1.35f, -0.12f);
    return out;
}

} // namespace ostrel
