#pragma once

// Branch-free replacements for the maths-library functions the oversampled stages and the voices
// call for every sample. Each is a range reduction (by a power of two, by pi for the sines, by a
// square root for asin near +-1) plus a short polynomial, written so that the compiler can vectorise
// a loop of them; the maximum errors stated are the ones the tests measure against the library over
// the stated ranges. Building with GRAVLOX_EXACT_MATH defined turns every function back into the
// library call it replaces, to compare renders against exact arithmetic.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ostrel
{

namespace fast_math_detail
{

inline float bitsToFloat(std::uint32_t bits) noexcept
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline std::uint32_t floatToBits(float f) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline double bitsToDouble(std::uint64_t bits) noexcept
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline std::uint64_t doubleToBits(double d) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// x rounded to the nearest integer (halves to even), for |x| < 2^22, without a conversion.
inline float roundToInteger(float x) noexcept
{
    constexpr float kShift = 12582912.0f; // 1.5 * 2^23
    return (x + kShift) - kShift;
}

inline double roundToInteger(double x) noexcept
{
    constexpr double kShift = 6755399441055744.0; // 1.5 * 2^52
    return (x + kShift) - kShift;
}

// 2^k for an integer-valued k in -126..127.
inline float powerOfTwo(float k) noexcept
{
    return bitsToFloat(static_cast<std::uint32_t>(static_cast<std::int32_t>(k) + 127) << 23);
}

// 2^k for an integer-valued k in -1022..1023. Built without a conversion to an integer, which
// neither SSE2 nor AVX2 has for vectors of doubles (a loop of it would not vectorise): adding
// 1.5 * 2^52 to k + 1023 leaves that integer in the low bits of the sum's mantissa.
inline double powerOfTwo(double k) noexcept
{
    return bitsToDouble(doubleToBits((k + 1023.0) + 6755399441055744.0) << 52);
}

inline float clampFloat(float x, float lower, float upper) noexcept
{
    return x < lower ? lower : (x > upper ? upper : x);
}

// e^r - 1 for |r| <= ln 2 / 2: Taylor series to r^8 (truncation below 2e-10 relative).
inline float expm1Reduced(float r) noexcept
{
    const float p = 1.0f / 40320.0f;
    float q = p * r + 1.0f / 5040.0f;
    q = q * r + 1.0f / 720.0f;
    q = q * r + 1.0f / 120.0f;
    q = q * r + 1.0f / 24.0f;
    q = q * r + 1.0f / 6.0f;
    q = q * r + 0.5f;
    return (q * r) * r + r;
}

// x = k ln 2 + r with |r| <= ln 2 / 2, for |x| below about 87 (the argument is clamped first).
struct ReducedArgument
{
    float k;
    float r;
};

inline ReducedArgument reduce(float x) noexcept
{
    const float k = roundToInteger(x * 1.44269504f);
    // ln 2 in two parts; k times the first (a short binary fraction) is exact.
    const float r = (x - k * 0.693359375f) + k * 2.12194440e-4f;
    return {k, r};
}

} // namespace fast_math_detail

#if defined(GRAVLOX_EXACT_MATH)

inline float fastExp(float x) noexcept { return std::exp(x); }
inline float fastExpm1(float x) noexcept { return std::expm1(x); }
inline float fastTanh(float x) noexcept { return std::tanh(x); }
inline float fastLog10(float x) noexcept { return std::log10(x); }
inline float fastPow10(float x) noexcept { return std::pow(10.0f, x); }
inline float fastSin(float x) noexcept { return std::sin(x); }
inline float fastSinRounded(float x) noexcept { return std::sin(x); }
inline float fastTan(float x) noexcept { return std::tan(x); }
inline float fastAsin(float x) noexcept { return std::asin(x); }
inline double fastLogCosh(double z) noexcept
{
    const double magnitude = std::fabs(z);
    return magnitude + std::log1p(std::exp(-2.0 * magnitude)) - 0.69314718055994531;
}

#else

// e^x; relative error at most 2e-7 for x in -87..88; 0 below that, e^88 above.
inline float fastExp(float x) noexcept
{
    using namespace fast_math_detail;
    const float clamped = clampFloat(x, -87.0f, 88.0f);
    const ReducedArgument a = reduce(clamped);
    const float y = (expm1Reduced(a.r) + 1.0f) * powerOfTwo(a.k);
    return x < -87.0f ? 0.0f : y;
}

// e^x - 1 without cancellation near 0; relative error at most 2e-7 for x in -87..88.
inline float fastExpm1(float x) noexcept
{
    using namespace fast_math_detail;
    const ReducedArgument a = reduce(clampFloat(x, -87.0f, 88.0f));
    const float scale = powerOfTwo(a.k);
    // 2^k (e^r - 1) + (2^k - 1): with k = 0 this is e^r - 1 itself.
    return scale * expm1Reduced(a.r) + (scale - 1.0f);
}

// tanh(x) = e / (e + 2) with e = e^(2|x|) - 1, sign restored; relative error at most 3e-7 for
// all x (|x| is limited to 9.1, where tanh rounds to 1). NaN stays NaN.
inline float fastTanh(float x) noexcept
{
    const float magnitude = fast_math_detail::clampFloat(std::fabs(x), 0.0f, 9.1f);
    const float e = fastExpm1(2.0f * magnitude);
    return std::copysign(e / (e + 2.0f), x);
}

// log10(x) for positive normal x; absolute error at most 2e-6 for x in 1e-12..1e4 (within two units
// of the result's last place).
inline float fastLog10(float x) noexcept
{
    using namespace fast_math_detail;
    // x = m 2^e with m in [sqrt(1/2), sqrt(2)).
    const std::uint32_t bits = floatToBits(x);
    const std::uint32_t shifted = bits - 0x3f3504f3u; // sqrt(1/2)
    const auto exponent = static_cast<float>(static_cast<std::int32_t>(shifted) >> 23);
    const float m = bitsToFloat((shifted & 0x007fffffu) + 0x3f3504f3u);
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.1716: series to s^9 (truncation below 7e-10).
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    float q = s2 * (1.0f / 9.0f) + 1.0f / 7.0f;
    q = q * s2 + 1.0f / 5.0f;
    q = q * s2 + 1.0f / 3.0f;
    const float lnM = (2.0f * s) * (q * s2) + 2.0f * s;
    return exponent * 0.301029995f + lnM * 0.434294482f;
}

// ln(cosh(z)) in double, for the saturator's antiderivative: |z| + ln(1 + e^(-2|z|)) - ln 2.
// Its error is a smooth function of z below 1e-15 relative (truncated series, no table), so a
// difference quotient of two nearby values stays accurate.
inline double fastLogCosh(double z) noexcept
{
    using namespace fast_math_detail;
    const double magnitude = std::fabs(z);
    // w = e^(-2|z|) in (0, 1]: -2|z| = k ln 2 + r, |r| <= ln 2 / 2, Taylor series of e^r to r^13.
    const double x = magnitude < 700.0 ? -2.0 * magnitude : -1400.0;
    const double k = roundToInteger(x * 1.4426950408889634);
    const double r = (x - k * 0.6931471803691238) - k * 1.9082149292705877e-10;
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const double w = k > -1022.0 ? p * powerOfTwo(k) : 0.0;
    // ln(1 + w) = 2 atanh(s), s = w / (2 + w) in [0, 1/3]: series to s^27 (truncation below 2e-14
    // absolute at s = 1/3, smooth in s).
    const double s = w / (2.0 + w);
    const double s2 = s * s;
    double q = 1.0 / 27.0;
    for (int n = 25; n >= 3; n -= 2)
        q = q * s2 + 1.0 / n;
    const double log1pW = 2.0 * s + (2.0 * s) * (q * s2);
    return magnitude + log1pW - 0.69314718055994531;
}

// 10^x as e^(x ln 10); relative error at most 1e-6 for x in -6..6.
inline float fastPow10(float x) noexcept
{
    return fastExp(x * 2.30258509f);
}

// sin(x); absolute error at most 2e-7 for x in -8 pi..8 pi (the oscillator's harmonics of a phase
// in 0..2 pi). x = k pi + r with |r| <= pi / 2 (pi in three parts, so k pi is nearly exact), Taylor
// series of sin r to r^11, sign flipped for odd k.
inline float fastSin(float x) noexcept
{
    using namespace fast_math_detail;
    const float k = roundToInteger(x * 0.318309886f);
    const float r = ((x - k * 3.140625f) - k * 9.67502593994140625e-4f) - k * 1.509957990978376432e-7f;
    const float r2 = r * r;
    float p = r2 * (-1.0f / 39916800.0f) + 1.0f / 362880.0f;
    p = p * r2 - 1.0f / 5040.0f;
    p = p * r2 + 1.0f / 120.0f;
    p = p * r2 - 1.0f / 6.0f;
    const float sine = (r * r2) * p + r;
    const auto oddK = static_cast<std::uint32_t>(static_cast<std::int32_t>(k)) << 31;
    return bitsToFloat(floatToBits(sine) ^ oddK);
}

// asin(x) for x in -1..1 (NaN outside); error at most 2.4 units in the last place (the largest over
// every float, 2.33, near |x| = 0.51), relative error at most 3e-7. Up to |x| = 1/2 the odd Taylor series to
// x^21 (truncation below 3e-9 relative); above, asin a = pi/2 - 2 asin(s) with s = sqrt((1 - a) / 2)
// in 0..1/2, where 1 - a is exact and the root correctly rounded, so that nothing is lost towards
// +-1, where asin is steep. pi/2 in two parts.
inline float fastAsin(float x) noexcept
{
    const float a = std::fabs(x);
    const bool high = a > 0.5f;
    const float z = high ? (1.0f - a) * 0.5f : a * a;
    const float s = high ? std::sqrt(z) : a;
    float p = z * 0.00839033581f + 0.00976160953f;
    p = p * z + 0.0115518009f;
    p = p * z + 0.0139648438f;
    p = p * z + 0.0173527644f;
    p = p * z + 0.0223721591f;
    p = p * z + 0.0303819444f;
    p = p * z + 0.0446428571f;
    p = p * z + 0.075f;
    p = p * z + 1.0f / 6.0f;
    const float asinS = (s * z) * p + s;
    const float magnitude = high ? 1.57079637f - (2.0f * asinS + 4.37113883e-8f) : asinS;
    return std::copysign(magnitude, x);
}

// sin(x) for x in 0..2 pi (an oscillator's phase), correctly rounded: evaluated in double (x = k pi
// + r with |r| <= pi / 2, k in 0..2, pi in two parts; Taylor series of sin r to r^21, truncated
// below 2e-18) and rounded once, which gives the correctly rounded sine at every float of the range
// (all checked once by hand). The library's single-precision sine is one unit in the last place
// away from it at about one float in a thousand there, and at none where |sin x| > 0.9999, where
// asin of the sine is steep.
inline float fastSinRounded(float x) noexcept
{
    using namespace fast_math_detail;
    const double w = x;
    const double k = roundToInteger(w * 0.31830988618379067);
    const double r = (w - k * 3.141592653589793) - k * 1.2246467991473532e-16;
    const double r2 = r * r;
    double p = r2 * (1.0 / 51090942171709440000.0) - 1.0 / 121645100408832000.0;
    p = p * r2 + 1.0 / 355687428096000.0;
    p = p * r2 - 1.0 / 1307674368000.0;
    p = p * r2 + 1.0 / 6227020800.0;
    p = p * r2 - 1.0 / 39916800.0;
    p = p * r2 + 1.0 / 362880.0;
    p = p * r2 - 1.0 / 5040.0;
    p = p * r2 + 1.0 / 120.0;
    p = p * r2 - 1.0 / 6.0;
    const double sine = (r * r2) * p + r;
    const bool oddK = k != 2.0 * roundToInteger(k * 0.5);
    return static_cast<float>(oddK ? -sine : sine);
}

// tan(x) for x in 0..1.4138 (pi 0.45, the filters' highest cut-off); relative error at most 1.2e-7
// (the result rounded from double; it differs from the library's by one unit in the last place in
// about one case in 130). Taylor series of sin to x^13 and of cos to x^14 in double, divided. A
// resonator tuned every sample passes its coefficient's error on to a tape's hysteresis, which
// magnifies it, hence the double precision.
inline float fastTan(float x) noexcept
{
    const double w = x;
    const double w2 = w * w;
    double s = w2 * (1.0 / 6227020800.0) - 1.0 / 39916800.0;
    s = s * w2 + 1.0 / 362880.0;
    s = s * w2 - 1.0 / 5040.0;
    s = s * w2 + 1.0 / 120.0;
    s = s * w2 - 1.0 / 6.0;
    const double sine = (w * w2) * s + w;
    double c = w2 * (1.0 / 20922789888000.0) - 1.0 / 87178291200.0;
    c = c * w2 + 1.0 / 479001600.0;
    c = c * w2 - 1.0 / 3628800.0;
    c = c * w2 + 1.0 / 40320.0;
    c = c * w2 - 1.0 / 720.0;
    c = c * w2 + 1.0 / 24.0;
    c = c * w2 - 0.5;
    const double cosine = w2 * c + 1.0;
    return static_cast<float>(sine / cosine);
}

#endif

} // namespace ostrel
