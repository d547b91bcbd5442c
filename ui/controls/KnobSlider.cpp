/*
 * Reworks JUCE's slider input so that Shift gives a fixed-ratio fine drag and wheel, right clicks
 * go to the owner's menu, and the arrow keys step the value. A press records the pointer. Each
 * drag and release then hands JUCE an event whose position scaled rebuilds from the real pointer's
 * moves. The menuPress flag, set at the press, keeps that press's drag and release away from the
 * slider.
 */
#include "ui/controls/KnobSlider.h"

#include <algorithm>
#include <cmath>

namespace gravlox
{

KnobSlider::KnobSlider()
{
    // The fine mode below replaces JUCE's own Shift behaviour (velocity mode), which moves the
    // value by the drag's speed: the same 200 pixels gave +0.3 dB slowly and +4.8 dB quickly.
    setVelocityBasedMode(false);
    // With noModifiers as the swap key, no modifier switches the slider into velocity mode, so
    // Shift stays free for the fine mode.
    setVelocityModeParameters(1.0, 1, 0.0, false, juce::ModifierKeys::noModifiers);
    // JUCE's own right-click menu is off; right clicks reach onMenuRequested instead.
    setPopupMenuEnabled(false);
}

juce::MouseEvent KnobSlider::scaled(const juce::MouseEvent& e)
{
    // Only the moves are scaled, and they add up, so pressing or releasing Shift mid-drag changes
    // later moves without a jump. For example, 50 pixels with Shift held moves the shown pointer
    // 5.
    const auto moved = e.position - lastPointer;
    lastPointer = e.position;
    shownPointer += e.mods.isShiftDown() ? moved * kFineRatio : moved;
    return e.withNewPosition(shownPointer);
}

void KnobSlider::mouseDown(const juce::MouseEvent& e)
{
    // The flag is kept for the whole press so that mouseDrag and mouseUp skip the slider too.
    menuPress = e.mods.isPopupMenu();
    if (menuPress)
    {
        if (onMenuRequested)
            onMenuRequested();
        return;
    }
    // Both pointers restart at the press, so the first drag step is measured from here.
    lastPointer = shownPointer = e.position;
    juce::Slider::mouseDown(e);
}

void KnobSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!menuPress)
        juce::Slider::mouseDrag(scaled(e));
}

void KnobSlider::mouseUp(const juce::MouseEvent& e)
{
    if (!menuPress)
        juce::Slider::mouseUp(scaled(e));
    menuPress = false;
}

void KnobSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    // A right double-click never reaches the slider's own double-click handling.
    if (!e.mods.isPopupMenu())
        juce::Slider::mouseDoubleClick(e);
}

void KnobSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!e.mods.isShiftDown())
    {
        juce::Slider::mouseWheelMove(e, wheel);
        return;
    }
    auto fine = wheel;
    // Wheel steps shrink by the same ratio as a fine drag.
    fine.deltaX *= kFineRatio;
    fine.deltaY *= kFineRatio;
    juce::Slider::mouseWheelMove(e, fine);
}

double KnobSlider::valueAfterKey(bool up, bool fine)
{
    const double value = getValue();
    const double step = fine ? kKeyStep * kFineRatio : kKeyStep;
    // The step is taken in proportion of travel, so a skewed range steps evenly along the knob.
    const double proportion = std::clamp(valueToProportionOfLength(value) + (up ? step : -step), 0.0, 1.0);
    double next = snapValue(proportionOfLengthToValue(proportion), juce::Slider::notDragging);
    const double interval = getInterval();
    if (interval > 0.0)
    {
        // This rounds onto the interval grid counted from the range's start. If rounding lands
        // back on the current value, the value moves one whole interval instead. Example: range
        // 0..10, interval 1, value 3; a 0.01 step gives 3.1, which rounds to 3, so next becomes 4.
        next = getRange().getStart() + interval * std::round((next - getRange().getStart()) / interval);
        if (next == value)
            next = value + (up ? interval : -interval);
    }
    return std::clamp(next, getMinimum(), getMaximum());
}

bool KnobSlider::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Returning false leaves these key combinations for other handlers.
    if (mods.isCommandDown() || mods.isAltDown() || mods.isCtrlDown())
        return false;
    const int code = key.getKeyCode();
    const bool up = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey;
    const bool down = code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey;
    if (!up && !down)
        return false;
    // A disabled knob still consumes the arrow keys but keeps its value.
    if (!isEnabled())
        return true;
    const double next = valueAfterKey(up, mods.isShiftDown());
    // An unchanged value sends nothing; an owner callback, if set, takes the place of setValue.
    if (next != getValue())
    {
        if (onValueKeyed)
            onValueKeyed(next);
        else
            setValue(next, juce::sendNotificationSync);
    }
    return true;
}

} // namespace gravlox
