#include "dsp/LibraryTanh.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

using ostrel::libraryTanh;

// Bit for bit, or both NaN.
bool givesLibraryBits(float x)
{
    const float expected = std::tanh(x);
    const float actual = libraryTanh(x);
    if (std::isnan(expected))
        return std::isnan(actual);
    return std::bit_cast<std::uint32_t>(actual) == std::bit_cast<std::uint32_t>(expected);
}

// A dense stride through the tape's working range |x| < 12, which passes every branch (the argument
// reductions by one and by k ln 2, the short and the long exponent rebuild), a sparse one through all
// other floats, and the edges.
TEST(LibraryTanh, GivesTheLibrarysBitsForEveryFloatItIsUsedFor)
{
    std::uint64_t mismatches = 0;
    float first = 0.0f;
    const auto check = [&](float x) {
        if (!givesLibraryBits(x) && mismatches++ == 0)
            first = x;
    };
    constexpr std::uint32_t kTwelve = 0x41400000u;
    for (std::uint32_t bits = 0; bits < kTwelve; bits += 61)
    {
        check(std::bit_cast<float>(bits));
        check(-std::bit_cast<float>(bits));
    }
    for (std::uint64_t bits = kTwelve; bits <= 0xffffffffu; bits += 4099)
        check(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    for (const float x : {0.0f, -0.0f, 1e-30f, -1e-30f, 0.34657359f, 0.5f, 1.0f, 9.0109129f, 22.0f, 1e30f,
                          std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        check(x);
    EXPECT_EQ(mismatches, 0u) << "first at x = " << first << " (bits " << std::hex << std::bit_cast<std::uint32_t>(first)
                              << "): " << libraryTanh(first) << " instead of " << std::tanh(first);
}

} // namespace
