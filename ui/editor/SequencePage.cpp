/*
 * Builds and drives the SEQUENCE page: the standalone transport, four sequencer controls bound to
 * the parameter tree, a grid of step pads and a step editor of knobs, toggles and lanes. Step
 * changes never go through parameters: each handler copies model.editableParts(), changes the
 * pattern in the copy and passes it to submitPattern, which submits it through the EditSession and
 * then calls refresh to read the model's pattern back into pads, knobs and hint. Knob moves only
 * set stepEditPending, and tick, a pad click or a lane draw commits them. sequenceRows gives
 * resized and paint one shared vertical split, so the painted panels line up with the children
 * laid out inside them.
 */
#include "ui/editor/SequencePage.h"

#include "model/ParameterCatalogue.h"
#include "model/PatternFields.h"
#include "ui/controls/PaintPanel.h"
#include "ui/controls/ParameterChoice.h"
#include "ui/controls/ParameterKnob.h"
#include "ui/controls/ParameterSwitch.h"
#include "ui/controls/Theme.h"
#include "ui/editor/Caption.h"
#include "ui/editor/KnobHelp.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gravlox
{
namespace
{

// The number of pads made; clickStep clamps any step index into 0 .. kStepCount - 1.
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

// Indexed by StepField value, both in the constructor and by lanes.field() in drawLane, so the
// entries must stay in StepField order. The array's size is kStepFieldCount. Only Pitch and Timing
// are drawn as bipolar.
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

// A fraction shown as a whole percentage, for example 0.42 becomes "42%".
juce::String percent(double value)
{
    return juce::String(juce::roundToInt(value * 100.0)) + "%";
}

// Only positive values get a '+': 3 gives "+3", -3 gives "-3" and 0 gives "0".
juce::String signedText(int value)
{
    return (value > 0 ? "+" : "") + juce::String(value);
}

// The knob readout for each field. For example, a pitch of 2.6 rounds to "+3 st", a timing of
// -0.25 gives "-25%", a length of 1.5 gives "1.50 steps", and a decay or drive lock below zero
// reads "Off".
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
        // Repeats leaves the switch and shares the fallback below, so 2 reads "2x".
        break;
    }
    return juce::String(juce::roundToInt(value)) + "x";
}

// A field's bound as the knob shows it: the table's float, back to the decimal it was written as
// (the knobs move in hundredths).
double knobBound(float bound)
{
    // For example, 0.1f widens to about 0.1000000015 as a double; rounding to hundredths gives
    // 0.1, so the slider's ends line up with its 0.01 steps.
    return std::round(static_cast<double>(bound) * 100.0) / 100.0;
}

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

// The top row: the standalone's transport, then the sequencer controls.
constexpr int kPlayButtonWidth = 150;
constexpr int kTempoWidth = 130;
constexpr int kTransportGap = 12;         // between the button and the tempo
constexpr int kTransportTrailingGap = 18; // after the tempo
constexpr int kCaptionHeight = 16;        // the tempo's caption above it
constexpr int kControlTop = 20;           // the button and the tempo slider below the caption
constexpr int kControlHeight = 34;

// The grid panel: 4 × 16 pads inside insets, 4 pixels more between beats.
constexpr int kGridColumns = 16;
constexpr int kGridRows = 4;
constexpr int kGridInsetX = 8;
constexpr int kGridInsetY = 14;
constexpr int kBeatGap = 4;
constexpr int kGridBeatGaps = 3 * kBeatGap;

// The step editor panel.
constexpr int kEditorInset = 16; // the hint's and the toggles' line
constexpr int kSlideWidth = 110;
constexpr int kAccentWidth = 120;
constexpr int kToolsWidth = 118; // the PATTERN menu button and the gap after it
constexpr int kToolsGap = 18;
constexpr int kLanesWidth = 92; // the LANES toggle and the gap after it
constexpr int kLanesGap = 8;
constexpr int kKnobsLeft = 20;
constexpr int kKnobGap = 8;

// The tallest step knob worth drawing in a slot `slotWidth` wide: a knob's dial is as wide as
// the slot allows and its caption and readout take 38 pixels above and below it.
int stepKnobHeightLimit(int slotWidth)
{
    // A slot 100 wide allows 126 pixels, and one 200 wide is capped at 176. The lower bound of 0
    // only matters for a negative slot width.
    return std::clamp(slotWidth + 26, 0, kMaxStepKnobHeight);
}

int stepKnobSlot(int width)
{
    // The editor's inner width shared evenly by the step knobs. A width of 1000 gives (1000 - 32)
    // / 8 = 121. Widths under 32 give 0 instead of a negative slot.
    return (std::max(width, 2 * kEditorInset) - 2 * kEditorInset) / static_cast<int>(ostrel::kStepFieldCount);
}

// Each min and max keeps the bands non-negative on tiny sizes; a height of 30 gives a top row of
// 30 and zero for everything below it. Traced at 1000 × 600: row 56, grid top 68, 532 left, share
// 239, gap 12. The knob limit is 147, so the editor is min(227, 56 + 147) = 203 tall with knobs
// 147 tall, the grid is 532 - 12 - 203 = 317 tall, and the editor starts at 397, ending exactly at
// 600.
SequenceRows sequenceRows(int width, int height)
{
    SequenceRows r{};
    r.rowHeight = std::min(height, kTopRowHeight);
    r.gridTop = r.rowHeight + std::min(height - r.rowHeight, kPanelGap);
    const int left = std::max(height - r.gridTop, 0);

    // The step editor takes 45 % of what is left, but no more than its knobs can fill, so that
    // at large sizes the extra height goes to the pads instead of empty bands around the knobs.
    const int share = left * 9 / 20;
    const int gap = std::min(share, kPanelGap);
    const int knobLimit = stepKnobHeightLimit(stepKnobSlot(width));
    r.editorHeight = std::min(share - gap, kEditorChrome + knobLimit);
    r.knobHeight = std::clamp(r.editorHeight - kEditorChrome, 0, knobLimit);
    r.gridHeight = left - gap - r.editorHeight;
    r.editorTop = r.gridTop + r.gridHeight + gap;
    return r;
}

} // namespace

// Visibility of the transport is set before addChildComponent, so in a plugin those three stay
// hidden. resized gives them bounds only in the standalone.
SequencePage::SequencePage(EditSession& editSession) : session(editSession), model(editSession.model)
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
    tempoSlider.setValue(model.currentTempo(), juce::dontSendNotification);
    // Keeps the transport's running state and changes only the tempo. The value is clamped after
    // the cast to float, so it stays within the model's tempo limits.
    tempoSlider.onValueChange = [this]
    {
        const auto bpm =
            juce::jlimit(kMinimumTempo, kMaximumTempo, static_cast<float>(tempoSlider.getValue()));
        model.setLocalTransport(model.localTransportIsRunning(), bpm);
    };
    styleCaption(tempoCaption, "TEMPO");
    for (auto* c : std::initializer_list<juce::Component*>{&playPatternButton, &tempoSlider, &tempoCaption})
    {
        c->setVisible(model.runsStandalone());
        addChildComponent(c);
    }

    auto& tree = model.parameterTree();
    // The order here (switch, rate, length, swing) must match the four entries of the widths table
    // in resized, which is indexed by the same position.
    controls.push_back(std::make_unique<ParameterSwitch>(tree, "sequencer.enabled", "Sequence"));
    controls.push_back(std::make_unique<ParameterChoice>(tree, "sequencer.rate"));
    for (const auto* key : {"sequencer.length", "sequencer.swing"})
    {
        // Caption above, the knob with its readout beside it: readable in the row's height.
        auto knob = std::make_unique<ParameterKnob>(tree, key, "");
        knob->compact = true;
        controls.push_back(std::move(knob));
    }
    for (auto& control : controls)
        addAndMakeVisible(*control);

    // Each pad keeps its own index in its lambdas. A plain click toggles the step, and a click
    // with Shift held toggles only its accent. Press, drag and release feed the paint stroke.
    for (int i = 0; i < kStepCount; ++i)
    {
        auto pad = std::make_unique<StepPad>(i);
        pad->onClick = [this, i]
        { clickStep(i, juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown()); };
        pad->onPress = [this, i](const juce::MouseEvent& e) { padPressed(i, e); };
        pad->onDrag = [this](const juce::MouseEvent& e) { padDragged(e); };
        pad->onRelease = [this](const juce::MouseEvent&) { padReleased(); };
        addAndMakeVisible(*pad);
        stepPads.push_back(std::move(pad));
    }

    // Knob i edits StepField i. Its range and step come from the model's field table, and its
    // default value is that field in a default-constructed PatternStep.
    for (int i = 0; i < static_cast<int>(kStepKnobs.size()); ++i)
    {
        const auto& spec = kStepKnobs[static_cast<size_t>(i)];
        const auto field = static_cast<ostrel::StepField>(i);
        auto knob =
            std::make_unique<ValueKnob>(spec.name, [field](double v) { return stepReadout(field, v); });
        const auto& range = ostrel::stepFieldRange(field);
        knob->slider.setRange(knobBound(range.minimum), knobBound(range.maximum), range.whole ? 1.0 : 0.01);
        knob->setBipolar(spec.bipolar);
        knob->setDefaultValue(ostrel::stepFieldValue(ostrel::PatternStep{}, field));
        knob->setHelpText("Step " + juce::String(spec.name).toLowerCase(), editor::stepFieldHelp(field));
        auto* raw = knob.get();
        // The readout always follows the slider. refresh writes values with updatingStepEditor
        // set, so only a user's move marks a pending edit. Commits wait for the next tick or
        // click, so a long drag becomes a few submissions instead of one per value.
        knob->slider.onValueChange = [this, raw]
        {
            raw->refreshReadout();
            if (!updatingStepEditor)
                stepEditPending = true;
        };
        addAndMakeVisible(*knob);
        stepKnobs.push_back(std::move(knob));
    }

    // Unlike the knobs, the toggles commit at once. commitSelectedStep also writes every knob's
    // current value, so any pending knob move goes in with the toggle.
    for (auto* toggle : {&accentToggle, &slideToggle})
    {
        toggle->onClick = [this]
        {
            if (!updatingStepEditor)
                commitSelectedStep();
        };
        addAndMakeVisible(*toggle);
    }

    stepHintLabel.setFont(theme::font(12.5f, false));
    stepHintLabel.setColour(juce::Label::textColourId, theme::muted);
    addAndMakeVisible(stepHintLabel);

    patternToolsButton.setTitle("Pattern tools");
    patternToolsButton.setDescription(
        "Copy, paste, clear, shift, reverse, duplicate or randomize the pattern");
    patternToolsButton.setTooltip(patternToolsButton.getDescription());
    patternToolsButton.onClick = [this] { showToolsMenu(); };
    addAndMakeVisible(patternToolsButton);

    lanesToggle.setTitle("Lanes");
    lanesToggle.setDescription(
        "Show one field of every step as bars to draw, instead of the step's knobs (Ctrl+L)");
    lanesToggle.setTooltip(lanesToggle.getDescription());
    lanesToggle.setClickingTogglesState(true);
    lanesToggle.setColour(juce::TextButton::buttonOnColourId, theme::hot);
    lanesToggle.setColour(juce::TextButton::textColourOnId, theme::onHot);
    lanesToggle.onClick = [this] { showLanes(lanesToggle.getToggleState()); };
    addAndMakeVisible(lanesToggle);
    // A pending knob edit is submitted first, as its own undo step, before the lane gesture opens.
    // The gesture is named after the lane's field, like the submissions drawLane makes inside it.
    lanes.onDrawStart = [this]
    {
        if (stepEditPending)
            commitSelectedStep();
        const auto& spec = kStepKnobs[static_cast<size_t>(lanes.field())];
        session.beginGesture("Draw " + juce::String(spec.name).toLowerCase() + " lane");
    };
    lanes.onDraw = [this](const std::vector<StepLanes::StepValue>& changes) { drawLane(changes); };
    lanes.onDrawEnd = [this] { session.endGesture(); };
    addChildComponent(lanes);

    // Each randomize draws a new pattern; its seed is kept in the edit, so redo brings it back.
    nextSeed = static_cast<std::uint64_t>(juce::Random::getSystemRandom().nextInt64()) | 1u;
}

SequencePage::~SequencePage()
{
    // A paint stroke that had opened a session gesture is closed here, so the page is not
    // destroyed with the gesture left open.
    if (stroke.gesture)
        session.endGesture();
}

void SequencePage::playPatternClicked()
{
    // Starting sets the sequencer's enabled parameter to 1. Stopping leaves it alone and only
    // stops the local transport. Both paths use the slider's tempo, clamped.
    const bool running = model.localTransportIsRunning();
    if (!running)
    {
        // One undoable host gesture, so the pattern is heard when the transport starts.
        auto& enabled = model.parameter(ostrel::ParameterId::SequencerEnabled);
        enabled.beginChangeGesture();
        enabled.setValueNotifyingHost(1.0f);
        enabled.endChangeGesture();
    }
    model.setLocalTransport(
        !running, juce::jlimit(kMinimumTempo, kMaximumTempo, static_cast<float>(tempoSlider.getValue())));
}

int SequencePage::patternLength() const
{
    // The pattern length is read from the normalized SequencerLength parameter, not stored in the
    // page.
    return ostrel::patternLengthFromParameter(
        model.parameter(ostrel::ParameterId::SequencerLength).getValue());
}

// refresh runs whether the edit was accepted or not, so a refused edit leaves the pads and knobs
// showing the model's unchanged pattern. The error is written after refresh because refresh
// overwrites the hint.
bool SequencePage::submitPattern(const ostrel::PatchEdit& edit, const juce::String& actionName)
{
    juce::String error;
    const bool accepted = session.submitOwnEdit(edit, actionName, error);
    refresh();
    if (!accepted)
        stepHintLabel.setText(error, juce::dontSendNotification);
    return accepted;
}

// The selection moves to the clicked step even when the submission is refused. active holds 1 for
// a playing step, so any other value toggles to 1. Clicking index 4 is named "Toggle step 5".
void SequencePage::clickStep(int step, bool toggleAccent)
{
    // A knob edit of the previously selected step is committed before the selection moves.
    if (stepEditPending)
        commitSelectedStep();

    ostrel::PatchEdit edit = model.editableParts();
    selected = juce::jlimit(0, kStepCount - 1, step);
    auto& s = edit.pattern.steps[static_cast<size_t>(selected)];
    if (toggleAccent)
        s.accent = !s.accent;
    else
        s.active = s.active == 1 ? 0 : 1;
    const juce::String stepName = "step " + juce::String(selected + 1);
    submitPattern(edit, toggleAccent ? "Accent " + stepName : "Toggle " + stepName);
}

void SequencePage::commitSelectedStep()
{
    // The flag is cleared before submitting, so a refused edit is not resubmitted on every tick;
    // the refresh inside submitPattern then puts the model's values back in the knobs.
    stepEditPending = false;
    ostrel::PatchEdit edit = model.editableParts();
    auto& s = edit.pattern.steps[static_cast<size_t>(selected)];
    for (size_t f = 0; f < stepKnobs.size(); ++f)
        ostrel::setStepField(s, static_cast<ostrel::StepField>(f),
                             static_cast<float>(stepKnobs[f]->slider.getValue()));
    s.accent = accentToggle.getToggleState();
    s.slide = slideToggle.getToggleState();
    submitPattern(edit, "Edit step " + juce::String(selected + 1));
}

// Reads a copy of the model's pattern. updatingStepEditor is held for the whole refresh, so the
// knob and toggle writes below are not taken as user edits.
void SequencePage::refresh()
{
    const auto pattern = model.editableParts().pattern;
    updatingStepEditor = true;

    const int length = patternLength();
    for (auto& pad : stepPads)
    {
        // A pad counts as in the pattern when its index is below the current length. With length
        // 16, pads 16 and above are drawn outside it.
        showStepFields(*pad, pattern.steps[static_cast<size_t>(pad->index)], pad->index == selected,
                       pad->index < length);
    }

    lanes.show(pattern, length);

    const auto& s = pattern.steps[static_cast<size_t>(selected)];
    for (size_t i = 0; i < stepKnobs.size(); ++i)
    {
        stepKnobs[i]->slider.setValue(ostrel::stepFieldValue(s, static_cast<ostrel::StepField>(i)),
                                      juce::dontSendNotification);
        stepKnobs[i]->refreshReadout();
    }
    accentToggle.setToggleState(s.accent, juce::dontSendNotification);
    slideToggle.setToggleState(s.slide, juce::dontSendNotification);

    // Replaces any refusal message that showHint or submitPattern left in the hint.
    stepHintLabel.setText(
        "STEP " + juce::String(selected + 1) +
            juce::String(juce::CharPointer_UTF8(s.active == 1 ? "  \xc2\xb7  plays" : "  \xc2\xb7  rest")) +
            "     Click toggles, drag paints, right-click selects.",
        juce::dontSendNotification);
    updatingStepEditor = false;
}

// refresh calls this for every pad after each submission. The early return repaints only pads
// whose shown fields, selection or in-pattern state changed.
void SequencePage::showStepFields(StepPad& pad, const ostrel::PatternStep& s, bool isSelected, bool inPattern)
{
    if (pad.active == (s.active == 1) && pad.accent == s.accent && pad.slide == s.slide &&
        pad.pitch == s.pitch && pad.repeats == s.repeats && pad.velocity == s.velocity &&
        pad.chance == s.chance && pad.timing == s.timing && pad.selected == isSelected &&
        pad.inPattern == inPattern)
        return;
    pad.selected = isSelected;
    pad.inPattern = inPattern;
    pad.active = s.active == 1;
    pad.accent = s.accent;
    pad.slide = s.slide;
    pad.pitch = s.pitch;
    pad.repeats = s.repeats;
    pad.velocity = s.velocity;
    pad.chance = s.chance;
    pad.timing = s.timing;
    pad.repaint();
}

// The toggle state is set without notification, so calling this from a key press does not run the
// button's onClick back into this method. Lanes and knobs share one area, and only one of them is
// visible.
void SequencePage::showLanes(bool shown)
{
    lanesToggle.setToggleState(shown, juce::dontSendNotification);
    lanes.setVisible(shown);
    for (auto& knob : stepKnobs)
        knob->setVisible(!shown);
}

// Each change writes one step's value for the lane's field. The whole batch becomes one
// submission, named like the gesture opened in onDrawStart.
void SequencePage::drawLane(const std::vector<StepLanes::StepValue>& changes)
{
    ostrel::PatchEdit edit = model.editableParts();
    for (const auto& c : changes)
        ostrel::setStepField(edit.pattern.steps[static_cast<size_t>(c.step)], lanes.field(), c.value);
    const auto& spec = kStepKnobs[static_cast<size_t>(lanes.field())];
    submitPattern(edit, "Draw " + juce::String(spec.name).toLowerCase() + " lane");
}

// A played step outside 0 .. kStepCount - 1 counts as none (-1). Only the previous and new playing
// pads repaint, and nothing repaints while the step is unchanged.
void SequencePage::refreshPlayhead()
{
    const int played = model.playingStep();
    const int step = played >= 0 && played < kStepCount ? played : -1;

    if (step == playing)
        return;
    if (playing >= 0)
    {
        stepPads[static_cast<size_t>(playing)]->playing = false;
        stepPads[static_cast<size_t>(playing)]->repaint();
    }
    playing = step;
    if (playing >= 0)
    {
        stepPads[static_cast<size_t>(playing)]->playing = true;
        stepPads[static_cast<size_t>(playing)]->repaint();
    }
}

void SequencePage::tick()
{
    // The text is compared first, so the button is not repainted on every tick.
    const juce::String transportText = model.localTransportIsRunning() ? "STOP PATTERN" : "PLAY PATTERN";
    if (playPatternButton.getButtonText() != transportText)
        playPatternButton.setButtonText(transportText); // repaints the button
    // Commits the knob moves made since the last tick as one submission.
    if (stepEditPending)
        commitSelectedStep();
}

void SequencePage::showHint(const juce::String& text)
{
    stepHintLabel.setText(text, juce::dontSendNotification);
}

// Widths are clipped by min against the room left, so narrow pages shrink the later controls to
// zero instead of overlapping. At width 1000 in the standalone, the transport uses 150 + 12 + 130
// + 18 = 310. The switch then sits at 310, the rate at 452, the length at 580 and the swing at
// 708.
void SequencePage::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const auto rows = sequenceRows(width, height);
    const int rowHeight = rows.rowHeight;

    int x = 0;
    int room = width;
    if (model.runsStandalone())
    {
        const int buttonWidth = std::min(width, kPlayButtonWidth);
        const int gap = std::min(width - buttonWidth, kTransportGap);
        const int tempoWidth = std::min(width - buttonWidth - gap, kTempoWidth);
        const int tempoX = buttonWidth + gap;
        playPatternButton.setBounds(0, kControlTop, buttonWidth, kControlHeight);
        tempoCaption.setBounds(tempoX, 0, tempoWidth, std::min(height, kCaptionHeight));
        tempoSlider.setBounds(tempoX, kControlTop, tempoWidth,
                              std::max(std::min(rowHeight - kControlTop, kControlHeight), 0));
        const int used = std::min(width, buttonWidth + gap + tempoWidth + kTransportTrailingGap);
        x += used;
        room -= used;
    }

    // Switch, rate choice, length knob, swing knob, and the gap after each.
    constexpr std::array<std::pair<int, int>, 4> widths{{{130, 12}, {110, 18}, {120, 8}, {110, 0}}};
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const int controlWidth = std::min(room, widths[i].first);
        controls[i]->setBounds(x, 0, controlWidth, rowHeight);
        room -= controlWidth;
        const int gap = std::min(room, widths[i].second);
        x += controlWidth + gap;
        room -= gap;
    }

    // Four rows of sixteen pads, a little gap after every four.
    const int padHeight = std::max(rows.gridHeight - 2 * kGridInsetY, 0) / kGridRows;
    const int columnWidth =
        (std::max(width, 2 * kGridInsetX + kGridBeatGaps) - 2 * kGridInsetX - kGridBeatGaps) / kGridColumns;
    for (auto& pad : stepPads)
    {
        const int column = pad->index % kGridColumns;
        const int row = pad->index / kGridColumns;
        pad->setBounds(kGridInsetX + column * columnWidth + kBeatGap * (column / 4),
                       rows.gridTop + kGridInsetY + row * padHeight, columnWidth, padHeight);
    }

    // The step editor: the hint and the toggles on a line, the knobs below.
    const int editorHeight = rows.editorHeight;
    // The editor line is filled from the right: slide, accent, the tools button (with its gap),
    // the lanes toggle (with its gap), and the hint takes what remains. At width 1000 these sit at
    // 874, 754, 636 and 544, and the hint is 528 wide.
    const int inner = std::max(width, 2 * kEditorInset) - 2 * kEditorInset;
    const int lineTop = rows.editorTop + std::min(editorHeight, kEditorLineTop);
    const int lineHeight = std::clamp(editorHeight - kEditorLineTop, 0, kEditorLineHeight);
    const int slideWidth = std::min(inner, kSlideWidth);
    const int accentWidth = std::min(inner - slideWidth, kAccentWidth);
    const int toolsWidth = std::min(inner - slideWidth - accentWidth, kToolsWidth);
    const int lineRight = kEditorInset + inner;
    slideToggle.setBounds(lineRight - slideWidth, lineTop, slideWidth, lineHeight);
    accentToggle.setBounds(lineRight - slideWidth - accentWidth, lineTop, accentWidth, lineHeight);
    patternToolsButton.setBounds(accentToggle.getX() - toolsWidth, lineTop,
                                 std::max(toolsWidth - kToolsGap, 0), lineHeight);
    const int lanesWidth = std::min(std::max(patternToolsButton.getX() - kEditorInset, 0), kLanesWidth);
    lanesToggle.setBounds(patternToolsButton.getX() - lanesWidth, lineTop,
                          std::max(lanesWidth - kLanesGap, 0), lineHeight);
    stepHintLabel.setBounds(kEditorInset, lineTop, std::max(lanesToggle.getX() - kEditorInset, 0),
                            lineHeight);

    // With a slot of 121, knob i starts at 20 + 121·i and is 113 wide. Its height is the one
    // sequenceRows limited by the slot width.
    const int knobsTop = lineTop + lineHeight + kKnobRowGap + kKnobRowMargin;
    const int slot = stepKnobSlot(width);
    for (size_t i = 0; i < stepKnobs.size(); ++i)
        stepKnobs[i]->setBounds(kKnobsLeft + slot * static_cast<int>(i), knobsTop,
                                std::max(slot - kKnobGap, 0), rows.knobHeight);
    // The lanes over the knobs' row, as wide as the line above.
    lanes.setBounds(
        kEditorInset, lineTop + lineHeight + kKnobRowGap, inner,
        std::max(rows.editorTop + rows.editorHeight - kKnobRowMargin - (lineTop + lineHeight + kKnobRowGap),
                 0));
}

// Uses the same sequenceRows as resized, so the panels drawn behind the pads and the editor match
// their children's bounds at any size.
void SequencePage::paint(juce::Graphics& g)
{
    const auto rows = sequenceRows(getWidth(), getHeight());
    paintPanel(g, juce::Rectangle<int>(0, rows.gridTop, getWidth(), rows.gridHeight).toFloat(), false);
    paintPanel(g, juce::Rectangle<int>(0, rows.editorTop, getWidth(), rows.editorHeight).toFloat(), false);
}

} // namespace gravlox
