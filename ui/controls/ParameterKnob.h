#pragma once

#include "ui/controls/ValueKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string_view>

namespace gravlox
{

// A ValueKnob bound to a host parameter: it follows automation, moves the parameter, shows the
// parameter's value text and returns to its default on double-click. For an identifier the
// tree lacks it shows its caption and readout but follows nothing.
class ParameterKnob : public ValueKnob
{
  public:
    // An empty `label` shows the parameter's own name.
    ParameterKnob(juce::AudioProcessorValueTreeState& tree, std::string_view identifier,
                  const juce::String& label);
    ~ParameterKnob() override;

    std::unique_ptr<juce::SliderParameterAttachment> attachment;

  protected:
    // One host gesture around the change.
    void setValueFromUser(double value) override;
    // The host's own items for the parameter (automation, MIDI learn), where the format has them.
    void addMenuItems(juce::PopupMenu& menu) override;

  private:
    juce::RangedAudioParameter* parameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterKnob)
};

} // namespace gravlox
