#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>


namespace gravlox::test
{

// A control's bounds in its editor's coordinates, whichever page or part holds it.
inline juce::Rectangle<int> inEditor(const juce::Component& component)
{
    const auto* editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (editor == nullptr)
        return component.getBounds();
    return editor->getLocalArea(&component, component.getLocalBounds());
}

// Whether the control is shown in its editor: it and every part that holds it are visible (the
// editor itself need not be on screen).
inline bool shownInEditor(const juce::Component& component)
{
    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (dynamic_cast<const juce::AudioProcessorEditor*>(c) != nullptr)
            return true;
        if (!c->isVisible())
            return false;
    }
    return true;
}

inline juce::Rectangle<int> inEditor(const juce::Component* component)
{
    return inEditor(*component);
}

inline bool shownInEditor(const juce::Component* component)
{
    return shownInEditor(*component);
}

template <typename Owner> juce::Rectangle<int> inEditor(const std::unique_ptr<Owner>& component)
{
    return inEditor(*component);
}

template <typename Owner> bool shownInEditor(const std::unique_ptr<Owner>& component)
{
    return shownInEditor(*component);
}

} // namespace gravlox::test
