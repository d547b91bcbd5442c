/*
 * Tests LevelMeter in two ways: its ballistics by feeding peaks to takePeak and reading the public
 * level, peakHold and holdCounter fields, and its painting by setting those fields directly and
 * sampling the image. The expected numbers map a linear peak onto a 0..1 bar spanning −60 to 0
 * dBFS. They also expect the bar to drop by a fixed step per silent call, and the marker to hold
 * for 16 calls before it falls.
 */
#include "ui/controls/LevelMeter.h"

#include "ui/controls/Theme.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using gravlox::LevelMeter;

// Converts decibels to linear amplitude; dbFs(−30) = 10^−1.5 ≈ 0.0316 and dbFs(−12) ≈ 0.251.
float dbFs(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

TEST(LevelMeterBallistics, ThePeakMapsOntoSixtyDecibels)
{
    struct Case
    {
        float peak;
        float level;
    };
    // −30 dB lands halfway, since (−30 + 60) / 60 = 0.5. Levels below −60 dB, zero, negative and
    // NaN peaks all give 0.
    const Case cases[] = {
        {1.0f, 1.0f},         {2.0f, 1.0f}, // above full scale: the end of the bar
        {dbFs(-30.0f), 0.5f}, {dbFs(-60.0f), 0.0f}, {dbFs(-90.0f), 0.0f},
        {0.0f, 0.0f},         {-1.0f, 0.0f},        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto& c : cases)
    {
        LevelMeter meter;
        meter.takePeak(c.peak);
        EXPECT_NEAR(meter.level, c.level, 1e-5f) << c.peak;
        // On a fresh meter the first peak sets the marker to the bar.
        EXPECT_EQ(meter.peakHold, meter.level) << c.peak;
    }
}

TEST(LevelMeterBallistics, TheBarFallsAtMostSoFastAndTheMarkerHoldsThenFalls)
{
    LevelMeter meter;
    meter.takePeak(1.0f);
    EXPECT_EQ(meter.level, 1.0f);
    EXPECT_EQ(meter.peakHold, 1.0f);
    EXPECT_EQ(meter.holdCounter, 16);

    // Silence: the bar falls 0.035 per tick; the marker holds while the counter runs down
    // from 16 and starts to fall on the tick after it reached 0.
    for (int tick = 1; tick <= 16; ++tick)
    {
        // After tick t the bar stands at 1 − 0.035 t, which is 0.44 at tick 16.
        meter.takePeak(0.0f);
        EXPECT_NEAR(meter.level, 1.0f - 0.035f * static_cast<float>(tick), 1e-5f);
        EXPECT_EQ(meter.peakHold, 1.0f) << tick;
    }
    EXPECT_EQ(meter.holdCounter, 0);
    meter.takePeak(0.0f);
    // Once the counter is 0 the marker falls 0.02 per tick: 1.0, then 0.98, then 0.96.
    EXPECT_NEAR(meter.peakHold, 0.98f, 1e-6f);
    meter.takePeak(0.0f);
    EXPECT_NEAR(meter.peakHold, 0.96f, 1e-6f);

    // The marker never falls below the bar, and a louder peak takes it up again.
    for (int tick = 0; tick < 200; ++tick)
    {
        // 200 silent ticks are more than enough for both to reach 0: the marker needs 48 more
        // ticks from 0.96.
        meter.takePeak(0.0f);
        EXPECT_GE(meter.peakHold, meter.level);
    }
    EXPECT_EQ(meter.level, 0.0f);
    EXPECT_EQ(meter.peakHold, 0.0f);
    // −12 dB gives (−12 + 60) / 60 = 0.8; the counter is reset to 16.
    meter.takePeak(dbFs(-12.0f));
    EXPECT_NEAR(meter.peakHold, 0.8f, 1e-5f);
    EXPECT_EQ(meter.holdCounter, 16);
}

// Sets the fields directly, with no takePeak, on a 200 × 10 meter.
juce::Image paintMeter(float level, float peakHold)
{
    LevelMeter meter;
    meter.setSize(200, 10);
    meter.level = level;
    meter.peakHold = peakHold;
    return gravlox::test::paintToImage(meter);
}

TEST(LevelMeterPaint, TheBarsColourDependsOnThePositionNotTheLength)
{
    using gravlox::test::colourAt;
    const auto empty = paintMeter(0.0f, 0.0f);
    EXPECT_EQ(colourAt(empty, 100, 5), gravlox::theme::sunk);
    EXPECT_EQ(colourAt(empty, 10, 5), gravlox::theme::sunk);

    const auto half = paintMeter(0.5f, 0.0f);
    const auto full = paintMeter(1.0f, 0.0f);
    const auto quarterColour = gravlox::theme::ready.interpolatedWith(gravlox::theme::hot, 0.25f);
    EXPECT_TRUE(gravlox::test::coloursMatch(colourAt(half, 50, 5), quarterColour, 4));
    EXPECT_TRUE(gravlox::test::coloursMatch(colourAt(full, 50, 5), quarterColour, 4));
    // x = 150 lies past a half bar, so it stays unfilled.
    EXPECT_EQ(colourAt(half, 150, 5), gravlox::theme::sunk);
}

TEST(LevelMeterPaint, ThePeakMarkerShowsAboveOnePercent)
{
    const auto inkPixels = [](float peakHold)
    {
        const auto image = paintMeter(0.0f, peakHold);
        return gravlox::test::countColour(image, gravlox::theme::ink, image.getBounds());
    };
    // The marker appears only above 0.01 of the scale.
    EXPECT_EQ(inkPixels(0.0f), 0);
    EXPECT_EQ(inkPixels(0.01f), 0);
    EXPECT_GT(inkPixels(0.02f), 0);
    const auto image = paintMeter(0.2f, 0.5f);
    // peakHold 0.5 puts a 2-pixel ink marker at x 99 and 100 around 0.5 × 200, over the full
    // height. The bar at 0.2 draws no ink.
    EXPECT_EQ(gravlox::test::boundsOfColour(image, gravlox::theme::ink), juce::Rectangle<int>(99, 0, 2, 10));
}

} // namespace
