#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlox
{

// A step of the SEQUENCE page's grid: lit when the step plays, with marks for accent and slide,
// dimmed beyond the pattern length, outlined while selected or playing.
class StepPad final : public juce::Button
{
  public:
    explicit StepPad(int stepIndex);

    int index = 0;
    bool active = false;
    bool accent = false;
    bool slide = false;
    bool selected = false;
    bool inPattern = true;
    bool playing = false;

  protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

} // namespace gravlox
