#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gravlox
{

// A rotary knob with its caption above and its value readout below (or, compact, both beside
// it). The members are public: the editor reaches the slider directly.
class ValueKnob : public juce::Component
{
  public:
    ValueKnob(const juce::String& name, std::function<juce::String(double)> formatter);
    ~ValueKnob() override;

    // A bipolar knob draws its value arc from the middle of its range.
    void setBipolar(bool bipolar);
    // Shows the current value in the readout and in the slider's accessibility description.
    void refreshReadout();

    void resized() override;

    juce::Slider slider;
    juce::Label caption;
    juce::Label readout;
    std::function<juce::String(double)> formatter;
    bool compact = false; // caption and readout beside a small knob

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ValueKnob)
};

} // namespace gravlox
