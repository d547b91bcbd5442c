#include "dsp/LookaheadLimiter.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace ostrel
{

void LookaheadLimiter::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    double samples = 0.001 * sampleRate;
    samples = samples > 1.0 ? samples : 1.0;
    samples = samples < static_cast<double>(kMaxLookahead) ? samples : static_cast<double>(kMaxLookahead);
    lookahead = static_cast<std::uint32_t>(samples);
    peakEstimator.design();
    reset();
}

void LookaheadLimiter::reset() noexcept
{
    delayLine.fill(0.0f);
    writeIndex = 0;
    gain = 1.0f;
    holdRemaining = 0;
    peakEstimator.reset();
}

void LookaheadLimiter::configure(bool isEnabled, float ceilingDb, float releaseMs,
                                 bool keepLookahead) noexcept
{
    enabled = isEnabled;
    // Below -12 dB (or NaN) the -12 dB floor.
    ceiling = ceilingDb >= -12.0f ? dbToGain(ceilingDb < -0.01f ? ceilingDb : -0.01f) : 0.251188636f;
    releaseCoefficient =
        std::exp(-1.0f / (static_cast<float>(sampleRate) * atLeast(releaseMs * 0.001f, 0.00001f)));
    if (!keepLookahead)
        lookahead = 0;
}

float LookaheadLimiter::process(float x) noexcept
{
    if (enabled)
        followPeak(peakEstimator.process(x));
    else
        peakEstimator.push(x);
    return delayAndLimit(x);
}

void LookaheadLimiter::followPeak(float estimate) noexcept
{
    const float peak = estimate * 1.06f; // 6 % margin over the estimate
    const float target = peak > ceiling ? ceiling / atLeast(peak, 1e-12f) : 1.0f;
    if (gain > target)
    {
        gain = target;
        holdRemaining = lookahead + kHoldMargin;
    }
    else if (holdRemaining > 0)
    {
        --holdRemaining;
    }
    else
    {
        gain = gain * releaseCoefficient + target * (1.0f - releaseCoefficient);
    }
}

float LookaheadLimiter::delayAndLimit(float x) noexcept
{
    if (!enabled && lookahead > 0)
    {
        gain = 1.0f;
        holdRemaining = 0;
    }

    float out = x;
    if (lookahead > 0)
    {
        // writeIndex < kDelayCapacity and lookahead < kDelayCapacity: one wrap at most.
        const std::uint32_t readIndex = writeIndex + kDelayCapacity - lookahead;
        out = delayLine[readIndex >= kDelayCapacity ? readIndex - kDelayCapacity : readIndex];
        delayLine[writeIndex] = x;
        writeIndex = writeIndex + 1 == kDelayCapacity ? 0 : writeIndex + 1;
    }

    if (!enabled)
        return out;
    const float limited = out * gain;
    return limited > ceiling ? ceiling : (limited < -ceiling ? -ceiling : limited);
}

void LookaheadLimiter::processBlock(const float* in, float* out, std::size_t count) noexcept
{
    if (count == 0)
        return;
    if (enabled)
    {
        // The estimates of the whole run first (they depend on the input only), then the gain.
        constexpr std::size_t kChunk = 64;
        float peaks[kChunk];
        for (std::size_t start = 0; start < count; start += kChunk)
        {
            const std::size_t n = count - start < kChunk ? count - start : kChunk;
            peakEstimator.processBlock(in + start, n, peaks);
            for (std::size_t k = 0; k < n; ++k)
            {
                followPeak(peaks[k]);
                out[start + k] = delayAndLimit(in[start + k]);
            }
        }
        return;
    }

    // Disabled: a pure delay, which still keeps the estimator's history for a later enable. That
    // history is a ring of the last inputs, read from its newest slot backwards, so writing the last
    // ones is enough: where in the ring they land does not change what it reads.
    const std::size_t kept = TruePeakEstimator::kTapsPerPhase;
    const std::size_t skipped = count > kept ? count - kept : 0;
    for (std::size_t k = skipped; k < count; ++k)
        peakEstimator.push(in[k]);
    if (lookahead == 0)
    {
        if (out != in)
            std::copy(in, in + count, out);
        return;
    }
    gain = 1.0f;
    holdRemaining = 0;
    std::uint32_t readIndex = writeIndex + kDelayCapacity - lookahead;
    readIndex = readIndex >= kDelayCapacity ? readIndex - kDelayCapacity : readIndex;
    for (std::size_t k = 0; k < count; ++k)
    {
        const float x = in[k];
        out[k] = delayLine[readIndex];
        delayLine[writeIndex] = x;
        readIndex = readIndex + 1 == kDelayCapacity ? 0 : readIndex + 1;
        writeIndex = writeIndex + 1 == kDelayCapacity ? 0 : writeIndex + 1;
    }
}

} // namespace ostrel
