#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlox
{

// An audition pad of the footer: lit while pressed or while its computer key is held.
class NotePad final : public juce::Button
{
  public:
    NotePad(const juce::String& note, const juce::String& key, bool root);

    juce::String noteName;
    juce::String keyName;
    bool isRoot = false;

  protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

} // namespace gravlox
