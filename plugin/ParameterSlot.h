#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace gravlox
{

// One normalised parameter value and the patch generation it belongs to.
struct ParameterValue
{
    float value = 0.0f;
    std::uint32_t generation = 0;

    // The packed word: value bits in the low half, generation in the high half.
    constexpr std::uint64_t bits() const noexcept
    {
        return (static_cast<std::uint64_t>(generation) << 32) | std::bit_cast<std::uint32_t>(value);
    }

    static constexpr ParameterValue fromBits(std::uint64_t word) noexcept
    {
        return {std::bit_cast<float>(static_cast<std::uint32_t>(word)),
                static_cast<std::uint32_t>(word >> 32)};
    }
};

// A ParameterValue stored as one 64-bit atomic word, so a reader never sees a value
// paired with another value's generation.
class ParameterSlot
{
  public:
    void store(ParameterValue v) noexcept { word.store(v.bits(), std::memory_order_release); }
    ParameterValue load() const noexcept
    {
        return ParameterValue::fromBits(word.load(std::memory_order_acquire));
    }
    std::uint64_t loadBits() const noexcept { return word.load(std::memory_order_acquire); }

  private:
    std::atomic<std::uint64_t> word{0};
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// Generation counters never take the value 0: it marks a slot that was never written.
constexpr std::uint32_t nextGeneration(std::uint32_t generation) noexcept
{
    const std::uint32_t next = generation + 1;
    return next == 0 ? 1 : next;
}

} // namespace gravlox
