#include "ui/editor/GravloxEditor.h"

#include "model/ParameterCatalogue.h"
#include "ui/controls/Theme.h"
#include "ui/editor/SectionSpecs.h"

#include <cmath>

using namespace gravlox::editor;
namespace theme = gravlox::theme;

namespace
{

constexpr int kTimerMilliseconds = 33;

juce::String parameterKey(const ostrel::ParameterDescriptor& descriptor)
{
    return juce::String::fromUTF8(descriptor.key.data(), static_cast<int>(descriptor.key.size()));
}

template <typename Visit> void forEachParameterKey(Visit&& visit)
{
    const auto* descriptors = ostrel::parameterDescriptors();
    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
        visit(parameterKey(descriptors[i]));
}

} // namespace

GravloxEditor::GravloxEditor(gravlox::EditorModel& model)
    : juce::AudioProcessorEditor(model.audioProcessor()), processor(model)
{
    buildHeader();
    buildMakePage();
    buildSculptPage();
    buildSequencePage();
    buildExportPage();
    buildCurveEditor();
    buildFooter();

    setLookAndFeel(&lookAndFeel);
    setResizable(true, true);
    setResizeLimits(940, 700, 1600, 1100);
    setWantsKeyboardFocus(true);

    for (int i = 0; i < kPageCount; ++i)
    {
        auto& tab = pageTabs[static_cast<size_t>(i)];
        const juce::String text = kPageNames[static_cast<size_t>(i)];
        tab.setButtonText(text);
        tab.setTitle(text);
        tab.setDescription("Open the " + text.toLowerCase() + " page");
        tab.setTooltip(tab.getDescription());
        tab.setRadioGroupId(1);
        tab.setClickingTogglesState(true);
        tab.onClick = [this, i] { selectPage(i); };
        addAndMakeVisible(tab);
    }

    forEachParameterKey([this](const juce::String& key)
                        { processor.parameterTree().addParameterListener(key, this); });

    setSize(1040, 740);

    syncPresetSelector();
    refreshSoundStatus();
    refreshCurveEditor();
    refreshSequence();
    selectSculptSection(0);
    selectPage(kMakePage);
    requestPreview();

    startTimer(kTimerMilliseconds);
}

GravloxEditor::~GravloxEditor()
{
    stopTimer();
    forEachParameterKey([this](const juce::String& key)
                        { processor.parameterTree().removeParameterListener(key, this); });

    // No audition note is left sounding.
    for (int i = 0; i < kPadCount; ++i)
        if (keyHeld[static_cast<size_t>(i)] || padHeld[static_cast<size_t>(i)])
            sendAudition(i, false);

    setLookAndFeel(nullptr);
}

void GravloxEditor::buildHeader()
{
    soundStatusLabel.setComponentID("sound-status");
    soundStatusLabel.setFont(theme::font(10.5f, true));
    soundStatusLabel.setJustificationType(juce::Justification::centred);
    outputMeter.setTitle("Output level");
    peakLabel.setFont(theme::font(11.5f, true));
    peakLabel.setColour(juce::Label::textColourId, theme::muted);
    peakLabel.setJustificationType(juce::Justification::centredRight);
    peakLabel.setText("-inf dBFS", juce::dontSendNotification);
    styleCaption(outputCaption, "OUTPUT");
    outputCaption.setJustificationType(juce::Justification::centredLeft);

    for (auto* c :
         std::initializer_list<juce::Component*>{&previousPresetButton, &nextPresetButton, &presetSelector,
                                                 &soundStatusLabel, &outputMeter, &peakLabel, &outputCaption})
        addAndMakeVisible(c);
    buildPresetBlock();
}

void GravloxEditor::buildMakePage()
{
    waveformPreview.setTitle("Waveform preview");
    waveformPreview.setDescription("The current sound, rendered as one hit on C1");
    waveformPreview.setComponentID("waveform-preview");
    waveformPreview.startThread(juce::Thread::Priority::low);
    addAndMakeVisible(waveformPreview);

    for (size_t i = 0; i < kMacroIds.size(); ++i)
    {
        auto knob =
            std::make_unique<gravlox::ParameterKnob>(processor.parameterTree(), kMacroIds[i], kMacroNames[i]);
        addAndMakeVisible(*knob);
        macroKnobs.push_back(std::move(knob));
    }
}

void GravloxEditor::buildSculptPage()
{
    for (int i = 0; i < kSculptTabCount; ++i)
    {
        auto& tab = sculptTabs[static_cast<size_t>(i)];
        tab.setButtonText(kSculptTabNames[static_cast<size_t>(i)]);
        tab.setTitle(kSculptTabNames[static_cast<size_t>(i)]);
        tab.setRadioGroupId(2);
        tab.setClickingTogglesState(true);
        tab.onClick = [this, i] { selectSculptSection(i); };
        addAndMakeVisible(tab);
    }

    for (const auto& spec : gravlox::sectionSpecs())
    {
        auto panel = gravlox::makeSectionPanel(spec, processor.parameterTree());
        addChildComponent(*panel);
        sectionPanels.emplace_back(spec.tab, std::move(panel));
    }
}

void GravloxEditor::buildFooter()
{
    for (int i = 0; i < kPadCount; ++i)
    {
        const auto index = static_cast<size_t>(i);
        const juce::String note = kPreviewNoteNames[index];
        const juce::String key =
            juce::String::charToString(static_cast<juce::juce_wchar>(kPreviewKeys[index]));
        auto pad = std::make_unique<NotePad>(note, key, i == kRootPad);
        pad->setTitle("Play " + note);
        pad->setDescription("Audition the 808 on " + note + ", or press " + key.toUpperCase() +
                            " on your keyboard");
        pad->setTooltip(pad->getDescription());
        // Triggered on press: otherwise a release that comes before the pressed pad was painted
        // makes JUCE flash the button down again, which would play the note a second time.
        pad->setTriggeredOnMouseDown(true);
        pad->onStateChange = [this, i] { padStateChanged(i); };
        addAndMakeVisible(*pad);
        notePads.push_back(std::move(pad));
    }
}

void GravloxEditor::styleCaption(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(theme::font(10.5f, true).withExtraKerningFactor(0.16f));
    label.setColour(juce::Label::textColourId, theme::muted);
}

void GravloxEditor::selectPage(int page)
{
    currentPage = juce::jlimit(0, kPageCount - 1, page);
    for (int i = 0; i < kPageCount; ++i)
        pageTabs[static_cast<size_t>(i)].setToggleState(i == currentPage, juce::dontSendNotification);

    const bool make = currentPage == kMakePage;
    const bool sculpt = currentPage == kSculptPage;
    waveformPreview.setVisible(make);
    for (auto& knob : macroKnobs)
        knob->setVisible(make);
    for (auto& tab : sculptTabs)
        tab.setVisible(sculpt);
    for (auto& [tab, panel] : sectionPanels)
        panel->setVisible(sculpt && tab == sculptSection);
    showExportPage(currentPage == kExportPage);
    const bool curves = curvesTabShown();
    for (auto* c : std::initializer_list<juce::Component*>{&curveView, &curveChoice, &nodeChoice,
                                                           &keytrackToggle, &phaseLockToggle})
        c->setVisible(curves);
    for (auto& knob : nodeKnobs)
        knob->setVisible(curves);

    const bool sequence = currentPage == kSequencePage;
    for (auto* c : std::initializer_list<juce::Component*>{&playPatternButton, &tempoSlider, &tempoCaption})
        c->setVisible(sequence && processor.runsStandalone());
    for (auto& control : sequencerControls)
        control->setVisible(sequence);
    for (auto& pad : stepPads)
        pad->setVisible(sequence);
    for (auto& knob : stepKnobs)
        knob->setVisible(sequence);
    for (auto* c : std::initializer_list<juce::Component*>{&accentToggle, &slideToggle, &stepHintLabel})
        c->setVisible(sequence);

    if (make && previewPending.load(std::memory_order_acquire))
        requestPreview();
    refreshPlayhead();
    resized();
    repaint();
}

void GravloxEditor::selectSculptSection(int section)
{
    sculptSection = juce::jlimit(0, kSculptTabCount - 1, section);
    for (int i = 0; i < kSculptTabCount; ++i)
        sculptTabs[static_cast<size_t>(i)].setToggleState(i == sculptSection, juce::dontSendNotification);
    if (currentPage == kSculptPage)
        selectPage(kSculptPage);
}

void GravloxEditor::timerCallback()
{
    takeFocusOnceShown();
    refreshSoundStatus();
    updateMeter();

    const juce::String transportText = processor.localTransportIsRunning() ? "STOP PATTERN" : "PLAY PATTERN";
    if (playPatternButton.getButtonText() != transportText)
        playPatternButton.setButtonText(transportText); // repaints the button

    if (stepEditPending)
        commitSelectedStep();
    if (curveEditPending)
        commitCurveEditor();
    if (previewPending.load(std::memory_order_acquire) && waveformPreview.isVisible())
        requestPreview();
    if (sequenceDirty.exchange(false, std::memory_order_acq_rel))
        refreshSequence();
    refreshPlayhead();
}

void GravloxEditor::takeFocusOnceShown()
{
    // Audition keys need the keyboard focus somewhere in the editor; without it the standalone
    // window's keys never reach it. The wrapper shows the editor after constructing it, so the
    // first tick on screen takes the focus if nothing in the window holds it. In a host the
    // focus stays where the host put it (its own keys keep working) until the user clicks here.
    if (focusTaken || !isShowing() || !processor.runsStandalone())
        return;
    focusTaken = true;
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focused == nullptr || !isParentOf(focused))
        grabKeyboardFocus();
}

void GravloxEditor::updateMeter()
{
    const float peak = processor.takeOutputPeak();

    const float level = outputMeter.level;
    const float hold = outputMeter.peakHold;
    outputMeter.takePeak(peak);
    if (outputMeter.level != level || outputMeter.peakHold != hold)
        outputMeter.repaint(); // an idle meter costs no drawing

    displayPeak = std::max(displayPeak * 0.9f, peak);
    const auto text = displayPeak > 0.0001f
                          ? juce::String(std::max(20.0f * std::log10(displayPeak), -100.0f), 1) + " dBFS"
                          : juce::String("-inf dBFS");
    peakLabel.setText(text, juce::dontSendNotification);
}

void GravloxEditor::parameterChanged(const juce::String& parameterID, float)
{
    if (parameterID == "sequencer.length")
        sequenceDirty.store(true, std::memory_order_release);
    else
        previewPending.store(true, std::memory_order_release);
}

void GravloxEditor::requestPreview()
{
    // A hidden preview renders nothing; the flag stays raised until its page is shown.
    if (!waveformPreview.isVisible())
    {
        previewPending.store(true, std::memory_order_release);
        return;
    }
    previewPending.store(false, std::memory_order_release);
    if (processor.soundStatus().stateRetained)
        return;
    waveformPreview.requestRender(processor.snapshotForExport(), processor.previewSampleRate());
    ++previewRequests;
}

bool GravloxEditor::keyStateChanged(bool)
{
    bool changed = false;
    for (int i = 0; i < kPadCount; ++i)
    {
        const auto index = static_cast<size_t>(i);
        const auto key = static_cast<int>(kPreviewKeys[index]);
        const bool down = juce::KeyPress::isKeyCurrentlyDown(key) ||
                          juce::KeyPress::isKeyCurrentlyDown(static_cast<int>(
                              juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(key))));
        if (down == keyHeld[index])
            continue;
        changed = true;
        keyHeld[index] = down;
        if (!padHeld[index])
            sendAudition(i, down);
        notePads[index]->setToggleState(down, juce::dontSendNotification);
    }
    return changed;
}

void GravloxEditor::padStateChanged(int pad)
{
    const auto index = static_cast<size_t>(pad);
    const bool pressed = notePads[index]->getState() == juce::Button::buttonDown;
    if (pressed == padHeld[index])
        return;
    padHeld[index] = pressed;
    if (!keyHeld[index])
        sendAudition(pad, pressed);
}

void GravloxEditor::sendAudition(int pad, bool on)
{
    // A full queue drops the event and flags the overflow.
    processor.audition(kPreviewNotes[static_cast<size_t>(pad)], on);
}
