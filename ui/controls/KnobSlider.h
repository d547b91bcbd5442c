#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gravlox
{

// The rotary slider of every knob. Over JUCE's own slider it adds: a fine mode while Shift is
// held that moves a fixed tenth of the normal travel whatever the drag's speed (JUCE's Shift
// switches to a speed-dependent mode instead), Shift for fine mouse-wheel steps, and a right
// click that asks the owner for its menu instead of starting a drag; with the keyboard focus,
// the arrow keys move it a step (Shift: a fine step) as one change the owner applies.
class KnobSlider final : public juce::Slider
{
  public:
    static constexpr float kFineRatio = 0.1f;

    KnobSlider();

    // A right click (or Ctrl-click on macOS) on the knob; the owner shows its menu.
    std::function<void()> onMenuRequested;
    // A value chosen with the arrow keys; the owner applies it as one change.
    std::function<void(double)> onValueKeyed;

    // Up and Right raise by a hundredth of the knob's travel (a thousandth with Shift), Down and
    // Left lower; a stepped value moves at least one interval.
    static constexpr double kKeyStep = 0.01;
    double valueAfterKey(bool up, bool fine);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;

  private:
    // The pointer as the slider is shown it: it moves a tenth as far as the real one while
    // Shift is held, so that the slider's own drag arithmetic gives the fine mode.
    juce::MouseEvent scaled(const juce::MouseEvent& e);

    juce::Point<float> lastPointer;
    juce::Point<float> shownPointer;
    bool menuPress = false; // the press that opened the menu: its drag and release are ignored
};

} // namespace gravlox
