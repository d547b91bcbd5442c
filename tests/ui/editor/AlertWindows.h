#pragma once

// The alert windows the editor opens, as JUCE keeps them in its modal stack, and their buttons.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace gravlox::test
{

// The alert windows currently open, the most recent first.
inline std::vector<juce::AlertWindow*> openAlerts()
{
    std::vector<juce::AlertWindow*> alerts;
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(modal.getModalComponent(i)))
            alerts.push_back(alert);
    return alerts;
}

inline std::vector<juce::TextButton*> alertButtons(juce::AlertWindow& alert)
{
    std::vector<juce::TextButton*> buttons;
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            buttons.push_back(button);
    return buttons;
}

inline std::vector<juce::String> alertButtonTexts(juce::AlertWindow& alert)
{
    std::vector<juce::String> texts;
    for (auto* button : alertButtons(alert))
        texts.push_back(button->getButtonText());
    return texts;
}

inline juce::TextButton* alertButton(juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* button : alertButtons(alert))
        if (button->getButtonText() == text)
            return button;
    return nullptr;
}

} // namespace gravlox::test
