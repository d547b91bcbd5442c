#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The waveform preview's geometry and texts, apart from the drawing itself.
namespace gravlox::waveform_plot
{

// The content box inside the preview's 20 × 16 pixel margins: a header strip for captions,
// the plot, and a footer strip for time labels.
struct Layout
{
    int contentWidth = 0; // CW
    juce::Rectangle<int> header;
    juce::Rectangle<int> plot;
    float centreY = 0.0f; // the plot's centre line
};

Layout layoutFor(int width, int height) noexcept;

// The largest |sample| around each of max(contentWidth, 2) columns, over a window of at least
// 50 ms, smoothed from the fifth column on by a mean over nine columns. The work depends on
// the width and sample rate, not on the number of samples.
std::vector<float> envelopeColumns(const std::vector<float>& samples, double sampleRate, int contentWidth);

// max(20 log10(peak), -60); -60 for silence.
double peakLevelDb(float peak) noexcept;

// "0.35 s   PEAK -6.0 dBFS"
juce::String readout(double durationSeconds, float peak);

// Height of the pitch trace at `hz`: a log axis from 20 Hz at the plot's bottom to 400 Hz at
// its top; pitches beyond it sit on the nearer edge.
float pitchY(float hz, juce::Rectangle<int> plot) noexcept;

struct TimeLabel
{
    juce::String text;
    juce::Rectangle<float> box;
    juce::Justification justification;
};

// "0", a label each half second up to 0.2 s before the end, and the end time, in the footer.
std::vector<TimeLabel> timeLabels(double durationSeconds, const Layout& layout);

} // namespace gravlox::waveform_plot
