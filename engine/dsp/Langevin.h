#pragma once

#include "dsp/FastMath.h"

#include <cmath>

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

#else

inline float langevin(float z) noexcept
{
    using namespace fast_math_detail;
    if (std::fabs(z) < 1.0f)
    {
        // z/3 + z^3 R(z^2): the leading term rounded once, the rest (at most 1/15 of the result)
        // by Estrin's scheme.
        const float z2 = z * z;
        const float z4 = z2 * z2;
        const float z8 = z4 * z4;
        const float r01 = -1.0f / 45.0f + (2.0f / 945.0f) * z2;
        const float r23 = -1.0f / 4725.0f + (2.0f / 93555.0f) * z2;
        const float r45 = -1382.0f / 638512875.0f + (4.0f / 18243225.0f) * z2;
        const float r6 = -3617.0f / 162820783125.0f;
        const float r = (r01 + r23 * z4) + (r45 + r6 * z4) * z8;
        return z * (1.0f / 3.0f) + (z * z2) * r;
    }
    // 1 - 1/a + 2 / (e^(2a) - 1), a = |z|, sign restored. Beyond a = 9.5 the last term (below 1.2e-8)
    // is less than half a unit in the last place of the result and left out.
    const float a = std::fabs(z);
    const float oneMinusReciprocal = 1.0f - 1.0f / a;
    if (a > 9.5f)
        return std::copysign(oneMinusReciprocal, z);
    // e^(2a) = 2^y, y = k + f with k an integer and |f| <= 1/2. The integer k is read from the
    // rounding sum's bits, so no conversion is needed (and NaN passes through as NaN).
    constexpr float kShift = 12582912.0f; // 1.5 * 2^23
    const float y = a * 2.88539008f;      // 2 / ln 2
    const float shifted = y + kShift;
    const float f = y - (shifted - kShift);
    const std::uint32_t k = floatToBits(shifted) - floatToBits(kShift);
    const float scale = bitsToFloat((k + 127u) << 23);
    // 2^f = e^(f ln 2): Taylor series to f^7 (truncation below 6e-9 relative), by Estrin's scheme.
    const float f2 = f * f;
    const float f4 = f2 * f2;
    const float p01 = 1.0f + 0.693147182f * f;
    const float p23 = 0.240226507f + 0.0555041087f * f;
    const float p45 = 0.00961812911f + 0.00133335581f * f;
    const float p67 = 1.54035304e-4f + 1.52527338e-5f * f;
    const float power = ((p01 + p23 * f2) + (p45 + p67 * f2) * f4) * scale;
    return std::copysign(oneMinusReciprocal + 2.0f / (power - 1.0f), z);
}

#endif

} // namespace ostrel
