/*
 * Tests of a single-writer, single-reader triple buffer: the writer fills writeSlot() and
 * publishes it, and the reader's take() moves the newest published value into readSlot(). Before
 * any publish, nothing is fresh and readSlot() reads 0, and the writer's slot never shares storage
 * with the reader's.
 */
#include "plugin/TripleBuffer.h"

#include <gtest/gtest.h>

namespace
{

TEST(TripleBuffer, TheReaderTakesOnlyTheNewestValueAndOnlyOnce)
{
    gravlox::TripleBuffer<int> buffer;
    EXPECT_FALSE(buffer.hasFresh());
    EXPECT_FALSE(buffer.take());
    EXPECT_EQ(buffer.readSlot(), 0);

    for (int value : {1, 2, 3})
    {
        buffer.writeSlot() = value;
        buffer.publish();
    }
    EXPECT_TRUE(buffer.hasFresh());
    EXPECT_TRUE(buffer.take());
    EXPECT_EQ(buffer.readSlot(), 3);
    // A second take with nothing newly published fails and leaves the held value as it was.
    EXPECT_FALSE(buffer.take());
    EXPECT_EQ(buffer.readSlot(), 3);
}

TEST(TripleBuffer, TheWriterNeverWritesIntoTheSlotTheReaderHolds)
{
    gravlox::TripleBuffer<int> buffer;
    for (int round = 1; round <= 20; ++round)
    {
        // The reader takes every third value; the writer keeps publishing in between.
        EXPECT_NE(&buffer.writeSlot(), &buffer.readSlot()) << round;
        buffer.writeSlot() = round;
        buffer.publish();
        if (round % 3 == 0)
        {
            ASSERT_TRUE(buffer.take());
            EXPECT_EQ(buffer.readSlot(), round);
        }
        EXPECT_NE(&buffer.writeSlot(), &buffer.readSlot()) << round;
    }
}

} // namespace
