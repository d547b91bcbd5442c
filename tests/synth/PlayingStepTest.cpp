#include "synth/Sequencer.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using namespace ostrel;

namespace
{

PatternState pattern(std::uint8_t length, std::uint8_t rateIndex, float swing)
{
    PatternState p;
    p.enabled = true;
    p.length = length;
    p.rateIndex = rateIndex;
    p.swing = swing;
    return p;
}

} // namespace

TEST(PlayingStep, FollowsRateLengthAndSwing)
{
    struct Case
    {
        PatternState pattern;
        double position;
        int step;
    };
    const std::array<Case, 12> cases{{
        {pattern(16, 2, 0.0f), 0.0, 0},
        {pattern(16, 2, 0.0f), 3.99, 15},
        {pattern(16, 2, 0.0f), 4.0, 0}, // wraps at the length
        {pattern(16, 2, 0.0f), 4.3, 1},
        {pattern(16, 2, 0.0f), -0.1, 15}, // pre-roll plays the last step
        {pattern(64, 4, 0.0f), 2.5, 7},   // 1/8T: three steps per beat
        {pattern(5, 0, 0.0f), 7.5, 2},    // 1/4, five steps
        // Half a step of swing: step 1 (grid 0.25) starts at 0.375, step 2 on its grid at 0.5.
        {pattern(16, 2, 0.5f), 0.3, 0},
        {pattern(16, 2, 0.5f), 0.375, 1},
        {pattern(16, 2, 0.5f), 0.5, 2},
        {pattern(16, 2, 1.0f), 0.3724, 0}, // swing stops at 0.49 of a step
        {pattern(16, 2, 0.0f), std::numeric_limits<double>::quiet_NaN(), -1},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(patternStepAt(c.pattern, c.position), c.step)
            << "length " << int(c.pattern.length) << ", rate " << int(c.pattern.rateIndex) << ", swing "
            << c.pattern.swing << " at " << c.position;
}

TEST(PlayingStep, SequencerReportsTheStepAtTheEndOfEachBlockAndNoneWhenPaused)
{
    Sequencer sequencer;
    sequencer.prepare(48000.0);
    EXPECT_EQ(sequencer.playingStep(), -1);

    const PatternState swung = pattern(16, 2, 0.5f);
    std::array<Event, kMaxEventsPerBlock> events{};
    TransportSnapshot transport;
    transport.playing = true;
    transport.bpm = 120.0; // 24000 samples per quarter note

    // Blocks of 3000 samples (1/8 quarter note): the end of the third is at 0.375, where the
    // swung step 1 starts; the end of the second, at 0.25, is still step 0.
    const std::array<int, 4> expected{0, 0, 1, 2};
    for (std::size_t block = 0; block < expected.size(); ++block)
    {
        transport.ppqPosition = 0.125 * static_cast<double>(block);
        sequencer.collectEvents(swung, transport, 3000, events);
        EXPECT_EQ(sequencer.playingStep(), expected[block]) << "block " << block;
    }

    // Inside a loop from 0 to 1 quarter note, the end of a block that crosses it is counted from its start.
    transport.looping = true;
    transport.loopStartPpq = 0.0;
    transport.loopEndPpq = 1.0;
    transport.ppqPosition = 0.9;
    sequencer.collectEvents(pattern(16, 2, 0.0f), transport, 6000, events); // ends at 1.15 = 0.15
    EXPECT_EQ(sequencer.playingStep(), 0);

    sequencer.pause();
    EXPECT_EQ(sequencer.playingStep(), -1);
    transport.playing = false;
    sequencer.collectEvents(swung, transport, 3000, events);
    EXPECT_EQ(sequencer.playingStep(), -1);
}
