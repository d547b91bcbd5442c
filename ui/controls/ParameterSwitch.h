#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string_view>

namespace gravlox
{

// A labelled on/off switch bound to a parameter; inert when the tree lacks it.
class ParameterSwitch : public juce::Component
{
  public:
    ParameterSwitch(juce::AudioProcessorValueTreeState& tree, std::string_view identifier,
                    const juce::String& label);
    ~ParameterSwitch() override;

    void resized() override;

    juce::ToggleButton toggle;
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterSwitch)
};

} // namespace gravlox
