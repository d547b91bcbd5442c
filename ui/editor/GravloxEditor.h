#pragma once

#include "export/WaveEncoder.h"
#include "plugin/EditorModel.h"
#include "ui/controls/CurveView.h"
#include "ui/controls/FileDragChip.h"
#include "ui/controls/LevelMeter.h"
#include "ui/controls/LookAndFeel.h"
#include "ui/controls/ParameterChoice.h"
#include "ui/controls/ParameterKnob.h"
#include "ui/controls/ParameterSwitch.h"
#include "ui/controls/SectionPanel.h"
#include "ui/controls/ValueKnob.h"
#include "ui/controls/WaveformPreview.h"
#include "ui/editor/EditorTables.h"
#include "ui/editor/PresetSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The plug-in's window: a header shared by all pages (preset block, output meter, page tabs),
// the MAKE, SCULPT, SEQUENCE and EXPORT pages, and a footer of audition pads.
//
// Message thread only, except parameterChanged, which only raises flags that the 33 ms timer
// acts on.
class GravloxEditor final : public juce::AudioProcessorEditor,
                            public juce::Timer,
                            public juce::AudioProcessorValueTreeState::Listener
{
  public:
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

    // A step of the SEQUENCE page's grid: lit when the step plays, with marks for accent and
    // slide, dimmed beyond the pattern length, outlined while selected or playing.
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

    explicit GravloxEditor(gravlox::EditorModel& model);
    ~GravloxEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyStateChanged(bool isKeyDown) override;

    // The only places that change what is shown: the page (0 MAKE, 1 SCULPT, 2 SEQUENCE,
    // 3 EXPORT; others are clamped) and the SCULPT page's tab (0..4).
    void selectPage(int page);
    void selectSculptSection(int section);

    int getCurrentPage() const noexcept { return currentPage; }
    int getSculptSection() const noexcept { return sculptSection; }

    // Asks the MAKE page's preview to render the current sound (not while the processor keeps
    // a project state it could not read). While the MAKE page is hidden the request waits until
    // the page is shown.
    void requestPreview();

    // The header's preset block and status line (PresetHeader.cpp). The selector shows the
    // current patch's factory preset ("Init 808" for any other name), or nothing while the
    // processor keeps a project state it could not read.
    void syncPresetSelector();
    // The selector's change handler: `index` is the factory preset chosen, -1 for Init.
    void requestPresetSelection(int index);
    // Submits Init (-1) or a factory preset. `confirmed` with the status revision the user's
    // confirmation was opened with replaces a retained project state.
    void applyPresetSelection(int index, bool confirmed, std::uint64_t token);
    // The status line, the preview's retained-state notice, the selector and the recovery
    // alert, from the processor's sound status (constructor and every timer tick).
    void refreshSoundStatus();

    // The SCULPT page's Curves tab: fills its controls from the current patch, and submits the
    // selected node as the knobs and toggles set it (nothing with an empty curve).
    void refreshCurveEditor();
    void commitCurveEditor();
    // The SEQUENCE page: pads, step editor and hint from the processor's pattern; the step
    // editor written into the selected step and submitted; the playing step's highlight.
    void refreshSequence();
    void commitSelectedStep();
    void refreshPlayhead();

    // Small caption labels ("OUTPUT", "TEMPO").
    static void styleCaption(juce::Label& label, const juce::String& text);

    // Every 33 ms: status, meter, and the work that parameter changes asked for.
    void timerCallback() override;
    // Any thread: only raises the flags the timer acts on.
    void parameterChanged(const juce::String& parameterID, float newValue) override;

  private:
    void buildHeader();
    void buildPresetBlock();
    void stepPreset(int direction);
    void showPresetRefusal(const juce::String& text);
    void buildMakePage();
    void buildSculptPage();
    void buildSequencePage();
    void buildFooter();
    void clickStep(int step, bool toggleAccent);
    void playPatternClicked();
    bool submitPattern(const ostrel::PatchEdit& edit);
    // Submits one of the editor's own edits; when nothing else changed the patch since the
    // header last looked, the header takes the edit's revision as seen, so that only changes
    // from elsewhere (a host restore) refresh the pages.
    bool submitOwnEdit(const ostrel::PatchEdit& edit, juce::String& error);
    int patternLength() const;
    void buildExportPage();
    void padStateChanged(int pad);
    void sendAudition(int pad, bool on);
    void updateMeter();
    void takeFocusOnceShown();

    // EXPORT page (ExportPage.cpp).
    void exportAudio(ostrel::WaveEncoding encoding);
    void exportMidi();
    void beginExport(const gravlox::ExportStart& start);
    void finishExport(const gravlox::ExportOutcome& outcome);
    void showExportedFiles();
    // Buttons enabled exactly when no export runs and no unread state is retained.
    void applyExportButtonsEnabled(bool stateRetained);
    void showExportPage(bool shown);

    // Layout of each region, in resized(); `body` is the page area between tabs and footer.
    void layoutHeader(int width, int height);
    void layoutMakePage(juce::Rectangle<int> body);
    void layoutSculptPage(juce::Rectangle<int> body);
    void layoutSequencePage(juce::Rectangle<int> body);
    void paintSequencePanels(juce::Graphics& g, juce::Rectangle<int> body);
    void layoutExportPage(juce::Rectangle<int> body);
    void layoutFooter(int width, int height);
    void paintExportCards(juce::Graphics& g, juce::Rectangle<int> body);

    // The Curves tab, in CurveEditor.cpp.
    void buildCurveEditor();
    void layoutCurveEditor(juce::Rectangle<int> body);
    void paintCurveEditor(juce::Graphics& g, juce::Rectangle<int> body);
    void curveNodeSelected(int node);
    void curveNodeMoved(int node, float time, float value);
    void curveKnobChanged(int knob);
    void showCurveRefusal(const juce::String& error);
    bool curvesTabShown() const noexcept;

    gravlox::EditorModel& processor;

    // Members in this order; they are destroyed in reverse.
    gravlox::LookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow{this, 700};

    // Header, all pages.
    juce::TextButton previousPresetButton{"<"};
    juce::TextButton nextPresetButton{">"};
    gravlox::PresetSelector presetSelector;
    juce::Label soundStatusLabel;
    gravlox::LevelMeter outputMeter;
    juce::Label peakLabel;
    juce::Label outputCaption;
    std::array<juce::TextButton, gravlox::editor::kPageCount> pageTabs;

    // MAKE page.
    gravlox::WaveformPreview waveformPreview;
    std::vector<std::unique_ptr<gravlox::ParameterKnob>> macroKnobs;

    // SCULPT page: tabs and the section panels, each with the tab that shows it.
    std::array<juce::TextButton, gravlox::editor::kSculptTabCount> sculptTabs;
    std::vector<std::pair<int, std::unique_ptr<gravlox::SectionPanel>>> sectionPanels;

    // SEQUENCE page: the standalone's transport, the sequencer parameters (switch, rate choice,
    // length and swing knobs), the 64 pads and the step editor.
    juce::TextButton playPatternButton{"PLAY PATTERN"};
    juce::Slider tempoSlider;
    juce::Label tempoCaption;
    std::vector<std::unique_ptr<juce::Component>> sequencerControls;
    std::vector<std::unique_ptr<StepPad>> stepPads;
    std::vector<std::unique_ptr<gravlox::ValueKnob>> stepKnobs;
    juce::ToggleButton accentToggle{"Accent"};
    juce::ToggleButton slideToggle{"Slide"};
    juce::Label stepHintLabel;
    // EXPORT page.
    juce::Label exportStatusLabel;
    juce::TextButton renderFloatButton;
    juce::TextButton renderPcmButton;
    juce::TextButton exportMidiButton;
    gravlox::FileDragChip exportChip;
    juce::TextButton showFilesButton;
    bool exportBusy = false;

    // SCULPT page, Curves tab.
    gravlox::CurveView curveView;
    juce::ComboBox curveChoice;
    juce::ComboBox nodeChoice;
    std::array<std::unique_ptr<gravlox::ValueKnob>, 3> nodeKnobs; // Time, Value, Tension
    juce::ToggleButton keytrackToggle{"Keytrack node"};
    juce::ToggleButton phaseLockToggle{"Phase lock"};
    juce::String curveRefusal; // shown instead of the tab's hint until the next accepted edit
    bool updatingCurveEditor = false;
    bool curveEditPending = false;

    // Footer, all pages.
    std::vector<std::unique_ptr<NotePad>> notePads;
    std::array<bool, gravlox::editor::kPadCount> keyHeld{};
    std::array<bool, gravlox::editor::kPadCount> padHeld{};

    std::atomic<bool> previewPending{false};
    std::atomic<bool> sequenceDirty{false};
    float displayPeak = 0.0f;
    int currentPage = 0;
    // The header's preset state: -1 nothing (retained state), 0 Init, i + 1 factory preset i.
    int shownPreset = 0;
    bool wasRetained = false;
    bool recoveryAlertShown = false;
    std::uint64_t syncedRevision = 0; // the status revision the selector was last synced to
    // A refused preset choice, shown in the status line until the given time (milliseconds).
    juce::String presetRefusal;
    juce::uint32 presetRefusalUntil = 0;
    int sculptSection = 0;
    bool focusTaken = false;
    int selectedStep = 0;
    int playingStep = -1;
    bool updatingStepEditor = false;
    bool stepEditPending = false;      // a step knob moved; the next tick commits it
    std::uint64_t previewRequests = 0; // renders asked of the preview, for diagnostics

    friend struct GravloxEditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GravloxEditor)
};
