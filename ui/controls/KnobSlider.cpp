#include "ui/controls/KnobSlider.h"

namespace gravlox
{

KnobSlider::KnobSlider()
{
    // The fine mode below replaces JUCE's own Shift behaviour (velocity mode), which moves the
    // value by the drag's speed: the same 200 pixels gave +0.3 dB slowly and +4.8 dB quickly.
    setVelocityBasedMode(false);
    setVelocityModeParameters(1.0, 1, 0.0, false, juce::ModifierKeys::noModifiers);
    setPopupMenuEnabled(false);
}

juce::MouseEvent KnobSlider::scaled(const juce::MouseEvent& e)
{
    const auto moved = e.position - lastPointer;
    lastPointer = e.position;
    shownPointer += e.mods.isShiftDown() ? moved * kFineRatio : moved;
    return e.withNewPosition(shownPointer);
}

void KnobSlider::mouseDown(const juce::MouseEvent& e)
{
    menuPress = e.mods.isPopupMenu();
    if (menuPress)
    {
        if (onMenuRequested)
            onMenuRequested();
        return;
    }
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
    fine.deltaX *= kFineRatio;
    fine.deltaY *= kFineRatio;
    juce::Slider::mouseWheelMove(e, fine);
}

} // namespace gravlox
