#pragma once

#include "ui/editor/GravloxEditor.h"

#include <vector>

// What editor tests read of the editor's insides.
struct GravloxEditorTestAccess
{
    static std::vector<juce::Component*> macroKnobs(GravloxEditor& e)
    {
        std::vector<juce::Component*> knobs;
        for (auto& knob : e.macroKnobs)
            knobs.push_back(knob.get());
        return knobs;
    }
    static gravlox::ParameterKnob& macroKnob(GravloxEditor& e, int i)
    {
        return *e.macroKnobs[static_cast<size_t>(i)];
    }
    static GravloxEditor::NotePad& pad(GravloxEditor& e, int i)
    {
        return *e.notePads[static_cast<size_t>(i)];
    }
    static juce::TextButton& pageTab(GravloxEditor& e, int i) { return e.pageTabs[static_cast<size_t>(i)]; }
    static juce::TextButton& sculptTab(GravloxEditor& e, int i)
    {
        return e.sculptTabs[static_cast<size_t>(i)];
    }
    static auto& sectionPanels(GravloxEditor& e) { return e.sectionPanels; }
    static juce::Component& preview(GravloxEditor& e) { return e.waveformPreview; }
    static juce::Label& peakLabel(GravloxEditor& e) { return e.peakLabel; }
    static juce::Label& soundStatus(GravloxEditor& e) { return e.soundStatusLabel; }
    static gravlox::LevelMeter& meter(GravloxEditor& e) { return e.outputMeter; }
    static gravlox::PresetSelector& presetSelector(GravloxEditor& e) { return e.presetSelector; }
    static juce::TextButton& previousPreset(GravloxEditor& e) { return e.previousPresetButton; }
    static juce::TextButton& nextPreset(GravloxEditor& e) { return e.nextPresetButton; }
    static int shownPreset(const GravloxEditor& e) { return e.shownPreset; }
    // Ends the few seconds in which the status line shows a refused preset choice.
    static void expirePresetRefusal(GravloxEditor& e) { e.presetRefusalUntil = juce::Time::getMillisecondCounter(); }
    static juce::Component& outputCaption(GravloxEditor& e) { return e.outputCaption; }
    static juce::TooltipWindow& tooltips(GravloxEditor& e) { return e.tooltipWindow; }
    static std::uint64_t previewRequests(const GravloxEditor& e) { return e.previewRequests; }
    static GravloxEditor::StepPad& stepPad(GravloxEditor& e, int i)
    {
        return *e.stepPads[static_cast<size_t>(i)];
    }
    static gravlox::ValueKnob& stepKnob(GravloxEditor& e, int i)
    {
        return *e.stepKnobs[static_cast<size_t>(i)];
    }
    static juce::ToggleButton& accentToggle(GravloxEditor& e) { return e.accentToggle; }
    static juce::ToggleButton& slideToggle(GravloxEditor& e) { return e.slideToggle; }
    static juce::Label& stepHint(GravloxEditor& e) { return e.stepHintLabel; }
    static juce::TextButton& playPattern(GravloxEditor& e) { return e.playPatternButton; }
    static juce::Slider& tempoSlider(GravloxEditor& e) { return e.tempoSlider; }
    static juce::Label& tempoCaption(GravloxEditor& e) { return e.tempoCaption; }
    static auto& sequencerControls(GravloxEditor& e) { return e.sequencerControls; }
    static int selectedStep(const GravloxEditor& e) { return e.selectedStep; }
    static int playingStep(const GravloxEditor& e) { return e.playingStep; }
    static bool stepEditPending(const GravloxEditor& e) { return e.stepEditPending; }
    static void refreshPlayhead(GravloxEditor& e) { e.refreshPlayhead(); }
    static void clickStep(GravloxEditor& e, int step, bool shift) { e.clickStep(step, shift); }
    struct ExportPage
    {
        juce::Label& status;
        juce::TextButton& renderFloat;
        juce::TextButton& renderPcm;
        juce::TextButton& exportMidi;
        gravlox::FileDragChip& chip;
        juce::TextButton& showFiles;
    };
    static ExportPage exportPage(GravloxEditor& e)
    {
        return {e.exportStatusLabel, e.renderFloatButton, e.renderPcmButton,
                e.exportMidiButton,  e.exportChip,        e.showFilesButton};
    }
    static void exportAudio(GravloxEditor& e, ostrel::WaveEncoding encoding) { e.exportAudio(encoding); }
    static void exportMidi(GravloxEditor& e) { e.exportMidi(); }
    static bool exportBusy(const GravloxEditor& e) { return e.exportBusy; }
    static bool keyHeld(const GravloxEditor& e, int i) { return e.keyHeld[static_cast<size_t>(i)]; }

    // Curves tab.
    static gravlox::CurveView& curveView(GravloxEditor& e) { return e.curveView; }
    static juce::ComboBox& curveChoice(GravloxEditor& e) { return e.curveChoice; }
    static juce::ComboBox& nodeChoice(GravloxEditor& e) { return e.nodeChoice; }
    static gravlox::ValueKnob& nodeKnob(GravloxEditor& e, int i) { return *e.nodeKnobs[static_cast<size_t>(i)]; }
    static juce::ToggleButton& keytrackToggle(GravloxEditor& e) { return e.keytrackToggle; }
    static juce::ToggleButton& phaseLockToggle(GravloxEditor& e) { return e.phaseLockToggle; }
    static bool curveEditPending(const GravloxEditor& e) { return e.curveEditPending; }
    static const juce::String& curveRefusal(const GravloxEditor& e) { return e.curveRefusal; }
};
