#pragma once

#include "dsp/FloatLanes.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace ostrel
{

// Inter-sample peak estimate from a 4x polyphase interpolation (64 taps, 16 per phase).
struct TruePeakEstimator
{
    static constexpr std::size_t kPhases = 4;
    static constexpr std::size_t kTapsPerPhase = 16;
    static constexpr std::size_t kTaps = kPhases * kTapsPerPhase;

    std::array<float, kTaps> coefficients{};        // element 4 j + p is tap j of phase p
    std::array<Float4, kTaps> coefficientLanes{};   // each coefficient in all four lanes
    std::array<float, 2 * kTapsPerPhase> history{}; // last 16 inputs, twice
    std::size_t position = 0;                       // next slot written, 0..15

    // Windowed sinc with cut-off 0.96 of the base Nyquist frequency, unit DC gain.
    void design() noexcept;

    // Clears the history; keeps the coefficients.
    void reset() noexcept;

    // Writes x into the history without estimating.
    void push(float x) noexcept
    {
        history[position] = x;
        history[position + kTapsPerPhase] = x;
        position = position + 1 == kTapsPerPhase ? 0 : position + 1;
    }

    // process() over `count` samples, bit for bit: peaks[k] is process(x[k]). Neighbouring samples'
    // sums run side by side.
    void processBlock(const float* x, std::size_t count, float* peaks) noexcept;

    // Pushes x; returns the largest of |x| and the four interpolated magnitudes.
    float process(float x) noexcept
    {
        push(x);
        const float* newest = history.data() + position + (kTapsPerPhase - 1);
        // The four phases' sums side by side (element 4 j + p is tap j of phase p), each in tap order.
        Float4 sums{};
        for (std::size_t j = 0; j < kTapsPerPhase; ++j)
            sums = sums + loadFloat4(coefficients.data() + kPhases * j) *
                              broadcastFloat4(newest[-static_cast<std::ptrdiff_t>(j)]);
        float phaseSums[kPhases];
        storeFloat4(phaseSums, sums);
        float peak = std::fabs(x);
        for (std::size_t p = 0; p < kPhases; ++p)
        {
            const float magnitude = std::fabs(4.0f * phaseSums[p]);
            peak = magnitude > peak ? magnitude : peak;
        }
        return peak;
    }
};

} // namespace ostrel
