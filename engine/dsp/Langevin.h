#pragma once

#include "dsp/FastMath.h"

#include <cmath>

namespace ostrel
{

// Langevin function L(z) = coth(z) - 1/z, within about two units in the last place for |z| < 1 and
// eight above (the tanh's own error, magnified at most fourfold by the subtraction).
//
// Written as 1/tanh(z) - 1/z it cancels for small z: both terms are near 1/z while the result is near
// z/3, so the result loses about log2(3/z^2) bits (a million units in the last place at z = 0.001).
// Below |z| = 1 its odd series is used instead: z/3 - z^3/45 + 2z^5/945 - ..., to z^15, the first
// omitted term below 1e-8 of the result there. From |z| = 1 up the closed form loses at most two bits.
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
    return 1.0f / fastTanh(z) - 1.0f / z;
}

} // namespace ostrel
