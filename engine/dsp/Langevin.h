#pragma once

#include "dsp/FastMath.h"

#include <cmath>
#include <cstdint>

namespace ostrel
{

// Langevin function L(z) = coth(z) - 1/z.
//
// Written as 1/tanh(z) - 1/z it cancels for small z: both terms are near 1/z while the result is near
// z/3, so the result loses about log2(3/z^2) bits (a million units in the last place at z = 0.001).
// Below |z| = 1 its odd series is used instead: z/3 - z^3/45 + 2z^5/945 - ..., to z^15, the first
// omitted term below 1e-8 of the result there. From |z| = 1 up the closed form loses at most three bits.
//
// The tape's hysteresis runs this once per high-rate sample inside its recursion, so the fast build
// evaluates it with short dependency chains: the series by Estrin's scheme (three levels instead of
// eight Horner steps) and the closed form as 1 - 1/|z| + 2 / (e^(2|z|) - 1) with e^(2|z|) from a
// degree-7 polynomial of 2^f, |f| <= 1/2 (one division on the chain instead of three): within two
// units in the last place below |z| = 1 and four above, where the library tanh's closed form has six.
// The exact build keeps Horner's order and the library tanh, the reference the null test compares
// with (LangevinTest measures both builds).

// L(z) - m as a fraction with a positive denominator. A caller that divides by an affine function of
// the difference anyway (the tape's hysteresis step) can then fold the fraction's denominator into
// its own division instead of waiting for a second one. The exact build's denominator is always 1.
struct LangevinDistance
{
    float numerator;
    float denominator;
};

#if defined(GRAVLOX_EXACT_MATH)

inline float langevin(float z) noexcept
{
    if (std::fabs(z) < 1.0f)
    {
        const float z2 = z * z;
        float p = -3617.0f / 162820783125.0f;
        p = p * z2 + 4.0f / 18243225.0f;
        p = p * z2 - 1382.0f / 638512875.0f;
        p = p * z2 + 2.0f / 93555.0f;
        p = p * z2 - 1.0f / 4725.0f;
        p = p * z2 + 2.0f / 945.0f;
        p = p * z2 - 1.0f / 45.0f;
        p = p * z2 + 1.0f / 3.0f;
        return z * p;
    }
    return 1.0f / std::tanh(z) - 1.0f / z;
}

inline LangevinDistance langevinDistance(float z, float m) noexcept
{
    return {langevin(z) - m, 1.0f};
}

#else

namespace langevin_detail
{

// z/3 + z^3 R(z^2) for |z| < 1 as its two parts: the leading term, rounded once, and the rest (at
// most 1/15 of the result), by Estrin's scheme.
struct SeriesParts
{
    float leading;
    float rest;
};

inline SeriesParts series(float z) noexcept
{
    const float z2 = z * z;
    const float z4 = z2 * z2;
    const float z8 = z4 * z4;
    const float r01 = -1.0f / 45.0f + (2.0f / 945.0f) * z2;
    const float r23 = -1.0f / 4725.0f + (2.0f / 93555.0f) * z2;
    const float r45 = -1382.0f / 638512875.0f + (4.0f / 18243225.0f) * z2;
    const float r6 = -3617.0f / 162820783125.0f;
    const float r = (r01 + r23 * z4) + (r45 + r6 * z4) * z8;
    return {z * (1.0f / 3.0f), (z * z2) * r};
}

// e^(2a) = 2^k (low + high f^4) for 1 <= a <= 9.5 (NaN for NaN): e^(2a) = 2^y, y = k + f with k an
// integer and |f| <= 1/2, 2^f = e^(f ln 2) by its Taylor series to f^7 (truncation below 6e-9
// relative) in Estrin's scheme, its last step left to the caller so that a product with either half
// can start before the sum. The integer k is read from the rounding sum's bits, so no conversion is
// needed.
struct DoubleExponential
{
    float low; // to f^3
    float high;
    float f4;
    float powerOfTwo;        // 2^k
    float inversePowerOfTwo; // 2^-k
};

inline DoubleExponential doubleExponential(float a) noexcept
{
    using namespace fast_math_detail;
    constexpr float kShift = 12582912.0f; // 1.5 * 2^23
    const float y = a * 2.88539008f;      // 2 / ln 2
    const float shifted = y + kShift;
    const float f = y - (shifted - kShift);
    const std::uint32_t k = floatToBits(shifted) - floatToBits(kShift);
    const float f2 = f * f;
    const float p01 = 1.0f + 0.693147182f * f;
    const float p23 = 0.240226507f + 0.0555041087f * f;
    const float p45 = 0.00961812911f + 0.00133335581f * f;
    const float p67 = 1.54035304e-4f + 1.52527338e-5f * f;
    return {p01 + p23 * f2, p45 + p67 * f2, f2 * f2, bitsToFloat((127u + k) << 23),
            bitsToFloat((127u - k) << 23)};
}

// From |z| = 1 up: 1 - 1/a + 2 / (e^(2a) - 1), a = |z|, sign restored. Beyond a = 9.5 the last term
// (below 1.2e-8) is less than half a unit in the last place of the result and left out.
constexpr float kExponentialTermEnd = 9.5f;

} // namespace langevin_detail

inline float langevin(float z) noexcept
{
    using namespace langevin_detail;
    if (std::fabs(z) < 1.0f)
    {
        const SeriesParts parts = series(z);
        return parts.leading + parts.rest;
    }
    const float a = std::fabs(z);
    const float oneMinusReciprocal = 1.0f - 1.0f / a;
    if (a > kExponentialTermEnd)
        return std::copysign(oneMinusReciprocal, z);
    const DoubleExponential e = doubleExponential(a);
    const float exponential = (e.low + e.high * e.f4) * e.powerOfTwo;
    return std::copysign(oneMinusReciprocal + 2.0f / (exponential - 1.0f), z);
}

// With the exponential term, L(z) - m = (c (e^(2a) - 1) + 2 s) / (e^(2a) - 1), s the sign of z and
// c = s (1 - 1/a) - m. Numerator and denominator are both divided by 2^k (exactly), and the products
// with e^(2a) 2^-k = low + high f^4 are distributed over its two halves, so that the fraction waits for
// one multiplication and one addition after the polynomial's halves (instead of the polynomial's last
// addition and then the product):
// (c low + (2 s - c) 2^-k) + (c high) f^4 over (low - 2^-k) + high f^4. Elsewhere the denominator is 1.
// In either form m is subtracted before the last addition, one operation earlier than in L(z) - m.
inline LangevinDistance langevinDistance(float z, float m) noexcept
{
    using namespace langevin_detail;
    if (std::fabs(z) < 1.0f)
    {
        const SeriesParts parts = series(z);
        return {(parts.leading - m) + parts.rest, 1.0f};
    }
    const float a = std::fabs(z);
    const float c = std::copysign(1.0f - 1.0f / a, z) - m;
    if (a > kExponentialTermEnd)
        return {c, 1.0f};
    const DoubleExponential e = doubleExponential(a);
    return {(c * e.low + (std::copysign(2.0f, z) - c) * e.inversePowerOfTwo) + (c * e.high) * e.f4,
            (e.low - e.inversePowerOfTwo) + e.high * e.f4};
}

#endif

} // namespace ostrel
