#include "ui/controls/WaveformPlot.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

namespace plot = gravlox::waveform_plot;

TEST(WaveformPlot, LayoutSplitsTheContentBoxIntoHeaderPlotAndFooter)
{
    const auto full = plot::layoutFor(1000, 380);
    EXPECT_EQ(full.contentWidth, 960);
    EXPECT_EQ(full.header, juce::Rectangle<int>(20, 16, 960, 18));
    EXPECT_EQ(full.plot, juce::Rectangle<int>(20, 34, 960, 312)); // footer 346..364
    EXPECT_EQ(full.centreY, 190.0f);

    const auto flat = plot::layoutFor(40, 50); // content 0 × 18: all header
    EXPECT_EQ(flat.contentWidth, 0);
    EXPECT_EQ(flat.header.getHeight(), 18);
    EXPECT_EQ(flat.plot.getHeight(), 0);

    const auto shallow = plot::layoutFor(200, 60); // content 28 high: header 18, footer 10, no plot
    EXPECT_EQ(shallow.plot, juce::Rectangle<int>(20, 34, 160, 0));
}

TEST(WaveformPlot, EnvelopeColumnsTakeWindowedPeaksThenSmoothFromTheFifthColumn)
{
    // 1000 samples over 10 columns at 2000 Hz: 100 samples a column, a window of 100 (the 50 ms
    // floor is 100 too), so the impulse at 500 falls into the windows of columns 4 and 5 only.
    std::vector<float> samples(1000, 0.0f);
    samples[500] = -1.0f;
    const auto columns = plot::envelopeColumns(samples, 2000.0, 10);
    // Columns 0..3 keep their own peak; from 4 on, the mean of the raw peaks within 4 columns
    // that exist.
    const std::vector<float> expected{0, 0, 0, 0, 2.0f / 9, 2.0f / 9, 2.0f / 8, 2.0f / 7, 2.0f / 6, 1.0f / 5};
    ASSERT_EQ(columns.size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c)
        EXPECT_FLOAT_EQ(columns[c], expected[c]) << c;
}

TEST(WaveformPlot, EnvelopeWindowsAreAtLeastFiftyMilliseconds)
{
    // 48 kHz: windows of 2400 samples, so a single loud sample shows in every column within
    // 1200 samples of it, however narrow the columns.
    std::vector<float> late(24000, 0.0f);
    late[18000] = 0.5f;
    // Columns of 12000 samples are wider than that: each window is its column.
    EXPECT_EQ(plot::envelopeColumns(late, 48000.0, 2), (std::vector<float>{0.0f, 0.5f}));

    std::vector<float> samples(24000, 0.0f);
    samples[12000] = 0.5f;

    const auto fine = plot::envelopeColumns(samples, 48000.0, 1000); // 24 samples a column
    // Columns centred within 1200 samples of the peak: 12000 / 24 = 500 ± 50.
    int reached = 0;
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_EQ(fine[c], 0.0f);
    for (std::size_t c = 455; c < 545; ++c)
        reached += fine[c] > 0.0f ? 1 : 0;
    EXPECT_EQ(reached, 90);
    EXPECT_EQ(fine[440], 0.0f);
    EXPECT_EQ(fine[560], 0.0f);
}

TEST(WaveformPlot, EnvelopeWindowsTakeTheirOwnLargestLevelAndIgnoreNaN)
{
    // 2000 samples over 4 columns at 2000 Hz: windows [0, 501), [500, 1001), [1000, 1501) and
    // [1500, 2000); too few columns for the smoothing to reach.
    std::vector<float> samples(2000, 0.0f);
    samples[100] = 0.2f;
    samples[400] = 0.3f;
    samples[800] = 1.0f; // column 1's peak, gone again before column 2
    samples[900] = 0.4f;
    samples[1000] = 0.5f; // in columns 1 and 2, outdone in both
    samples[1200] = -0.6f;
    samples[1500] = std::numeric_limits<float>::quiet_NaN(); // in columns 2 and 3
    samples[1700] = 0.1f;
    EXPECT_EQ(plot::envelopeColumns(samples, 2000.0, 4), (std::vector<float>{0.3f, 1.0f, 0.6f, 0.1f}));
}

TEST(WaveformPlot, EnvelopeOfNothingOrAlmostNoWidth)
{
    EXPECT_EQ(plot::envelopeColumns({}, 48000.0, 960), std::vector<float>(960, 0.0f));
    EXPECT_EQ(plot::envelopeColumns(std::vector<float>(100, 0.25f), 48000.0, 0),
              (std::vector<float>{0.25f, 0.25f}))
        << "no content width still builds two columns";
}

TEST(WaveformPlot, ReadoutShowsDurationAndPeakWithASixtyDecibelFloor)
{
    struct Case
    {
        double duration;
        float peak;
        const char* text;
    };
    const Case cases[] = {
        {0.35, 0.0f, "0.35 s   PEAK -60.0 dBFS"}, {1.0, 0.5f, "1.00 s   PEAK -6.0 dBFS"},
        {3.2, 1.0f, "3.20 s   PEAK 0.0 dBFS"},    {1.36, 1e-6f, "1.36 s   PEAK -60.0 dBFS"},
        {2.0, 1.5f, "2.00 s   PEAK 3.5 dBFS"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plot::readout(c.duration, c.peak), c.text);
}

TEST(WaveformPlot, PitchAxisRunsFromTwentyToFourHundredHertzAndPinsTheRest)
{
    const juce::Rectangle<int> area(20, 34, 960, 200); // bottom 234
    struct Case
    {
        float hz;
        float y;
    };
    const Case cases[] = {
        {20.0f, 234.0f},  {400.0f, 34.0f}, {89.4427f, 134.0f}, // geometric middle
        {1000.0f, 34.0f}, {19.0f, 234.0f}, {0.0f, 234.0f},     {std::nanf(""), 234.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(plot::pitchY(c.hz, area), c.y, 1e-3f) << c.hz;
}

TEST(WaveformPlot, TimeLabelsStopShortOfTheEnd)
{
    const auto layout = plot::layoutFor(1000, 380); // CW 960, labels at y = 349
    const auto texts = [&](double d)
    {
        std::vector<juce::String> out;
        for (const auto& label : plot::timeLabels(d, layout))
            out.push_back(label.text);
        return out;
    };
    EXPECT_EQ(texts(0.35), (std::vector<juce::String>{"0", "0.35 S"}));
    EXPECT_EQ(texts(1.0), (std::vector<juce::String>{"0", "0.5 S", "1.00 S"}));
    EXPECT_EQ(texts(3.2),
              (std::vector<juce::String>{"0", "0.5 S", "1.0 S", "1.5 S", "2.0 S", "2.5 S", "3.20 S"}));
    EXPECT_EQ(texts(0.2), (std::vector<juce::String>{"0.20 S"}));

    const auto labels = plot::timeLabels(1.0, layout);
    EXPECT_EQ(labels[0].box, juce::Rectangle<float>(20, 349, 60, 14));
    EXPECT_EQ(labels[0].justification, juce::Justification::centredLeft);
    EXPECT_EQ(labels[1].box, juce::Rectangle<float>(20 + 480 - 30, 349, 60, 14));
    EXPECT_EQ(labels[1].justification, juce::Justification::centred);
    EXPECT_EQ(labels[2].box, juce::Rectangle<float>(20 + 960 - 60, 349, 60, 14));
    EXPECT_EQ(labels[2].justification, juce::Justification::centredRight);
}

} // namespace
