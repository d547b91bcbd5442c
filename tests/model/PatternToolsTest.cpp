// Whole-pattern tools on small patterns written as strings: one character per step, '.' a rest,
// 'x' a playing step, 'X' a playing accented step; the pitch of each step is its index, so a
// step's other fields are seen to travel with it.
#include "model/PatternTools.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using ostrel::PatternState;

PatternState patternOf(const std::string& text)
{
    PatternState p;
    for (size_t i = 0; i < text.size(); ++i)
    {
        auto& s = p.steps[i];
        s.active = text[i] == '.' ? 0 : 1;
        s.accent = text[i] == 'X';
        s.pitch = static_cast<std::int8_t>(i);
    }
    for (size_t i = text.size(); i < p.steps.size(); ++i)
        p.steps[i].pitch = static_cast<std::int8_t>(i);
    return p;
}

std::string textOf(const PatternState& p, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += p.steps[i].active != 1 ? '.' : p.steps[i].accent ? 'X' : 'x';
    return text;
}

std::string pitchesOf(const PatternState& p, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            text += ' ';
        text += std::to_string(p.steps[i].pitch);
    }
    return text;
}

TEST(PatternTools, RotateWithinTheLengthAndLeaveTheRestAlone)
{
    struct Case
    {
        const char* before;
        int length;
        int by;
        const char* after;
        const char* pitches;
    };
    const Case cases[] = {
        {"x..X..", 4, 1, "Xx....", "3 0 1 2 4 5"},  // the last step wraps to the front
        {"x..X..", 4, -1, "..Xx..", "1 2 3 0 4 5"}, // the first step wraps to the end
        {"x..X..", 4, 5, "Xx....", "3 0 1 2 4 5"},  // more than a whole turn
        {"x..X..", 4, -4, "x..X..", "0 1 2 3 4 5"}, // a whole turn
        {"X.x", 1, 1, "X.x", "0 1 2"},              // length 1: nothing moves
        {"xX.", 0, -1, "xX.", "0 1 2"},             // length 0 is length 1
    };
    for (const auto& c : cases)
    {
        auto p = patternOf(c.before);
        ostrel::rotatePattern(p, c.length, c.by);
        const auto n = std::string(c.before).size();
        EXPECT_EQ(textOf(p, n), c.after) << c.before << " by " << c.by;
        EXPECT_EQ(pitchesOf(p, n), c.pitches) << c.before << " by " << c.by;
    }

    // The whole 64 steps turn, and the step pushed off the end comes back first.
    auto full = patternOf(std::string(63, '.') + "X");
    ostrel::rotatePattern(full, 64, 1);
    EXPECT_EQ(full.steps[0].pitch, 63);
    EXPECT_TRUE(full.steps[0].accent);
    ostrel::rotatePattern(full, 100, -1);
    EXPECT_EQ(full, patternOf(std::string(63, '.') + "X"));
}

TEST(PatternTools, ReverseClearAndDuplicate)
{
    auto p = patternOf("xX..x.");
    ostrel::reversePattern(p, 4);
    EXPECT_EQ(textOf(p, 6), "..Xxx.");
    EXPECT_EQ(pitchesOf(p, 6), "3 2 1 0 4 5");
    ostrel::reversePattern(p, 1);
    EXPECT_EQ(pitchesOf(p, 6), "3 2 1 0 4 5");

    p = patternOf("xX..x.");
    ostrel::clearPattern(p, 3);
    EXPECT_EQ(textOf(p, 6), "....x.");
    EXPECT_EQ(p.steps[0], ostrel::PatternStep{});
    EXPECT_EQ(p.steps[3].pitch, 3); // after the length: kept

    struct Case
    {
        int length;
        int doubled;
        const char* after; // the first 8 steps
    };
    for (const auto& c : {Case{3, 6, "xX.xX..x"}, Case{1, 2, "xx.....x"}, Case{0, 2, "xx.....x"}})
    {
        p = patternOf("xX.....x");
        EXPECT_EQ(ostrel::duplicatePattern(p, c.length), c.doubled);
        EXPECT_EQ(textOf(p, 8), c.after) << c.length;
    }
    // Beyond half of 64 only what fits is copied.
    p = patternOf(std::string(40, 'x'));
    EXPECT_EQ(ostrel::duplicatePattern(p, 40), 64);
    EXPECT_EQ(p.steps[40].pitch, 0);
    EXPECT_EQ(p.steps[63].pitch, 23);
    p = patternOf("");
    EXPECT_EQ(ostrel::duplicatePattern(p, 64), 64);
    EXPECT_EQ(p, patternOf(""));
}

TEST(PatternTools, RandomizeFollowsItsSeedDensityAndAccentAmount)
{
    const auto random = [](std::uint64_t seed, float density, float accent, int length = 64)
    {
        auto p = patternOf(std::string(64, '.'));
        ostrel::randomizePattern(p, length, {seed, density, accent});
        return p;
    };
    EXPECT_EQ(random(7, 0.5f, 0.3f), random(7, 0.5f, 0.3f));
    EXPECT_NE(random(7, 0.5f, 0.3f), random(8, 0.5f, 0.3f));
    EXPECT_EQ(textOf(random(7, 0.0f, 1.0f), 64), std::string(64, '.'));
    EXPECT_EQ(textOf(random(7, 1.0f, 0.0f), 64), std::string(64, 'x'));
    EXPECT_EQ(textOf(random(7, 1.0f, 1.0f), 64), std::string(64, 'X'));

    // About the share asked for, with accents only on playing steps; the fields stay.
    const auto p = random(12345, 0.25f, 0.5f);
    int playing = 0;
    int accented = 0;
    for (size_t i = 0; i < 64; ++i)
    {
        playing += p.steps[i].active == 1;
        accented += p.steps[i].accent;
        EXPECT_TRUE(!p.steps[i].accent || p.steps[i].active == 1);
        EXPECT_EQ(p.steps[i].pitch, static_cast<int>(i));
    }
    EXPECT_GT(playing, 8);
    EXPECT_LT(playing, 26);
    EXPECT_LT(accented, playing);

    // Only the steps that play are drawn.
    EXPECT_EQ(textOf(random(3, 1.0f, 0.0f, 4), 8), "xxxx....");
}

} // namespace
