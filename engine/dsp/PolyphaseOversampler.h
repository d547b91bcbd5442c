#pragma once

#include "dsp/FloatLanes.h"
#include "dsp/Quality.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrel
{

// Windowed-sinc polyphase up- and down-sampler by 2, 4 or 8. The same linear-phase FIR
// (24 taps per phase) interpolates and decimates. Histories are stored twice so every
// FIR reads one contiguous run of samples.
struct PolyphaseOversampler
{
    static constexpr std::size_t kTapsPerPhase = 24;
    static constexpr std::uint32_t kMaxFactor = 8;
    static constexpr std::size_t kMaxTaps = kTapsPerPhase * kMaxFactor;

    std::array<float, kMaxTaps> coefficients{};          // first `taps` used
    std::array<Float4, kMaxTaps> coefficientLanes{};     // each coefficient in all four lanes
    std::array<float, 2 * kTapsPerPhase> inputHistory{}; // last 24 base-rate inputs, twice
    std::size_t inputPosition = 0;                       // next slot written, 0..23
    std::array<float, 2 * kMaxTaps> outputHistory{};     // last `taps` high-rate samples, twice
    std::size_t outputPosition = 0;                      // 0..taps - 1
    std::uint32_t factor = 4;
    std::size_t taps = 96;

    // Factor and taps for the quality (anything unknown is Ultra), designs the filter, clears the histories.
    void prepare(Quality quality) noexcept;

    // Blackman-Harris windowed sinc, cut-off 0.44 of the base rate, unit DC gain.
    void designFilter() noexcept;

    // Clears the histories; keeps the coefficients.
    void reset() noexcept;

    void pushLowRate(float x) noexcept
    {
        inputHistory[inputPosition] = x;
        inputHistory[inputPosition + kTapsPerPhase] = x;
        inputPosition = inputPosition + 1 == kTapsPerPhase ? 0 : inputPosition + 1;
    }

    // High-rate sample `phase` (0..factor - 1) of the newest base-rate input.
    float interpolate(unsigned phase) const noexcept
    {
        // The newest input sits at inputPosition + 23, the oldest at inputPosition.
        const float* newest = inputHistory.data() + inputPosition + (kTapsPerPhase - 1);
        const float* h = coefficients.data() + phase;
        float sum = 0.0f;
        for (std::size_t j = 0; j < kTapsPerPhase; ++j)
            sum += h[j * factor] * newest[-static_cast<std::ptrdiff_t>(j)];
        return static_cast<float>(factor) * sum;
    }

    void pushHighRate(float y) noexcept
    {
        outputHistory[outputPosition] = y;
        outputHistory[outputPosition + taps] = y;
        outputPosition = outputPosition + 1 == taps ? 0 : outputPosition + 1;
    }

    // Pushes each of `count` base-rate inputs and writes its `factor` phases (interpolate(0..factor - 1))
    // to `highRate`, bit for bit.
    void upsample(const float* lowRate, std::size_t count, float* highRate) noexcept;

    // Pushes `count` groups of `factor` high-rate samples and writes the decimate() after each group
    // to `lowRate`, bit for bit. The independent output sums run side by side.
    void decimateBlock(const float* highRate, std::size_t count, float* lowRate) noexcept;

    // Base-rate output once `factor` high-rate samples were pushed.
    float decimate() const noexcept
    {
        if (taps == 0)
            return 0.0f;
        const float* newest = outputHistory.data() + outputPosition + (taps - 1);
        float sum = 0.0f;
        for (std::size_t i = 0; i < taps; ++i)
            sum += coefficients[i] * newest[-static_cast<std::ptrdiff_t>(i)];
        return sum;
    }
};

} // namespace ostrel
