#include "DspTestSupport.h"

#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace
{

using namespace ostrel;

// Largest error of `fast` against `reference` (evaluated in double) over a logarithmic and a
// linear sweep of [lower, upper]: relative to the reference value, or absolute when `absolute`.
double largestError(const std::function<float(float)>& fast, const std::function<double(double)>& reference,
                    float lower, float upper, bool absolute)
{
    double worst = 0.0;
    constexpr int kSteps = 400000;
    for (int i = 0; i <= kSteps; ++i)
    {
        const double t = static_cast<double>(i) / kSteps;
        for (const double v :
             {lower + (upper - lower) * t, lower > 0.0f ? lower * std::pow(upper / lower, t) : 0.0})
        {
            const auto x = static_cast<float>(v);
            if (x < lower || x > upper)
                continue;
            const double expected = reference(x);
            const double error = std::fabs(fast(x) - expected);
            worst = std::max(worst, absolute ? error : error / std::max(std::fabs(expected), 1e-300));
        }
    }
    return worst;
}

TEST(FastMath, StaysWithinItsStatedErrorOfTheLibrary)
{
    struct Case
    {
        const char* name;
        std::function<float(float)> fast;
        std::function<double(double)> reference;
        float lower;
        float upper;
        bool absolute;
        double bound;
    };
    const Case cases[] = {
        {"exp", fastExp, [](double x) { return std::exp(x); }, -87.0f, 88.0f, false, 2e-7},
        {"expm1 near 0", fastExpm1, [](double x) { return std::expm1(x); }, -1e-3f, 1e-3f, false, 2e-7},
        {"expm1", fastExpm1, [](double x) { return std::expm1(x); }, -87.0f, 88.0f, false, 2e-7},
        {"tanh near 0", fastTanh, [](double x) { return std::tanh(x); }, -0.01f, 0.01f, false, 3e-7},
        {"tanh", fastTanh, [](double x) { return std::tanh(x); }, -20.0f, 20.0f, false, 3e-7},
        {"log10", fastLog10, [](double x) { return std::log10(x); }, 1e-12f, 1e4f, true, 2e-6},
        {"pow10", fastPow10, [](double x) { return std::pow(10.0, x); }, -6.0f, 6.0f, false, 1e-6},
        {"sin", fastSin, [](double x) { return std::sin(x); }, -25.1327f, 25.1327f, true, 2e-7},
        {"tan near 0", fastTan, [](double x) { return std::tan(x); }, 1e-6f, 0.01f, false, 1.2e-7},
        {"tan", fastTan, [](double x) { return std::tan(x); }, 0.0f, 1.4138f, false, 1.2e-7},
        {"asin", fastAsin, [](double x) { return std::asin(x); }, -1.0f, 1.0f, false, 3e-7},
        {"asin near 1/2", fastAsin, [](double x) { return std::asin(x); }, 0.49f, 0.53f, false, 3e-7},
        {"asin near 1", fastAsin, [](double x) { return std::asin(x); }, 0.9999f, 1.0f, false, 3e-7},
    };
    for (const Case& c : cases)
    {
        const double error = largestError(c.fast, c.reference, c.lower, c.upper, c.absolute);
        std::printf("[ measured ] largest %s error of %s: %.3g\n", c.absolute ? "absolute" : "relative",
                    c.name, error);
        EXPECT_LE(error, c.bound) << c.name;
    }
}

TEST(FastMath, LimitsAndNonFiniteInputs)
{
    EXPECT_EQ(fastExp(-200.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(fastExp(200.0f)));
    EXPECT_EQ(fastTanh(INFINITY), 1.0f);
    EXPECT_EQ(fastTanh(-INFINITY), -1.0f);
    EXPECT_EQ(fastTanh(0.0f), 0.0f);
    EXPECT_TRUE(std::isnan(fastTanh(std::nanf(""))));
    EXPECT_TRUE(std::isnan(fastExp(std::nanf(""))));
    EXPECT_EQ(fastExpm1(0.0f), 0.0f);
    EXPECT_EQ(fastTanh(-3.0f), -fastTanh(3.0f));
    EXPECT_EQ(fastAsin(1.0f), std::asin(1.0f));
    EXPECT_EQ(fastAsin(-1.0f), std::asin(-1.0f));
    EXPECT_TRUE(std::signbit(fastAsin(-0.0f)));
    EXPECT_TRUE(std::isnan(fastAsin(1.5f)));
    EXPECT_TRUE(std::isnan(fastAsin(std::nanf(""))));
}

// The oscillator's fundamental feeds asin, which magnifies a sine's last bit near the peaks a
// thousandfold: there it must be exactly the correctly rounded sine. Checked at every float within
// 0.02 of both peaks and at a stride of all other phases (every float of 0..2 pi was checked once
// by hand), against the long-double sine rounded to float.
TEST(FastMath, OscillatorSineIsCorrectlyRounded)
{
    std::size_t checked = 0;
    const auto check = [&checked](float x)
    {
        ++checked;
        const auto expected = static_cast<float>(std::sin(static_cast<long double>(x)));
        ASSERT_EQ(fastSinRounded(x), expected) << "sin of " << x;
    };
    constexpr float kTwoPi = 6.28318548f;
    for (const double peak : {1.5707963267948966, 4.71238898038469})
        for (float x = static_cast<float>(peak - 0.02); x < static_cast<float>(peak + 0.02);
             x = std::nextafter(x, 10.0f))
            check(x);
    for (float x = 0.0f; x < kTwoPi; x = std::nextafter(x + x * 2e-5f, 10.0f))
        check(x);
    std::printf("[ measured ] phases checked: %zu\n", checked);
}

// The saturator's ln cosh scales by 2^k built from k's bits (no conversion, so that it vectorises);
// every exponent a double has must come out exact.
TEST(FastMath, PowerOfTwoInDoubleIsExactOverTheExponentRange)
{
    for (int k = -1022; k <= 1023; ++k)
        ASSERT_EQ(fast_math_detail::powerOfTwo(static_cast<double>(k)), std::ldexp(1.0, k)) << "k = " << k;
}

// The saturator divides differences of ln cosh by input steps down to 1e-5, so its error must be
// tiny and smooth: checked against the library in double, and as a difference quotient.
TEST(FastMath, LogCoshInDoubleIsAccurateAndSmooth)
{
    const auto reference = [](double z)
    { return std::fabs(z) + std::log1p(std::exp(-2.0 * std::fabs(z))) - 0.69314718055994531; };
    double worst = 0.0;
    double worstQuotient = 0.0;
    for (int i = 0; i <= 200000; ++i)
    {
        const double z = -40.0 + 80.0 * i / 200000.0;
        worst = std::max(worst, std::fabs(fastLogCosh(z) - reference(z)));
        const double step = 1e-5;
        const double quotient = (fastLogCosh(z + step) - fastLogCosh(z)) / step;
        // The exact quotient is tanh at the midpoint up to step^2 / 12.
        worstQuotient = std::max(worstQuotient, std::fabs(quotient - std::tanh(z + step / 2)));
    }
    std::printf("[ measured ] largest absolute error of ln cosh (double): %.3g\n", worst);
    std::printf("[ measured ] largest error of its difference quotient at step 1e-5: %.3g\n", worstQuotient);
    EXPECT_LE(worst, 1e-14);
    EXPECT_LE(worstQuotient, 1e-9);
}

} // namespace
