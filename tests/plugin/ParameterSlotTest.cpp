/*
 * Checks ParameterValue and ParameterSlot. A ParameterValue packs into 64 bits with the float's
 * raw bits low and a 32-bit generation high. ParameterSlot stores and loads these 64 bits whole. A
 * reader on another thread therefore always gets a value together with the generation it was
 * stored with. The file also checks how the generation counter wraps.
 */
#include "plugin/ParameterSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <thread>

namespace
{

using gravlox::ParameterSlot;
using gravlox::ParameterValue;

TEST(ParameterSlot, PacksValueLowAndGenerationHigh)
{
    const ParameterValue v{0.6f, 0xABCD1234u};
    EXPECT_EQ(v.bits(), (std::uint64_t{0xABCD1234u} << 32) | std::bit_cast<std::uint32_t>(0.6f));

    ParameterSlot slot;
    // A fresh slot reads as all zero bits.
    EXPECT_EQ(slot.loadBits(), 0u);
    slot.store(v);
    const auto back = slot.load();
    EXPECT_EQ(back.value, 0.6f);
    EXPECT_EQ(back.generation, 0xABCD1234u);
    EXPECT_EQ(slot.loadBits(), v.bits());
}

TEST(ParameterSlot, KeepsTheExactBitsOfTheValue)
{
    // Negative zero and a tiny value below the normal float range must come back with identical
    // bits, not just equal as floats.
    for (const float value : {-0.0f, 0.0f, 1.0f, 1.0e-38f})
    {
        ParameterSlot slot;
        slot.store({value, 3});
        EXPECT_EQ(std::bit_cast<std::uint32_t>(slot.load().value), std::bit_cast<std::uint32_t>(value));
    }
}

TEST(ParameterSlot, AReaderNeverSeesAValueWithAnotherValuesGeneration)
{
    ParameterSlot slot;
    slot.store({0.0f, 0});
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            // Each store pairs value i with generation i, so any load where the two differ would
            // be halves of two different stores.
            for (std::uint32_t i = 1; i <= 200000; ++i)
                slot.store({static_cast<float>(i), i});
            done = true;
        });
    std::uint64_t mismatches = 0;
    while (!done)
    {
        const auto v = slot.load();
        if (static_cast<std::uint32_t>(v.value) != v.generation)
            ++mismatches;
    }
    writer.join();
    EXPECT_EQ(mismatches, 0u);
}

TEST(Generation, SkipsZeroWhenItWraps)
{
    EXPECT_EQ(gravlox::nextGeneration(1), 2u);
    EXPECT_EQ(gravlox::nextGeneration(0xFFFFFFFEu), 0xFFFFFFFFu);
    // On wrapping, the counter goes from 0xFFFFFFFF to 1, never 0.
    EXPECT_EQ(gravlox::nextGeneration(0xFFFFFFFFu), 1u);
}

} // namespace
