#pragma once

#include "ui/controls/ValueKnob.h"
#include "ui/editor/EditSession.h"
#include "ui/editor/StepPad.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace gravlox
{

// The SEQUENCE page: the standalone's transport, the sequencer parameters (switch, rate choice,
// length and swing knobs), the grid of 64 step pads and the step editor. Step edits are not
// parameters: they change a copy of the pattern, submitted as an edit that reaches the sound
// without cutting it; a knob move is committed on the next tick.
class SequencePage final : public juce::Component
{
  public:
    explicit SequencePage(EditSession& session);

    // Pads, step editor and hint from the current pattern.
    void refresh();
    // The step editor written into the selected step and submitted.
    void commitSelectedStep();
    // Clicking pad `step`: toggles it, or only its accent, and selects it.
    void clickStep(int step, bool toggleAccent);
    // Outlines the pad of the step the audio thread last played.
    void refreshPlayhead();
    // Every timer tick: the transport button's text, and a knob edit made since the last.
    void tick();
    // Shows a refusal (of any edit of the editor) in the step hint until the next refresh.
    void showHint(const juce::String& text);
    bool editPending() const noexcept { return stepEditPending; }

    StepPad& stepPad(int index) { return *stepPads[static_cast<size_t>(index)]; }
    ValueKnob& stepKnob(int index) { return *stepKnobs[static_cast<size_t>(index)]; }
    juce::ToggleButton& accentButton() noexcept { return accentToggle; }
    juce::ToggleButton& slideButton() noexcept { return slideToggle; }
    juce::Label& hint() noexcept { return stepHintLabel; }
    juce::TextButton& playButton() noexcept { return playPatternButton; }
    juce::Slider& tempo() noexcept { return tempoSlider; }
    juce::Label& tempoLabel() noexcept { return tempoCaption; }
    // Switch, rate choice, length knob, swing knob.
    const std::vector<std::unique_ptr<juce::Component>>& sequencerControls() const noexcept
    {
        return controls;
    }
    int selectedStep() const noexcept { return selected; }
    int playingStep() const noexcept { return playing; }

    void resized() override;
    void paint(juce::Graphics& g) override;

  private:
    void playPatternClicked();
    bool submitPattern(const ostrel::PatchEdit& edit, const juce::String& actionName);
    int patternLength() const;

    EditSession& session;
    EditorModel& model;
    juce::TextButton playPatternButton{"PLAY PATTERN"};
    juce::Slider tempoSlider;
    juce::Label tempoCaption;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<std::unique_ptr<StepPad>> stepPads;
    std::vector<std::unique_ptr<ValueKnob>> stepKnobs;
    juce::ToggleButton accentToggle{"Accent"};
    juce::ToggleButton slideToggle{"Slide"};
    juce::Label stepHintLabel;
    int selected = 0;
    int playing = -1;
    bool updatingStepEditor = false;
    bool stepEditPending = false;
};

} // namespace gravlox
