#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string_view>

namespace gravlox
{

// A captioned drop-down bound to a choice parameter. Without such a parameter it is empty and
// follows nothing.
class ParameterChoice : public juce::Component
{
  public:
    ParameterChoice(juce::AudioProcessorValueTreeState& tree, std::string_view identifier);
    ~ParameterChoice() override;

    void resized() override;

    juce::Label caption;
    juce::ComboBox box;
    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterChoice)
};

} // namespace gravlox
