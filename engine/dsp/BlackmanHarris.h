#pragma once

#include <cmath>
#include <cstddef>

namespace ostrel
{

// 4-term Blackman-Harris window at angle theta = n * 2 pi / (N - 1).
inline float blackmanHarrisWindow(float theta) noexcept
{
    return 0.35875f - 0.48829f * std::cos(theta) + 0.14128f * std::cos(2.0f * theta) -
           0.01168f * std::cos(3.0f * theta);
}

// Angle of tap n of an N-tap symmetric window.
inline float windowAngle(std::size_t n, std::size_t length) noexcept
{
    return (static_cast<float>(n) * 6.2831855f) / static_cast<float>(length - 1);
}

// Scales h[0..length) by 1 / max(|sum|, 1e-9) for unit DC gain.
inline void normalizeToUnitSum(float* h, std::size_t length, float sum) noexcept
{
    const float magnitude = std::fabs(sum);
    const float scale = 1.0f / (magnitude > 1e-9f ? magnitude : 1e-9f);
    for (std::size_t n = 0; n < length; ++n)
        h[n] *= scale;
}

} // namespace ostrel
