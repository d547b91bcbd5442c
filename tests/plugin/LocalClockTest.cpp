/*
 * Drives the local clock by hand, setting its running flag and tempo directly. Each snapshot
 * reports the position from before its block, then advances the sample count and, only while
 * running with a usable rate, the beat position.
 */
#include "plugin/LocalClock.h"

#include <gtest/gtest.h>

namespace
{

TEST(LocalClock, ReportsThePositionBeforeAdvancing)
{
    ostrel::LocalClock clock;
    clock.running = true;
    clock.bpm = 120.0;

    const auto first = clock.snapshot(24000, 48000.0);
    EXPECT_TRUE(first.playing);
    EXPECT_FALSE(first.looping);
    EXPECT_EQ(first.bpm, 120.0);
    EXPECT_EQ(first.ppqPosition, 0.0);
    EXPECT_EQ(first.timeInSamples, 0);
    EXPECT_EQ(first.loopStartPpq, 0.0);
    EXPECT_EQ(first.loopEndPpq, 0.0);

    const auto second = clock.snapshot(24000, 48000.0);
    // 24000 samples at 48000 Hz is 0.5 s, and 120 BPM is 2 beats a second, so the beat position
    // advances by exactly 1.
    EXPECT_DOUBLE_EQ(second.ppqPosition, 1.0); // half a second at 120 BPM
    EXPECT_EQ(second.timeInSamples, 24000);
}

TEST(LocalClock, StoppedOrWithoutARateOnlyCountsSamples)
{
    ostrel::LocalClock clock;
    // Not running, so the beat position stays put while the sample count still grows by the block
    // length.
    clock.snapshot(512, 48000.0);
    EXPECT_EQ(clock.positionBeats, 0.0);
    EXPECT_EQ(clock.positionSamples, 512u);
    EXPECT_FALSE(clock.snapshot(1, 48000.0).playing);

    clock.running = true;
    // A sample rate of 0 gives no seconds to convert, so beats stay at 0 even though the clock
    // runs; samples still add up to 512 + 1 + 512 = 1025.
    clock.snapshot(512, 0.0);
    EXPECT_EQ(clock.positionBeats, 0.0);
    EXPECT_EQ(clock.positionSamples, 1025u);
}

} // namespace
