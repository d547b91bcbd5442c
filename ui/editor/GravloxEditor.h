#pragma once

#include "plugin/EditorModel.h"
#include "ui/controls/LookAndFeel.h"
#include "ui/editor/AuditionPads.h"
#include "ui/editor/EditSession.h"
#include "ui/editor/EditorHeader.h"
#include "ui/editor/EditorTables.h"
#include "ui/editor/ExportPage.h"
#include "ui/editor/MakePage.h"
#include "ui/editor/SculptPage.h"
#include "ui/editor/SequencePage.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The plug-in's window: the header, a row of page tabs, one of the MAKE, SCULPT, SEQUENCE and
// EXPORT pages, and the footer of audition pads. It composes the pages, shows one of them, and
// runs the 33 ms timer that keeps them up to date.
//
// Message thread only, except parameterChanged, which only raises flags that the timer acts on.
class GravloxEditor final : public juce::AudioProcessorEditor,
                            public juce::Timer,
                            public juce::AudioProcessorValueTreeState::Listener
{
  public:
    explicit GravloxEditor(gravlox::EditorModel& model);
    ~GravloxEditor() override;

    // The only place that changes the page shown (0 MAKE, 1 SCULPT, 2 SEQUENCE, 3 EXPORT; others
    // are clamped).
    void selectPage(int page);
    int getCurrentPage() const noexcept { return currentPage; }
    // The SCULPT page's tab (0..4).
    void selectSculptSection(int section) { sculpt.selectSection(section); }
    int getSculptSection() const noexcept { return sculpt.section(); }

    gravlox::EditorHeader& header() noexcept { return editorHeader; }
    gravlox::EditSession& editSession() noexcept { return session; }
    juce::TextButton& pageTab(int page) { return pageTabs[static_cast<size_t>(page)]; }
    gravlox::MakePage& makePage() noexcept { return make; }
    gravlox::SculptPage& sculptPage() noexcept { return sculpt; }
    gravlox::SequencePage& sequencePage() noexcept { return sequence; }
    gravlox::ExportPage& exportPage() noexcept { return exporter; }
    gravlox::AuditionPads& auditionPads() noexcept { return pads; }
    // On the SEQUENCE page, at the tab row's right end: loading a sound keeps the pattern.
    juce::ToggleButton& keepPatternToggle() noexcept { return keepPatternButton; }
    juce::TooltipWindow& tooltips() noexcept { return tooltipWindow; }
    // The page area between the tab row and the footer, for the window's size.
    juce::Rectangle<int> pageBounds() const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyStateChanged(bool isKeyDown) override;
    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, Ctrl+F searches the presets, wherever the
    // focus is in the editor (a text field being typed in keeps its own keys).
    bool keyPressed(const juce::KeyPress& key) override;

    // Every 33 ms, or every 100 ms while nothing moves: status, meter, and the work that
    // parameter changes asked for.
    void timerCallback() override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    // Any thread: only raises the flags the timer acts on.
    void parameterChanged(const juce::String& parameterID, float newValue) override;

  private:
    void takeFocusOnceShown();
    // Back to the fast timer.
    void wake();
    void runTimerAt(int milliseconds);
    void takeBackLostFocus();
    // In the standalone application without an audio device: says so after a press or while
    // the pattern's transport runs.
    void explainSilence();
    void refreshPages();

    gravlox::EditorModel& model;

    // Members in this order; they are destroyed in reverse.
    gravlox::LookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow{this, 700};
    gravlox::EditSession session;
    gravlox::EditorHeader editorHeader;
    std::array<juce::TextButton, gravlox::editor::kPageCount> pageTabs;
    gravlox::MakePage make;
    gravlox::SculptPage sculpt;
    gravlox::SequencePage sequence;
    gravlox::ExportPage exporter;
    gravlox::AuditionPads pads;
    juce::ToggleButton keepPatternButton{"KEEP PATTERN"};

    std::atomic<bool> sequenceDirty{false};
    int currentPage = 0;
    int quietTicks = 0;
    bool focusTaken = false;
    bool focusWasInside = false; // on the last tick
    std::uint64_t lastBlockCount = 0;
    double lastBlockSeenMs = -1.0;
    bool silentPatternExplained = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GravloxEditor)
};
