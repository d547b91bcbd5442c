#pragma once

#include "ui/controls/KnobSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace gravlox
{

// A rotary knob with its caption above and its value readout below (or, compact, both beside
// it). The members are public: the editor reaches the slider directly.
//
// Hand feel: drag (Shift: fine), wheel (Shift: fine), double-click to the default value, a
// double-click on the readout to type a value as it is shown ("49 Hz", "-3 dB", "62 %"), a
// right-click menu with "Reset to default" and "Enter value...", and the arrow keys.
class ValueKnob : public juce::Component
{
  public:
    ValueKnob(const juce::String& name, std::function<juce::String(double)> formatter);
    ~ValueKnob() override;

    // A bipolar knob draws its value arc from the middle of its range.
    void setBipolar(bool bipolar);
    // Shows the current value in the readout and in the slider's accessibility description.
    void refreshReadout();

    // The value a double-click and "Reset to default" return to.
    void setDefaultValue(double value);
    // The tooltip of the knob and its readout: its full name, then what it does.
    void setHelpText(const juce::String& fullName, const juce::String& whatItDoes);

    // The slider value a typed text stands for, or nothing for text that names no value; out of
    // range values come back clamped. Uses `parser` when set, else reads the text in the form
    // the readout shows (the same number and unit, "Off" and the like as the ends).
    std::optional<double> valueForText(const juce::String& text);
    // Opens the readout for typing.
    void showValueEntry();
    // Shows the knob's right-click menu.
    void showMenu();

    void resized() override;

    KnobSlider slider;
    juce::Label caption;
    juce::Label readout;
    std::function<juce::String(double)> formatter;
    // Reads a typed text into a slider value; empty: valueForText's reading by the readout.
    std::function<std::optional<double>(const juce::String&)> parser;
    bool compact = false; // caption and readout beside a small knob

  protected:
    // A value the user chose in one step (typed, or reset from the menu).
    virtual void setValueFromUser(double value);
    // Items a subclass adds at the end of the right-click menu (the host's own, for parameters).
    virtual void addMenuItems(juce::PopupMenu& menu);

  private:
    std::optional<double> valueByReadout(const juce::String& text);
    void applyTypedText(const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ValueKnob)
};

} // namespace gravlox
