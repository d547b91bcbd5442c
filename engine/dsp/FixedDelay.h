#pragma once

#include <array>
#include <cstdint>

namespace ostrel
{

// Delay of 0..64 whole samples in a 65-slot ring.
struct FixedDelay
{
    static constexpr std::uint32_t kCapacity = 65;
    static constexpr std::uint32_t kMaxDelay = kCapacity - 1;

    std::array<float, kCapacity> buffer{};
    std::uint32_t writeIndex = 0;   // 0..64
    std::uint32_t delaySamples = 0; // 0..64

    // delaySamples = min(delay, 64); clears the ring.
    void configure(unsigned delay) noexcept;

    // Clears the ring; keeps the length.
    void reset() noexcept;

    float process(float x) noexcept
    {
        if (delaySamples == 0)
            return x;
        const float out = buffer[(writeIndex + kCapacity - delaySamples) % kCapacity];
        buffer[writeIndex] = x;
        writeIndex = (writeIndex + 1) % kCapacity;
        return out;
    }
};

} // namespace ostrel
