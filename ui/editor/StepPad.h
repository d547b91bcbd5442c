#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gravlox
{

// A step of the SEQUENCE page's grid: lit when the step plays, filled as high as its velocity,
// with marks for what it holds (accent, slide, pitch offset, ratchets, a timing tick, a dotted
// edge below 100 % chance), dimmed beyond the pattern length, outlined while selected and
// underlined while playing.
//
// The mouse belongs to the page: a press, the drag that follows it and the release go to the
// `on...` handlers (the page selects, toggles and paints from them); the button's click remains
// for accessibility clients and keys.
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
    int pitch = 0;   // semitones; shown when not 0
    int repeats = 1; // ratchets; shown above 1
    float velocity = 0.8f;
    float chance = 1.0f;
    float timing = 0.0f; // in steps, -0.49..0.49

    std::function<void(const juce::MouseEvent&)> onPress, onDrag, onRelease;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

  protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

} // namespace gravlox
