#pragma once

#include "model/PatternTools.h"
#include "ui/controls/ValueKnob.h"
#include "ui/editor/EditSession.h"
#include "ui/editor/StepLanes.h"
#include "ui/editor/StepPad.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace gravlox
{

// The SEQUENCE page: the standalone's transport, the sequencer parameters (switch, rate choice,
// length and swing knobs), the grid of 64 step pads and the step editor. Step edits are not
// parameters: they change a copy of the pattern, submitted as an edit that reaches the sound
// without cutting it; a knob move is committed on the next tick.
//
// The mouse selects (right-click, Alt-click), toggles (click, Shift-click for the accent) and
// paints (a drag sets every pad it crosses as the first one became); the keys move the
// selection (arrows), toggle it (Space, Shift+Space) and run the pattern tools of the PATTERN
// menu. Every change is one step of the undo history.
class SequencePage final : public juce::Component
{
  public:
    explicit SequencePage(EditSession& session);
    ~SequencePage() override;

    // Pads, step editor and hint from the current pattern.
    void refresh();
    // The step editor written into the selected step and submitted.
    void commitSelectedStep();
    // Clicking pad `step`: toggles it, or only its accent, and selects it.
    void clickStep(int step, bool toggleAccent);
    // Shows step `step` in the step editor without changing the pattern.
    void selectStep(int step);
    // Moves the selection `by` steps, wrapping within the pattern length.
    void moveSelection(int by);

    // Pattern tools, each one named step of the undo history. They work on the steps that
    // play (the pattern length); false when the edit was refused (the hint then says why).
    void copyPattern();
    bool pastePattern(); // from the system clipboard
    bool pasteText(const juce::String& text);
    bool clearPattern();
    bool shiftPattern(int by); // rotates within the pattern length
    bool reversePattern();
    bool duplicatePattern(); // the steps again after them, at twice the length
    bool randomizePattern(const ostrel::RandomPatternSettings& settings);
    // Randomize with the settings of the randomize panel and the next seed.
    bool randomizeAgain();
    void showToolsMenu();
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
    juce::TextButton& toolsButton() noexcept { return patternToolsButton; }
    // The lanes in place of the step editor's knobs, or the knobs.
    void showLanes(bool shown);
    bool lanesShown() const noexcept { return lanesToggle.getToggleState(); }
    juce::TextButton& lanesButton() noexcept { return lanesToggle; }
    StepLanes& stepLanes() noexcept { return lanes; }
    ostrel::RandomPatternSettings& randomSettings() noexcept { return randomize; }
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
    bool keyPressed(const juce::KeyPress& key) override;

  private:
    // One press and drag over the pads: every pad crossed is set as the first one became.
    struct PaintStroke
    {
        bool down = false;
        bool accents = false; // Shift held at the press: accents are painted
        bool value = false;   // what each pad crossed becomes
        bool gesture = false; // a second pad was reached: the stroke is one named gesture
        std::array<bool, ostrel::kPatternStepCapacity> painted{};
    };

    void playPatternClicked();
    // What a key does on this page; empty for keys it leaves to the editor.
    std::function<void()> keyAction(const juce::KeyPress& key);
    bool submitPattern(const ostrel::PatchEdit& edit, const juce::String& actionName);
    int patternLength() const;
    void setPatternLength(int steps);
    void showStepFields(StepPad& pad, const ostrel::PatternStep& step, bool isSelected, bool inPattern);
    void padPressed(int step, const juce::MouseEvent& e);
    void padDragged(const juce::MouseEvent& e);
    void padReleased();
    bool submitStroke();
    void drawLane(const std::vector<StepLanes::StepValue>& changes);
    bool applyTool(const juce::String& actionName,
                   const std::function<void(ostrel::PatternState&, int)>& tool);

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
    juce::TextButton patternToolsButton{"PATTERN"};
    juce::TextButton lanesToggle{"LANES"};
    StepLanes lanes;
    PaintStroke stroke;
    ostrel::RandomPatternSettings randomize;
    std::uint64_t nextSeed = 1;
    int selected = 0;
    int playing = -1;
    bool updatingStepEditor = false;
    bool stepEditPending = false;
};

} // namespace gravlox
