#pragma once

#include "dsp/TruePeakEstimator.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrel
{

// Output safety limiter: true-peak detection over a 1 ms lookahead, instant attack with hold,
// exponential release and a final hard clip at the ceiling. Disabled, it is a pure delay of `lookahead`.
struct LookaheadLimiter
{
    static constexpr std::uint32_t kDelayCapacity = 384;
    static constexpr std::uint32_t kMaxLookahead = kDelayCapacity - 1;
    static constexpr std::uint32_t kHoldMargin = 16;

    double sampleRate = 48000.0;
    std::array<float, kDelayCapacity> delayLine{};
    std::uint32_t writeIndex = 0;
    std::uint32_t lookahead = 0;  // 0..383 samples
    float ceiling = 0.988553107f; // linear
    float gain = 1.0f;
    float releaseCoefficient = 0.0f;
    std::uint32_t holdRemaining = 0; // samples the gain stays down
    bool enabled = false;
    TruePeakEstimator peakEstimator;

    // Lookahead = 1 ms (1..383 samples), designs the peak estimator, then resets.
    void prepare(double newSampleRate) noexcept;

    // Clears the delay line and the estimator's history, gain 1, no hold.
    void reset() noexcept;

    // Ceiling clamped to -12..-0.01 dB; keepLookahead false drops the lookahead until the next prepare.
    void configure(bool isEnabled, float ceilingDb, float releaseMs, bool keepLookahead) noexcept;

    float process(float x) noexcept;

    // process() over `count` samples, bit for bit; `in` may equal `out`.
    void processBlock(const float* in, float* out, std::size_t count) noexcept;

  private:
    void followPeak(float estimate) noexcept; // gain from one true-peak estimate
    float delayAndLimit(float x) noexcept;
};

} // namespace ostrel
