/*
 * Computes the waveform preview's geometry and texts as pure functions that share no state.
 * layoutFor splits the component into header, plot and footer inside fixed margins, and its Layout
 * feeds pitchY and timeLabels. envelopeColumns turns the samples into one smoothed peak level per
 * pixel column, and peakLevelDb and readout turn the peak into the header text.
 */
#include "ui/controls/WaveformPlot.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace gravlox::waveform_plot
{
namespace
{

constexpr int kLeft = 20;
constexpr int kTop = 16;
constexpr int kStripHeight = 18;
constexpr int kSmoothingReach = 4;
constexpr float kTraceBottomHz = 20.0f;
constexpr float kTraceTopHz = 400.0f;

} // namespace

Layout layoutFor(int width, int height) noexcept
{
    Layout layout;
    layout.contentWidth = std::max(width - 2 * kLeft, 0);
    const int contentHeight = std::max(height - 2 * kTop, 0);
    // Header first, then footer, each up to 18 pixels, and the plot gets what is left. Height 100:
    // content 68, header at y 16, plot at y 34 with height 32, centreY 50.
    const int headerHeight = std::min(contentHeight, kStripHeight);
    const int rest = contentHeight - headerHeight;
    const int footerHeight = std::min(rest, kStripHeight);
    layout.header = {kLeft, kTop, layout.contentWidth, headerHeight};
    layout.plot = {kLeft, kTop + headerHeight, layout.contentWidth, rest - footerHeight};
    layout.centreY =
        static_cast<float>(layout.plot.getY()) + static_cast<float>(layout.plot.getHeight()) / 2.0f;
    return layout;
}

std::vector<float> envelopeColumns(const std::vector<float>& samples, double sampleRate, int contentWidth)
{
    const int n = std::max(contentWidth, 2);
    const auto count = samples.size();
    const double samplesPerColumn = static_cast<double>(count) / n;
    // The window spans at least a twentieth of a second: 48000 samples at 48 kHz over 260 columns
    // give 184.6 samples per column but a 2400-sample window, half 1200.
    const double window = std::max(samplesPerColumn, sampleRate / 20.0);
    const auto half = static_cast<std::size_t>(std::floor(window / 2.0));

    // The windows of successive columns overlap and only move forward, so their maxima come
    // from a sliding window: `candidates` holds, in order, the indices of the samples that may
    // still be a later window's largest, each level smaller than the one before it. NaN counts
    // as silence.
    const auto levelAt = [&samples](std::size_t i)
    {
        const float level = std::abs(samples[i]);
        return level > 0.0f ? level : 0.0f;
    };
    std::vector<float> peaks(static_cast<std::size_t>(n));
    std::deque<std::size_t> candidates;
    std::size_t added = 0; // samples before this one have been offered
    for (std::size_t c = 0; c < peaks.size(); ++c)
    {
        const auto centre =
            static_cast<std::size_t>(std::floor((static_cast<double>(c) + 0.5) * samplesPerColumn));
        // Clamped at 0 because size_t would wrap below zero.
        const std::size_t start = centre < half ? 0 : centre - half;
        const std::size_t end = std::min(centre + half + 1, count);
        for (; added < end; ++added)
        {
            const float level = levelAt(added);
            // `added` only grows, so each sample enters the deque once over all columns. A stored
            // sample no larger than the new one can never again be a window's maximum, so it
            // leaves, which keeps levels falling from front to back.
            while (!candidates.empty() && levelAt(candidates.back()) <= level)
                candidates.pop_back();
            candidates.push_back(added);
        }
        while (!candidates.empty() && candidates.front() < start)
            candidates.pop_front();
        // The front is the window's largest; with no samples the column is 0.
        peaks[c] = candidates.empty() ? 0.0f : levelAt(candidates.front());
    }

    std::vector<float> smoothed = peaks;
    // Reads the raw peaks, not earlier smoothed values. Near the right end the window shrinks:
    // with n 260, column 258 averages columns 254 to 259.
    for (int c = kSmoothingReach; c < n; ++c)
    {
        const int first = c - kSmoothingReach;
        const int last = std::min(c + kSmoothingReach, n - 1);
        float sum = 0.0f;
        for (int j = first; j <= last; ++j)
            sum += peaks[static_cast<std::size_t>(j)];
        smoothed[static_cast<std::size_t>(c)] = sum / static_cast<float>(last - first + 1);
    }
    return smoothed;
}

double peakLevelDb(float peak) noexcept
{
    // A peak of 0.5 gives about -6.02; 0.0005 gives -66, held at -60. NaN fails the test and also
    // gives -60.
    return peak > 0.0f ? std::max(20.0 * std::log10(static_cast<double>(peak)), -60.0) : -60.0;
}

juce::String readout(double durationSeconds, float peak)
{
    return juce::String(durationSeconds, 2) + " s   PEAK " + juce::String(peakLevelDb(peak), 1) + " dBFS";
}

float pitchY(float hz, juce::Rectangle<int> plot) noexcept
{
    const auto bottom = static_cast<float>(plot.getBottom());
    if (!(hz >= kTraceBottomHz))
        return bottom;
    const float height = static_cast<float>(plot.getHeight());
    // With the plot at y 34 and height 32, 400 Hz maps to 34, 20 Hz to 66, and about 89.4 Hz,
    // their geometric middle, to 50.
    return bottom - height * std::log(std::min(hz, kTraceTopHz) / kTraceBottomHz) /
                        std::log(kTraceTopHz / kTraceBottomHz);
}

std::vector<TimeLabel> timeLabels(double durationSeconds, const Layout& layout)
{
    constexpr float kBoxWidth = 60.0f;
    constexpr float kBoxHeight = 14.0f;
    const double d = durationSeconds;
    const auto left = static_cast<float>(kLeft);
    const auto width = static_cast<float>(layout.contentWidth);
    const float y = static_cast<float>(layout.plot.getBottom()) + 3.0f;
    // No tick within 0.2 s of the end, where it would run into the end label.
    const double lastTick = d - 0.2;

    std::vector<TimeLabel> labels;
    if (lastTick > 0.0)
        labels.push_back({"0", {left, y, kBoxWidth, kBoxHeight}, juce::Justification::centredLeft});
    // Ticks lie strictly before d - 0.2: for d 1.2 only 0.5 qualifies, and at width 260 its box
    // starts at x 98.3, centred on 128.3.
    for (int k = 1; lastTick > 0.5 * k; ++k)
    {
        const double t = 0.5 * k;
        const float x = left + static_cast<float>(t / d) * width - kBoxWidth / 2.0f;
        labels.push_back(
            {juce::String(t, 1) + " S", {x, y, kBoxWidth, kBoxHeight}, juce::Justification::centred});
    }
    // The end label is added for every duration, right-aligned in the last 60 pixels.
    labels.push_back({juce::String(d, 2) + " S",
                      {left + width - kBoxWidth, y, kBoxWidth, kBoxHeight},
                      juce::Justification::centredRight});
    return labels;
}

} // namespace gravlox::waveform_plot
