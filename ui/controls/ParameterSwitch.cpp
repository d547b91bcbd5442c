#include "ui/controls/ParameterSwitch.h"

namespace gravlox
{

ParameterSwitch::ParameterSwitch(juce::AudioProcessorValueTreeState& tree, std::string_view identifier,
                                 const juce::String& label)
{
    toggle.setButtonText(label);
    toggle.setTitle(label);
    if (auto* parameter =
            tree.getParameter(juce::String::fromUTF8(identifier.data(), static_cast<int>(identifier.size()))))
        attachment = std::make_unique<juce::ButtonParameterAttachment>(*parameter, toggle);
    addAndMakeVisible(toggle);
}

ParameterSwitch::~ParameterSwitch() = default;

void ParameterSwitch::resized()
{
    // The switch lines up with the boxes of knobs and choices below their captions.
    const int t = juce::jmin(getHeight(), 20);
    toggle.setBounds(0, t, getWidth(), juce::jmin(getHeight() - t, 30));
}

} // namespace gravlox
