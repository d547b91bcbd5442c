#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlox::test
{

// A mouse event on `component` at `position` (component coordinates) for a press made at
// `pressedAt`, as JUCE hands it to the component's mouse handlers.
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                                     juce::Point<float> pressedAt, juce::ModifierKeys modifiers = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, pressedAt, now,
                            1, position != pressedAt);
}

// Press at `from`, drag through `to` (one drag event each), release at the last point.
template <typename Points>
void pressDragRelease(juce::Component& component, juce::Point<float> from, const Points& to,
                      juce::ModifierKeys modifiers = {})
{
    const auto pressModifiers = modifiers.withFlags(juce::ModifierKeys::leftButtonModifier);
    component.mouseDown(mouseEventAt(component, from, from, pressModifiers));
    auto last = from;
    for (auto point : to)
    {
        component.mouseDrag(mouseEventAt(component, point, from, pressModifiers));
        last = point;
    }
    component.mouseUp(mouseEventAt(component, last, from, modifiers));
}

} // namespace gravlox::test
