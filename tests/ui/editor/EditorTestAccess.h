/*
 * A static-only helper that gives editor tests one flat set of names for the parts of a
 * GravloxEditor: header, page tabs, the make, sculpt, sequence and export pages, audition pads and
 * the curves tab. Most members return a reference to a live control so a test can read or drive
 * it. A few run an action instead, such as undo, export, clickStep or refreshPlayhead. Nothing is
 * stored: each call goes through the editor's accessors again, so results always reflect the
 * editor passed in.
 */
#pragma once

#include "ui/editor/GravloxEditor.h"

#include <vector>

// Short names for what editor tests reach through the pages' own interfaces.
struct GravloxEditorTestAccess
{
    // Collects pointers to every make-page knob in index order, with the count taken from
    // macroKnobCount.
    static std::vector<juce::Component*> macroKnobs(GravloxEditor& e)
    {
        std::vector<juce::Component*> knobs;
        for (int i = 0; i < e.makePage().macroKnobCount(); ++i)
            knobs.push_back(&e.makePage().macroKnob(i));
        return knobs;
    }
    static gravlox::ParameterKnob& macroKnob(GravloxEditor& e, int i) { return e.makePage().macroKnob(i); }
    static gravlox::NotePad& pad(GravloxEditor& e, int i) { return e.auditionPads().pad(i); }
    static juce::TextButton& pageTab(GravloxEditor& e, int i) { return e.pageTab(i); }
    static juce::TextButton& sculptTab(GravloxEditor& e, int i) { return e.sculptPage().tab(i); }
    // auto& keeps the exact reference type panels() returns, so tests can unpack its (tab, panel)
    // pairs with structured bindings without copying.
    static auto& sectionPanels(GravloxEditor& e) { return e.sculptPage().panels(); }
    static juce::Component& preview(GravloxEditor& e) { return e.makePage().preview(); }
    static juce::Label& peakLabel(GravloxEditor& e) { return e.header().peakReadout(); }
    static juce::Label& soundStatus(GravloxEditor& e) { return e.header().soundStatus(); }
    static gravlox::LevelMeter& meter(GravloxEditor& e) { return e.header().meter(); }
    static gravlox::PresetSelector& presetSelector(GravloxEditor& e) { return e.header().presetSelector(); }
    static juce::TextButton& previousPreset(GravloxEditor& e) { return e.header().previousPresetButton(); }
    static juce::TextButton& nextPreset(GravloxEditor& e) { return e.header().nextPresetButton(); }
    // The session's error text is dropped, and only the success flag reaches the test.
    static bool undo(GravloxEditor& e)
    {
        juce::String error;
        return e.editSession().undo(error);
    }
    static juce::TextButton& undoButton(GravloxEditor& e) { return e.header().undoHistoryButton(); }
    static juce::TextButton& redoButton(GravloxEditor& e) { return e.header().redoHistoryButton(); }
    static int shownPreset(GravloxEditor& e) { return e.header().shownPreset(); }
    static void expirePresetRefusal(GravloxEditor& e) { e.header().expireRefusal(); }
    static juce::Component& outputCaption(GravloxEditor& e) { return e.header().outputCaptionLabel(); }
    static juce::TooltipWindow& tooltips(GravloxEditor& e) { return e.tooltips(); }
    // A running count of preview requests. Tests compare it against a baseline taken earlier
    // instead of reading an absolute value.
    static std::uint64_t previewRequests(GravloxEditor& e) { return e.makePage().previewRequests(); }
    static gravlox::StepPad& stepPad(GravloxEditor& e, int i) { return e.sequencePage().stepPad(i); }
    static gravlox::ValueKnob& stepKnob(GravloxEditor& e, int i) { return e.sequencePage().stepKnob(i); }
    static juce::ToggleButton& accentToggle(GravloxEditor& e) { return e.sequencePage().accentButton(); }
    static juce::ToggleButton& slideToggle(GravloxEditor& e) { return e.sequencePage().slideButton(); }
    static juce::Label& stepHint(GravloxEditor& e) { return e.sequencePage().hint(); }
    static juce::TextButton& playPattern(GravloxEditor& e) { return e.sequencePage().playButton(); }
    static juce::Slider& tempoSlider(GravloxEditor& e) { return e.sequencePage().tempo(); }
    static juce::Label& tempoCaption(GravloxEditor& e) { return e.sequencePage().tempoLabel(); }
    // As with sectionPanels, auto& passes on the page's own reference type unchanged.
    static auto& sequencerControls(GravloxEditor& e) { return e.sequencePage().sequencerControls(); }
    static int selectedStep(GravloxEditor& e) { return e.sequencePage().selectedStep(); }
    static int playingStep(GravloxEditor& e) { return e.sequencePage().playingStep(); }
    static bool stepEditPending(GravloxEditor& e) { return e.sequencePage().editPending(); }
    static void refreshPlayhead(GravloxEditor& e) { e.sequencePage().refreshPlayhead(); }
    // The shift flag is passed through as given, so a test can click a step with or without shift.
    static void clickStep(GravloxEditor& e, int step, bool shift) { e.sequencePage().clickStep(step, shift); }
    // Holds references, not copies, so reading status later sees the label's current text. A value
    // of this type must be built all at once.
    struct ExportPage
    {
        juce::Label& status;
        juce::TextButton& renderFloat;
        juce::TextButton& renderPcm;
        juce::TextButton& exportMidi;
        gravlox::FileDragChip& chip;
        juce::TextButton& showFiles;
    };
    // The initializers follow the field order: status, the three export buttons, chip, showFiles.
    static ExportPage exportPage(GravloxEditor& e)
    {
        auto& page = e.exportPage();
        return {page.status(), page.renderFloatButton(), page.renderPcmButton(), page.exportMidiButton(),
                page.chip(),   page.showFilesButton()};
    }
    static void exportAudio(GravloxEditor& e, ostrel::WaveEncoding encoding)
    {
        e.exportPage().exportAudio(encoding);
    }
    static void exportMidi(GravloxEditor& e) { e.exportPage().exportMidi(); }
    static bool exportBusy(GravloxEditor& e) { return e.exportPage().busy(); }
    // Indexed by pad, matching pad(i). In the window tests, holding V sets keyHeld(3).
    static bool keyHeld(GravloxEditor& e, int i) { return e.auditionPads().keyHeld(i); }

    // Curves tab.
    static gravlox::CurveView& curveView(GravloxEditor& e) { return e.sculptPage().curves().view(); }
    static juce::ComboBox& curveChoice(GravloxEditor& e) { return e.sculptPage().curves().curveSelector(); }
    static juce::ComboBox& nodeChoice(GravloxEditor& e) { return e.sculptPage().curves().nodeSelector(); }
    static gravlox::ValueKnob& nodeKnob(GravloxEditor& e, int i)
    {
        return e.sculptPage().curves().nodeKnob(i);
    }
    static juce::ToggleButton& keytrackToggle(GravloxEditor& e)
    {
        return e.sculptPage().curves().keytrackButton();
    }
    static juce::ToggleButton& phaseLockToggle(GravloxEditor& e)
    {
        return e.sculptPage().curves().phaseLockButton();
    }
    static bool curveEditPending(GravloxEditor& e) { return e.sculptPage().curves().editPending(); }
    // Returns the curves tab's own string by const reference, so it reflects the tab's current
    // refusal text.
    static const juce::String& curveRefusal(GravloxEditor& e) { return e.sculptPage().curves().refusal(); }
};
