#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace gravlox
{

// Hands values of T from one writer thread to one reader thread (the audio thread) without a
// lock and without either side waiting: of three slots the writer owns one, the reader owns
// one, and the third is passed between them with one atomic exchange. The reader always gets
// the newest value published; values published in between are skipped. T is never allocated
// or copied by the buffer itself.
template <typename T> class TripleBuffer
{
  public:
    // Writer: the slot to fill; it stays the writer's until publish.
    T& writeSlot() noexcept { return slots[writing]; }
    // Writer: hands the filled slot to the reader. The slot that comes back is one the reader
    // has let go of.
    void publish() noexcept { writing = shared.exchange(writing | kFresh, std::memory_order_acq_rel) & kIndex; }

    // Reader: whether a value was published that the reader has not taken.
    bool hasFresh() const noexcept { return (shared.load(std::memory_order_acquire) & kFresh) != 0; }
    // Reader: takes the newest published value, if there is one the reader has not taken.
    bool take() noexcept
    {
        if (!hasFresh())
            return false;
        reading = shared.exchange(reading, std::memory_order_acq_rel) & kIndex;
        return true;
    }
    // Reader: the value taken last (a default-constructed T before the first).
    const T& readSlot() const noexcept { return slots[reading]; }

  private:
    static constexpr std::uint32_t kIndex = 3;
    static constexpr std::uint32_t kFresh = 4;

    std::array<T, 3> slots{};
    alignas(64) std::atomic<std::uint32_t> shared{1};
    std::uint32_t writing = 2; // writer only
    std::uint32_t reading = 0; // reader only
};

} // namespace gravlox
