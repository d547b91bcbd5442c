#pragma once

#include "synth/Event.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace gravlox
{

// Notes from the editor to the audio thread: one producer (message thread), one
// consumer (audio thread), 65 slots of which at most 64 are in use.
class AuditionQueue
{
  public:
    static constexpr std::uint32_t kSlotCount = 65;

    AuditionQueue() noexcept;

    // Producer side. A full queue drops the event and raises the overflow flag.
    bool push(const ostrel::Event& event) noexcept;
    // Consumer side. False when the queue is empty.
    bool pop(ostrel::Event& event) noexcept;
    // Consumer side: the overflow flag since the last call, cleared.
    bool takeOverflow() noexcept { return overflowed.exchange(false, std::memory_order_acq_rel); }

  private:
    static constexpr std::uint32_t advance(std::uint32_t index) noexcept
    {
        return index + 1 == kSlotCount ? 0 : index + 1;
    }

    std::array<ostrel::Event, kSlotCount> slots;
    alignas(64) std::atomic<std::uint32_t> readIndex{0};
    alignas(64) std::atomic<std::uint32_t> writeIndex{0};
    alignas(64) std::atomic<bool> overflowed{false};
};

} // namespace gravlox
