#pragma once

// Single-precision tanh with the C library's own rounding, inlined. The tape's hysteresis follows
// tanh's last bits (see langevin in TapeModel.cpp), so an approximation will not do there, but the
// library call costs a function call, a second call to expm1f and their argument checks for every
// high-rate sample. This is the same algorithm step for step: tanh from expm1(+-2|x|), expm1 by
// reduction to |r| <= ln 2 / 2 with a rational correction term, in the same operation order with the
// same constants, so it gives the same bits; a test compares it with std::tanh over every float it
// is used for. Building with GRAVLOX_EXACT_MATH defined turns it into the library call.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ostrel
{

#if defined(GRAVLOX_EXACT_MATH)

inline float libraryTanh(float x) noexcept
{
    return std::tanh(x);
}

#else

namespace library_tanh_detail
{

inline float fromBits(std::uint32_t bits) noexcept
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline std::uint32_t toBits(float f) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// e^x - 1 for 2^-25 <= |x| < 2 * 22 (the arguments tanh passes).
inline float expm1(float x) noexcept
{
    constexpr float kLn2High = 6.9313812256e-01f; // its product with the integer k is exact
    constexpr float kLn2Low = 9.0580006145e-06f;
    constexpr float kInverseLn2 = 1.4426950216e+00f;
    constexpr float kQ1 = -3.3333335072e-02f;
    constexpr float kQ2 = 1.5873016091e-03f;
    constexpr float kQ3 = -7.9365076090e-05f;
    constexpr float kQ4 = 4.0082177293e-06f;
    constexpr float kQ5 = -2.0109921195e-07f;

    const std::uint32_t magnitudeBits = toBits(x) & 0x7fffffffu;
    const bool negative = x < 0.0f;
    float correction = 0.0f;
    std::int32_t k = 0;
    if (magnitudeBits > 0x3eb17218u) // |x| > ln 2 / 2
    {
        float high;
        float low;
        if (magnitudeBits < 0x3f851592u) // |x| < 3 ln 2 / 2
        {
            high = negative ? x + kLn2High : x - kLn2High;
            low = negative ? -kLn2Low : kLn2Low;
            k = negative ? -1 : 1;
        }
        else
        {
            k = static_cast<std::int32_t>(kInverseLn2 * x + (negative ? -0.5f : 0.5f));
            const auto t = static_cast<float>(k);
            high = x - t * kLn2High;
            low = t * kLn2Low;
        }
        x = high - low;
        correction = (high - x) - low;
    }

    const float halfX = 0.5f * x;
    const float halfSquare = x * halfX;
    const float r1 =
        1.0f + halfSquare * (kQ1 + halfSquare * (kQ2 + halfSquare * (kQ3 + halfSquare * (kQ4 + halfSquare * kQ5))));
    const float t = 3.0f - r1 * halfX;
    float e = halfSquare * ((r1 - t) / (6.0f - x * t));
    if (k == 0)
        return x - (x * e - halfSquare);

    e = x * (e - correction) - correction;
    e -= halfSquare;
    if (k == -1)
        return 0.5f * (x - e) - 0.5f;
    if (k == 1)
        return x < -0.25f ? -2.0f * (e - (x + 0.5f)) : 1.0f + 2.0f * (x - e);
    const std::uint32_t exponentStep = static_cast<std::uint32_t>(k) << 23;
    if (k <= -2 || k > 56)
    {
        const float y = 1.0f - (e - x);
        return fromBits(toBits(y) + exponentStep) - 1.0f;
    }
    if (k < 23)
    {
        const float oneMinusTwoToMinusK = fromBits(0x3f800000u - (0x1000000u >> k));
        const float y = oneMinusTwoToMinusK - (e - x);
        return fromBits(toBits(y) + exponentStep);
    }
    const float twoToMinusK = fromBits(static_cast<std::uint32_t>(0x7f - k) << 23);
    const float y = (x - (e + twoToMinusK)) + 1.0f;
    return fromBits(toBits(y) + exponentStep);
}

} // namespace library_tanh_detail

inline float libraryTanh(float x) noexcept
{
    const std::uint32_t magnitudeBits = library_tanh_detail::toBits(x) & 0x7fffffffu;
    if (magnitudeBits >= 0x41b00000u) // |x| >= 22, infinity and NaN
        return std::tanh(x);
    if (magnitudeBits < 0x24000000u) // |x| < 2^-55, zeros of either sign
        return x * (1.0f + x);
    const float magnitude = std::fabs(x);
    float result;
    if (magnitudeBits >= 0x3f800000u) // |x| >= 1
        result = 1.0f - 2.0f / (library_tanh_detail::expm1(2.0f * magnitude) + 2.0f);
    else
    {
        const float t = library_tanh_detail::expm1(-2.0f * magnitude);
        result = -t / (t + 2.0f);
    }
    return x < 0.0f ? -result : result;
}

#endif

} // namespace ostrel
