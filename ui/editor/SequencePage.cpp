// The SEQUENCE page of GravloxEditor: sequencer controls, the standalone's transport, the grid
// of 64 step pads and the step editor. Step edits are not parameters: they change a copy of the
// processor's pattern, which is submitted as an edit that reaches the sound without cutting it.
#include "ui/editor/GravloxEditor.h"

#include "model/ParameterCatalogue.h"
#include "model/PatternFields.h"
#include "ui/controls/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace theme = gravlox::theme;

namespace
{

constexpr int kStepCount = static_cast<int>(ostrel::kPatternStepCapacity);
using ostrel::kMaximumTempo;
using ostrel::kMinimumTempo;

// The step editor's knobs, one per step field in ostrel::StepField order; ranges come from the
// model's field table, whole fields move in steps of 1 and the others of 0.01.
struct StepKnobSpec
{
    const char* name;
    bool bipolar;
};

constexpr std::array<StepKnobSpec, ostrel::kStepFieldCount> kStepKnobs{{
    {"Pitch", true},
    {"Velocity", false},
    {"Length", false},
    {"Chance", false},
    {"Timing", true},
    {"Decay lock", false},
    {"Drive lock", false},
    {"Repeats", false},
}};

juce::String percent(double value)
{
    return juce::String(juce::roundToInt(value * 100.0)) + "%";
}

juce::String signedText(int value)
{
    return (value > 0 ? "+" : "") + juce::String(value);
}

juce::String stepReadout(ostrel::StepField field, double value)
{
    using F = ostrel::StepField;
    switch (field)
    {
    case F::Pitch:
        return signedText(juce::roundToInt(value)) + " st";
    case F::Velocity:
    case F::Chance:
        return percent(value);
    case F::Length:
        return juce::String(value, 2) + " steps";
    case F::Timing:
        return signedText(juce::roundToInt(value * 100.0)) + "%";
    case F::DecayLock:
    case F::DriveLock:
        return value < 0.0 ? juce::String("Off") : percent(value);
    case F::Repeats:
        break;
    }
    return juce::String(juce::roundToInt(value)) + "x";
}

// A field's bound as the knob shows it: the table's float, back to the decimal it was written as
// (the knobs move in hundredths).
double knobBound(float bound)
{
    return std::round(static_cast<double>(bound) * 100.0) / 100.0;
}

} // namespace

void GravloxEditor::buildSequencePage()
{
    playPatternButton.setColour(juce::TextButton::buttonColourId, theme::hot);
    playPatternButton.setColour(juce::TextButton::textColourOffId, theme::onHot);
    playPatternButton.setTitle("PLAY PATTERN");
    playPatternButton.onClick = [this] { playPatternClicked(); };
    tempoSlider.setSliderStyle(juce::Slider::LinearBar);
    tempoSlider.setRange(kMinimumTempo, kMaximumTempo, 1.0);
    tempoSlider.setTextValueSuffix(" BPM");
    tempoSlider.setTitle("Tempo");
    tempoSlider.setColour(juce::Slider::trackColourId, theme::hot.withAlpha(static_cast<juce::uint8>(0x59)));
    tempoSlider.setValue(processor.currentTempo(), juce::dontSendNotification);
    tempoSlider.onValueChange = [this]
    {
        const auto bpm =
            juce::jlimit(kMinimumTempo, kMaximumTempo, static_cast<float>(tempoSlider.getValue()));
        processor.setLocalTransport(processor.localTransportIsRunning(), bpm);
    };
    styleCaption(tempoCaption, "TEMPO");
    for (auto* c : std::initializer_list<juce::Component*>{&playPatternButton, &tempoSlider, &tempoCaption})
        addChildComponent(c);

    auto& tree = processor.parameterTree();
    sequencerControls.push_back(
        std::make_unique<gravlox::ParameterSwitch>(tree, "sequencer.enabled", "Sequence"));
    sequencerControls.push_back(std::make_unique<gravlox::ParameterChoice>(tree, "sequencer.rate"));
    for (const auto* key : {"sequencer.length", "sequencer.swing"})
    {
        // Caption above, the knob with its readout beside it: readable in the row's height.
        auto knob = std::make_unique<gravlox::ParameterKnob>(tree, key, "");
        knob->compact = true;
        sequencerControls.push_back(std::move(knob));
    }
    for (auto& control : sequencerControls)
        addChildComponent(*control);

    for (int i = 0; i < kStepCount; ++i)
    {
        auto pad = std::make_unique<StepPad>(i);
        pad->onClick = [this, i]
        { clickStep(i, juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown()); };
        addChildComponent(*pad);
        stepPads.push_back(std::move(pad));
    }

    for (int i = 0; i < static_cast<int>(kStepKnobs.size()); ++i)
    {
        const auto& spec = kStepKnobs[static_cast<size_t>(i)];
        const auto field = static_cast<ostrel::StepField>(i);
        auto knob = std::make_unique<gravlox::ValueKnob>(spec.name,
                                                         [field](double v) { return stepReadout(field, v); });
        const auto& range = ostrel::stepFieldRange(field);
        knob->slider.setRange(knobBound(range.minimum), knobBound(range.maximum), range.whole ? 1.0 : 0.01);
        knob->setBipolar(spec.bipolar);
        auto* raw = knob.get();
        knob->slider.onValueChange = [this, raw]
        {
            raw->refreshReadout();
            if (!updatingStepEditor)
                stepEditPending = true;
        };
        addChildComponent(*knob);
        stepKnobs.push_back(std::move(knob));
    }

    for (auto* toggle : {&accentToggle, &slideToggle})
    {
        toggle->onClick = [this]
        {
            if (!updatingStepEditor)
                commitSelectedStep();
        };
        addChildComponent(*toggle);
    }

    stepHintLabel.setFont(theme::font(12.5f, false));
    stepHintLabel.setColour(juce::Label::textColourId, theme::muted);
    addChildComponent(stepHintLabel);
}

void GravloxEditor::playPatternClicked()
{
    const bool running = processor.localTransportIsRunning();
    if (!running)
    {
        // One undoable host gesture, so the pattern is heard when the transport starts.
        auto& enabled = processor.parameter(ostrel::ParameterId::SequencerEnabled);
        enabled.beginChangeGesture();
        enabled.setValueNotifyingHost(1.0f);
        enabled.endChangeGesture();
    }
    processor.setLocalTransport(
        !running, juce::jlimit(kMinimumTempo, kMaximumTempo, static_cast<float>(tempoSlider.getValue())));
}

int GravloxEditor::patternLength() const
{
    return ostrel::patternLengthFromParameter(
        processor.parameter(ostrel::ParameterId::SequencerLength).getValue());
}

bool GravloxEditor::submitPattern(const ostrel::PatchEdit& edit)
{
    juce::String error;
    const bool accepted = submitOwnEdit(edit, error);
    refreshSequence();
    if (!accepted)
        stepHintLabel.setText(error, juce::dontSendNotification);
    return accepted;
}

void GravloxEditor::clickStep(int step, bool toggleAccent)
{
    // A knob edit of the previously selected step is committed before the selection moves.
    if (stepEditPending)
        commitSelectedStep();

    ostrel::PatchEdit edit = processor.editableParts();
    selectedStep = juce::jlimit(0, kStepCount - 1, step);
    auto& s = edit.pattern.steps[static_cast<size_t>(selectedStep)];
    if (toggleAccent)
        s.accent = !s.accent;
    else
        s.active = s.active == 1 ? 0 : 1;
    submitPattern(edit);
}

void GravloxEditor::commitSelectedStep()
{
    stepEditPending = false;
    ostrel::PatchEdit edit = processor.editableParts();
    auto& s = edit.pattern.steps[static_cast<size_t>(selectedStep)];
    for (size_t f = 0; f < stepKnobs.size(); ++f)
        ostrel::setStepField(s, static_cast<ostrel::StepField>(f),
                             static_cast<float>(stepKnobs[f]->slider.getValue()));
    s.accent = accentToggle.getToggleState();
    s.slide = slideToggle.getToggleState();
    submitPattern(edit);
}

void GravloxEditor::refreshSequence()
{
    const auto pattern = processor.editableParts().pattern;
    updatingStepEditor = true;

    const int length = patternLength();
    for (auto& pad : stepPads)
    {
        const auto& s = pattern.steps[static_cast<size_t>(pad->index)];
        const bool active = s.active == 1;
        const bool selected = pad->index == selectedStep;
        const bool inPattern = pad->index < length;
        if (active == pad->active && s.accent == pad->accent && s.slide == pad->slide &&
            selected == pad->selected && inPattern == pad->inPattern)
            continue;
        pad->active = active;
        pad->accent = s.accent;
        pad->slide = s.slide;
        pad->selected = selected;
        pad->inPattern = inPattern;
        pad->repaint();
    }

    const auto& s = pattern.steps[static_cast<size_t>(selectedStep)];
    for (size_t i = 0; i < stepKnobs.size(); ++i)
    {
        stepKnobs[i]->slider.setValue(ostrel::stepFieldValue(s, static_cast<ostrel::StepField>(i)),
                                      juce::dontSendNotification);
        stepKnobs[i]->refreshReadout();
    }
    accentToggle.setToggleState(s.accent, juce::dontSendNotification);
    slideToggle.setToggleState(s.slide, juce::dontSendNotification);

    stepHintLabel.setText(
        "STEP " + juce::String(selectedStep + 1) +
            juce::String(juce::CharPointer_UTF8(s.active == 1 ? "  \xc2\xb7  plays" : "  \xc2\xb7  rest")) +
            "     Click a step to toggle it, Shift-click to accent.",
        juce::dontSendNotification);
    updatingStepEditor = false;
}

void GravloxEditor::refreshPlayhead()
{
    const int played = processor.playingStep();
    const int step = played >= 0 && played < kStepCount ? played : -1;

    if (step == playingStep)
        return;
    if (playingStep >= 0)
    {
        stepPads[static_cast<size_t>(playingStep)]->playing = false;
        stepPads[static_cast<size_t>(playingStep)]->repaint();
    }
    playingStep = step;
    if (playingStep >= 0)
    {
        stepPads[static_cast<size_t>(playingStep)]->playing = true;
        stepPads[static_cast<size_t>(playingStep)]->repaint();
    }
}

namespace
{

// The SEQUENCE page's vertical split of the body: the top row, the grid and the step editor.
struct SequenceRows
{
    int rowHeight; // top row
    int gridTop;   // grid panel
    int gridHeight;
    int editorTop; // step editor panel
    int editorHeight;
    int knobHeight; // the step editor's knobs
};

constexpr int kTopRowHeight = 56;
constexpr int kPanelGap = 12;
constexpr int kEditorLineTop = 12; // the hint and toggles' line inside the editor panel
constexpr int kEditorLineHeight = 24;
constexpr int kKnobRowGap = 8;    // between that line and the knob row
constexpr int kKnobRowMargin = 6; // above and below the knobs
constexpr int kEditorChrome = kEditorLineTop + kEditorLineHeight + kKnobRowGap + 2 * kKnobRowMargin;
constexpr int kMaxStepKnobHeight = 176; // taller knobs would only crowd the pads

// The tallest step knob worth drawing in a slot `slotWidth` wide: a knob's dial is as wide as
// the slot allows and its caption and readout take 38 pixels above and below it.
int stepKnobHeightLimit(int slotWidth)
{
    return std::clamp(slotWidth + 26, 0, kMaxStepKnobHeight);
}

int stepKnobSlot(int contentWidth)
{
    return (std::max(contentWidth, 32) - 32) / 8;
}

SequenceRows sequenceRows(juce::Rectangle<int> body)
{
    SequenceRows r{};
    const int bh = body.getHeight();
    r.rowHeight = std::min(bh, kTopRowHeight);
    r.gridTop = body.getY() + r.rowHeight + std::min(bh - r.rowHeight, kPanelGap);
    const int left = std::max(body.getBottom() - r.gridTop, 0);

    // The step editor takes 45 % of what is left, but no more than its knobs can fill, so that
    // at large sizes the extra height goes to the pads instead of empty bands around the knobs.
    const int share = left * 9 / 20;
    const int gap = std::min(share, kPanelGap);
    const int knobLimit = stepKnobHeightLimit(stepKnobSlot(body.getWidth()));
    r.editorHeight = std::min(share - gap, kEditorChrome + knobLimit);
    r.knobHeight = std::clamp(r.editorHeight - kEditorChrome, 0, knobLimit);
    r.gridHeight = left - gap - r.editorHeight;
    r.editorTop = r.gridTop + r.gridHeight + gap;
    return r;
}

} // namespace

void GravloxEditor::layoutSequencePage(juce::Rectangle<int> body)
{
    const int c = body.getY();
    const int cw = body.getWidth();
    const int bh = body.getHeight();
    const auto rows = sequenceRows(body);
    const int rh = rows.rowHeight;

    int x = body.getX();
    int room = cw;
    if (processor.runsStandalone())
    {
        const int buttonWidth = std::min(cw, 150);
        const int gap = std::min(cw - buttonWidth, 12);
        const int tempoWidth = std::min(cw - buttonWidth - gap, 130);
        const int tempoX = x + buttonWidth + gap;
        playPatternButton.setBounds(x, c + 20, buttonWidth, 34);
        tempoCaption.setBounds(tempoX, c, tempoWidth, std::min(bh, 16));
        tempoSlider.setBounds(tempoX, c + 16 + 4, tempoWidth, std::max(std::min(rh - 16 - 4, 34), 0));
        const int used = std::min(cw, buttonWidth + gap + tempoWidth + 18);
        x += used;
        room -= used;
    }

    // Switch, rate choice, length knob, swing knob, and the gap after each.
    constexpr std::array<std::pair<int, int>, 4> widths{{{130, 12}, {110, 18}, {120, 8}, {110, 0}}};
    for (size_t i = 0; i < sequencerControls.size(); ++i)
    {
        const int width = std::min(room, widths[i].first);
        sequencerControls[i]->setBounds(x, c, width, rh);
        room -= width;
        const int gap = std::min(room, widths[i].second);
        x += width + gap;
        room -= gap;
    }

    const int rowHeight = std::max(rows.gridHeight - 28, 0) / 4;
    const int columnWidth = (std::max(cw, 28) - 28) / 16;
    for (auto& pad : stepPads)
    {
        const int column = pad->index % 16;
        const int row = pad->index / 16;
        pad->setBounds(body.getX() + 8 + column * columnWidth + 4 * (column / 4),
                       rows.gridTop + 14 + row * rowHeight, columnWidth, rowHeight);
    }

    const int e = rows.editorHeight;
    const int q = std::max(cw, 32) - 32;
    const int lineTop = rows.editorTop + std::min(e, kEditorLineTop);
    const int lineHeight = std::clamp(e - kEditorLineTop, 0, kEditorLineHeight);
    const int slideWidth = std::min(q, 110);
    const int accentWidth = std::min(q - slideWidth, 120);
    const int lineRight = body.getX() + 16 + q;
    slideToggle.setBounds(lineRight - slideWidth, lineTop, slideWidth, lineHeight);
    accentToggle.setBounds(lineRight - slideWidth - accentWidth, lineTop, accentWidth, lineHeight);
    const int hintX = body.getX() + 16;
    stepHintLabel.setBounds(hintX, lineTop, std::max(accentToggle.getX() - hintX, 0), lineHeight);

    const int knobsTop = lineTop + lineHeight + kKnobRowGap + kKnobRowMargin;
    const int slot = stepKnobSlot(cw);
    for (size_t i = 0; i < stepKnobs.size(); ++i)
        stepKnobs[i]->setBounds(body.getX() + 20 + slot * static_cast<int>(i), knobsTop,
                                std::max(slot - 8, 0), rows.knobHeight);
}

void GravloxEditor::paintSequencePanels(juce::Graphics& g, juce::Rectangle<int> body)
{
    const auto rows = sequenceRows(body);
    const auto panel = [&g](int x, int y, int w, int h)
    {
        const auto area = juce::Rectangle<int>(x, y, w, h).toFloat();
        g.setColour(theme::panel);
        g.fillRoundedRectangle(area, 5.0f);
        g.setColour(theme::line);
        g.drawRoundedRectangle(area.reduced(0.5f), 5.0f, 1.0f);
    };
    panel(body.getX(), rows.gridTop, body.getWidth(), rows.gridHeight);
    panel(body.getX(), rows.editorTop, body.getWidth(), rows.editorHeight);
}
