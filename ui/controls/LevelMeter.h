#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlox
{

// The header's horizontal output meter: a bar and a held-peak marker, both as fractions of
// the width. The editor's timer feeds it and repaints it.
class LevelMeter : public juce::Component, public juce::SettableTooltipClient
{
  public:
    LevelMeter() = default;

    float level = 0.0f;    // bar length, 0..1 of the width
    float peakHold = 0.0f; // marker position, 0..1 of the width
    int holdCounter = 0;   // timer ticks left before peakHold starts to fall

    // One editor timer tick with the output's linear peak since the last tick: the bar falls
    // by at most 0.035 per tick on a 60 dB scale; the marker holds for 16 ticks, then falls
    // by 0.02 per tick, never below the bar.
    void takePeak(float linearPeak) noexcept;

    void paint(juce::Graphics& g) override;

  private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LevelMeter)
};

} // namespace gravlox
