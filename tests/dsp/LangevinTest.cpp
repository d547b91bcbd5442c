#include "dsp/Langevin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

// This file is also built against the exact-maths form (GRAVLOX_EXACT_MATH), as its own suite.
#if defined(GRAVLOX_EXACT_MATH)
#define LANGEVIN_SUITE ExactLangevin
#else
#define LANGEVIN_SUITE Langevin
#endif

namespace
{

using ostrel::langevin;

// coth(z) - 1/z in long double: by its series where the closed form would cancel (|z| < 0.05, the
// first omitted term 1e-23 of the result), else the closed form, which loses at most 11 of
// long double's 64 bits there.
long double referenceLangevin(long double z)
{
    if (std::fabs(z) < 0.05L)
    {
        const long double z2 = z * z;
        return z *
               (1.0L / 3 + z2 * (-1.0L / 45 + z2 * (2.0L / 945 + z2 * (-1.0L / 4725 + z2 * (2.0L / 93555)))));
    }
    return 1.0L / std::tanh(z) - 1.0L / z;
}

// The unit in the last place of `magnitude` rounded to float.
long double unitInLastPlace(long double magnitude)
{
    const auto rounded = static_cast<float>(magnitude);
    return std::nextafter(rounded, std::numeric_limits<float>::infinity()) - rounded;
}

// Error of langevin(z) in units of the last place of the correctly rounded result.
double errorInUnits(float z)
{
    const long double reference = referenceLangevin(z);
    return static_cast<double>(std::fabs(static_cast<long double>(langevin(z)) - reference) /
                               unitInLastPlace(std::fabs(reference)));
}

// Allowed error: the series below |z| = 1, the closed form from there. The exact build's closed form
// carries the library tanh's error, magnified up to fourfold by the subtraction of 1/z; the fast
// build's adds e^(2|z|)'s error to 1 - 1/|z| instead (measured over every float: 1.95 and 3.75
// units fast, 1.81 and 5.9 exact).
double allowedUnits(float z)
{
#if defined(GRAVLOX_EXACT_MATH)
    return std::fabs(z) < 1.0f ? 3.0 : 8.0;
#else
    return std::fabs(z) < 1.0f ? 3.0 : 4.5;
#endif
}

// The largest error of a sweep, kept apart for the series (|z| < 1) and the closed form.
struct WorstErrors
{
    double series = 0.0;
    double closed = 0.0;
    float seriesAt = 0.0f;
    float closedAt = 0.0f;

    void note(float magnitude, float z, double error)
    {
        double& worst = magnitude < 1.0f ? series : closed;
        float& worstAt = magnitude < 1.0f ? seriesAt : closedAt;
        if (error > worst)
        {
            worst = error;
            worstAt = z;
        }
    }

    void expectWithinBounds() const
    {
        EXPECT_LE(series, allowedUnits(0.5f)) << "at z = " << seriesAt;
        EXPECT_LE(closed, allowedUnits(2.0f)) << "at z = " << closedAt;
    }
};

TEST(LANGEVIN_SUITE, IsExactAtZeroAndOdd)
{
    EXPECT_EQ(langevin(0.0f), 0.0f);
    for (const float z : {1e-30f, 0.01f, 0.7f, 1.0f, 3.0f, 40.0f})
        EXPECT_EQ(langevin(-z), -langevin(z)) << z;
}

TEST(LANGEVIN_SUITE, MatchesLongDoubleAtTheEdgesOfEachForm)
{
    const float cases[] = {
        std::numeric_limits<float>::denorm_min(),
        1e-40f, // subnormal result
        std::numeric_limits<float>::min(),
        1e-30f,
        1e-6f,
        1e-3f,
        0.01f,
        0.3f,
        std::nextafter(1.0f, 0.0f), // last z of the series
        1.0f,                       // first z of the closed form
        1.5f,
        9.1f, // tanh reaches 1 in float about here
        9.5f, // the fast form's last z with the exponential term
        std::nextafter(9.5f, 10.0f),
        100.0f,
        1e30f,
    };
    for (const float z : cases)
    {
        EXPECT_LE(errorInUnits(z), allowedUnits(z)) << "z = " << z << ": " << langevin(z);
        EXPECT_LE(errorInUnits(-z), allowedUnits(z)) << "z = " << -z << ": " << langevin(-z);
    }
}

TEST(LANGEVIN_SUITE, MatchesLongDoubleOverTheWorkingRange)
{
    // Every 16th float from 1e-6 to 60: the series' whole range and the closed form's up to where
    // tanh is 1 and beyond.
    WorstErrors worst;
    for (float z = 1e-6f; z < 60.0f;)
    {
        worst.note(z, z, errorInUnits(z));
        for (int step = 0; step < 16; ++step)
            z = std::nextafter(z, 60.0f);
    }
    worst.expectWithinBounds();
}

// langevinDistance(z, m) stands for L(z) - m: within the Langevin function's own bounds, in units of
// the last place of the largest of L(z), m and the difference, over both forms and magnetizations
// across the tape's range, the anhysteretic value itself included (full cancellation).
TEST(LANGEVIN_SUITE, DistanceMatchesLongDouble)
{
    WorstErrors worst;
    for (float magnitude = 1e-6f; magnitude < 60.0f;)
    {
        for (const float z : {magnitude, -magnitude})
        {
            const long double reference = referenceLangevin(z);
            for (const float m : {-1.25f, -0.4f, 0.0f, 0.3f, 1.25f, static_cast<float>(reference)})
            {
                const ostrel::LangevinDistance distance = ostrel::langevinDistance(z, m);
                ASSERT_GT(distance.denominator, 0.0f) << "z = " << z << ", m = " << m;
                const long double exact = reference - m;
                const long double value = static_cast<long double>(distance.numerator) / distance.denominator;
                const long double largest =
                    std::max({std::fabs(reference), std::fabs(static_cast<long double>(m)), std::fabs(exact)});
                worst.note(magnitude, z,
                           static_cast<double>(std::fabs(value - exact) / unitInLastPlace(largest)));
            }
        }
        for (int step = 0; step < 256; ++step)
            magnitude = std::nextafter(magnitude, 60.0f);
    }
    worst.expectWithinBounds();
    std::printf("[ measured ] worst %.2f units below |z| = 1 (at %g), %.2f from 1 (at %g)\n", worst.series,
                static_cast<double>(worst.seriesAt), worst.closed, static_cast<double>(worst.closedAt));
}

} // namespace
