/*
 * Checks a fixed-size event queue. Up to 64 events are accepted and come back out first in, first
 * out. A push into a full queue is refused and raises an overflow flag that takeOverflow reports
 * once and then clears. Repeated push and pop cycles reuse the same slots.
 */
#include "plugin/AuditionQueue.h"

#include <gtest/gtest.h>

namespace
{

// Builds a note-on event at half value; the note number is the marker the tests check to prove
// order.
ostrel::Event note(std::int16_t number)
{
    ostrel::Event e;
    e.kind = ostrel::EventKind::NoteOn;
    e.note = number;
    e.value = 0.5f;
    return e;
}

TEST(AuditionQueue, HoldsSixtyFourEventsInOrder)
{
    gravlox::AuditionQueue queue;
    for (std::int16_t i = 0; i < 64; ++i)
        ASSERT_TRUE(queue.push(note(i))) << i;
    EXPECT_FALSE(queue.takeOverflow());

    EXPECT_FALSE(queue.push(note(99)));
    EXPECT_TRUE(queue.takeOverflow());
    EXPECT_FALSE(queue.takeOverflow()); // taken over once

    ostrel::Event e;
    for (std::int16_t i = 0; i < 64; ++i)
    {
        ASSERT_TRUE(queue.pop(e));
        EXPECT_EQ(e.note, i);
    }
    EXPECT_FALSE(queue.pop(e));
}

TEST(AuditionQueue, WrapsAroundItsSlots)
{
    gravlox::AuditionQueue queue;
    ostrel::Event e;
    // 1000 pushes in all, far more than the 64 slots, so the read and write positions wrap around
    // many times.
    for (std::int16_t i = 0; i < 500; ++i)
    {
        ASSERT_TRUE(queue.push(note(i)));
        ASSERT_TRUE(queue.push(note(static_cast<std::int16_t>(i + 1000))));
        ASSERT_TRUE(queue.pop(e));
        EXPECT_EQ(e.note, i);
        ASSERT_TRUE(queue.pop(e));
        EXPECT_EQ(e.note, i + 1000);
    }
    EXPECT_FALSE(queue.pop(e));
    EXPECT_FALSE(queue.takeOverflow());
}

} // namespace
