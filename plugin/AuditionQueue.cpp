/*
 * A lock-free ring of events for one producer and one consumer. push stores the event in its slot
 * before it publishes the write index with release. pop reads its slot before it publishes the
 * read index. Each side stores only its own index and reads the other side's index with acquire.
 */
#include "plugin/AuditionQueue.h"

namespace gravlox
{

AuditionQueue::AuditionQueue() noexcept
{
    for (auto& slot : slots)
        slot = ostrel::Event{ostrel::EventKind::NoteOn, 0, 0, 36, 0, 0.0f, 0.0f, -1};
}

bool AuditionQueue::push(const ostrel::Event& event) noexcept
{
    const std::uint32_t write = writeIndex.load(std::memory_order_relaxed);
    const std::uint32_t next = advance(write);
    // The queue is full when the next write index would meet the read index. One slot always stays
    // empty so that equal indices mean an empty queue, which leaves 64 usable slots out of 65.
    if (next == readIndex.load(std::memory_order_acquire))
    {
        overflowed.store(true, std::memory_order_release);
        return false;
    }
    slots[write] = event;
    writeIndex.store(next, std::memory_order_release);
    return true;
}

bool AuditionQueue::pop(ostrel::Event& event) noexcept
{
    const std::uint32_t read = readIndex.load(std::memory_order_relaxed);
    if (read == writeIndex.load(std::memory_order_acquire))
        return false;
    event = slots[read];
    readIndex.store(advance(read), std::memory_order_release);
    return true;
}

} // namespace gravlox
