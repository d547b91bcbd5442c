// The SCULPT page's Curves tab: the pitch and amplitude curves of the patch, a curve view to drag
// their nodes, and knobs and toggles that fine-tune the selected node. Edits are committed by
// submitting a whole modified copy of the current patch.
#include "ui/editor/GravloxEditor.h"

#include "model/PatternFields.h"
#include "ui/controls/Theme.h"

#include <algorithm>

using namespace gravlox::editor;
namespace theme = gravlox::theme;

namespace
{

// Item IDs for the curve choice; JUCE combo box IDs must be non-zero.
constexpr int kPitchCurveId = 1;
constexpr int kAmplitudeCurveId = 2;
constexpr int kTimeKnob = 0;
constexpr int kValueKnob = 1;
constexpr int kTensionKnob = 2;
// The latest time a node can take, in the Time knob's units; it bounds the knob and the last node
// when committing.
constexpr float kLatestNodeTime = 12.0f;
// The left edge of the choice row, the view and the title, in the editor's coordinates.
constexpr int kCurveLeft = 40; // the tab's content starts 18 px inside the panel

const char* const kCurveHint =
    "Drag a node, or pick one and fine-tune it with the knobs. Pitch is in semitones above the tuned note.";

juce::String timeReadout(double seconds)
{
    // Below 0.1 s one decimal is shown: 0.045 gives "45.0 ms" and 0.74 gives "740 ms".
    return juce::String(seconds * 1000.0, seconds < 0.1 ? 1 : 0) + " ms";
}

juce::String tensionReadout(double tension)
{
    return juce::String(tension, 2);
}

} // namespace

void GravloxEditor::buildCurveEditor()
{
    curveView.setTitle("Envelope curve");
    // A click on a node selects it in nodeChoice, and the selection reaches the knobs through
    // refreshCurveEditor.
    curveView.onNodeSelected = [this](int node) { curveNodeSelected(node); };
    curveView.onNodeMoved = [this](int node, float time, float value) { curveNodeMoved(node, time, value); };

    curveChoice.addItem("Pitch curve", kPitchCurveId);
    curveChoice.addItem("Amplitude curve", kAmplitudeCurveId);
    curveChoice.setSelectedId(kPitchCurveId, juce::dontSendNotification);
    curveChoice.setTitle("Editable curve");
    curveChoice.onChange = [this] { refreshCurveEditor(); };

    nodeChoice.setTitle("Curve node");
    nodeChoice.onChange = [this] { refreshCurveEditor(); };

    // The knobs are indexed by kTimeKnob, kValueKnob and kTensionKnob throughout this page.
    nodeKnobs[kTimeKnob] = std::make_unique<gravlox::ValueKnob>("Time", timeReadout);
    nodeKnobs[kValueKnob] = std::make_unique<gravlox::ValueKnob>(
        "Value",
        [this](double value)
        {
            // The readout depends on the curve being edited at the time it is drawn, so
            // refreshCurveEditor refreshes every readout after switching curves.
            if (curveChoice.getSelectedId() == kAmplitudeCurveId)
                return juce::String(value, 2) + "x";
            return (value > 0.0 ? "+" : "") + juce::String(value, 1) + " st";
        });
    nodeKnobs[kTensionKnob] = std::make_unique<gravlox::ValueKnob>("Tension", tensionReadout);

    auto& time = nodeKnobs[kTimeKnob]->slider;
    time.setRange(0.0, kLatestNodeTime, 0.0001);
    // A skew midpoint of 0.4 puts 0.4 at the middle of the knob's travel, which gives short times
    // most of the travel.
    time.setSkewFactorFromMidPoint(0.4);
    // The pitch range is the starting range only; refreshCurveEditor sets the range of whichever
    // curve is chosen.
    nodeKnobs[kValueKnob]->slider.setRange(ostrel::kPitchCurveValueRange.minimum,
                                           ostrel::kPitchCurveValueRange.maximum, 0.01);
    nodeKnobs[kTensionKnob]->slider.setRange(ostrel::kCurveTensionRange.minimum,
                                             ostrel::kCurveTensionRange.maximum, 0.01);
    nodeKnobs[kTensionKnob]->setBipolar(true);

    // A knob move marks a pending edit only; the next timer tick commits it.
    for (int i = 0; i < static_cast<int>(nodeKnobs.size()); ++i)
        nodeKnobs[static_cast<size_t>(i)]->slider.onValueChange = [this, i] { curveKnobChanged(i); };

    for (auto* toggle : {&keytrackToggle, &phaseLockToggle})
        toggle->onClick = [this]
        {
            // The toggles commit at once, not at the next tick; the flag keeps a write made by
            // refreshCurveEditor from counting as an edit.
            if (!updatingCurveEditor)
                commitCurveEditor();
        };

    // The controls are added hidden; they are shown only while the Curves tab is.
    for (auto* c : std::initializer_list<juce::Component*>{&curveView, &curveChoice, &nodeChoice,
                                                           &keytrackToggle, &phaseLockToggle})
        addChildComponent(c);
    for (auto& knob : nodeKnobs)
    {
        knob->refreshReadout();
        addChildComponent(*knob);
    }
}

bool GravloxEditor::curvesTabShown() const noexcept
{
    return currentPage == kSculptPage && sculptSection == kCurvesTab;
}

void GravloxEditor::refreshCurveEditor()
{
    // The controls are rebuilt from what the processor holds now, so a refused or clamped edit
    // shows its real result.
    const auto parts = processor.editableParts();
    const bool amplitude = curveChoice.getSelectedId() == kAmplitudeCurveId;
    const auto& curve = amplitude ? parts.amplitudeCurve : parts.pitchCurve;
    const int count = curve.count;
    // While set, knob changes are not marked as edits; it is cleared once every control has been
    // written.
    updatingCurveEditor = true;

    // The selection is kept across the rebuild and clamped to the new count. For example, index 5
    // on a three-node curve becomes 2, and no selection (-1) becomes 0.
    int position = nodeChoice.getSelectedItemIndex();
    nodeChoice.clear(juce::dontSendNotification);
    position = juce::jlimit(0, std::max(count, 1) - 1, position);
    // Item IDs start at 1 because JUCE reserves 0 for no selection; an item's index is its node's
    // index.
    for (int k = 1; k <= count; ++k)
        nodeChoice.addItem("Node " + juce::String(k), k);
    nodeChoice.setSelectedItemIndex(position, juce::dontSendNotification);

    curveView.curve = curve;
    curveView.amplitude = amplitude;
    curveView.selectedNode = position;
    curveView.repaint();

    // On an empty curve the knobs and toggles keep their last values.
    if (count > 0)
    {
        auto& value = *nodeKnobs[kValueKnob];
        const auto& range = amplitude ? ostrel::kAmplitudeCurveValueRange : ostrel::kPitchCurveValueRange;
        // The value range switches with the curve. Pitch values are bipolar around the tuned note;
        // amplitude values are gains and are not bipolar.
        value.slider.setRange(range.minimum, range.maximum, 0.01);
        value.setBipolar(!amplitude);

        const auto& point = curve.points[static_cast<size_t>(position)];
        nodeKnobs[kTimeKnob]->slider.setValue(point.time, juce::dontSendNotification);
        value.slider.setValue(point.value, juce::dontSendNotification);
        nodeKnobs[kTensionKnob]->slider.setValue(point.tension, juce::dontSendNotification);
        keytrackToggle.setToggleState(point.keytrack, juce::dontSendNotification);
        phaseLockToggle.setToggleState(point.phaseLock, juce::dontSendNotification);
    }

    for (auto& knob : nodeKnobs)
        knob->refreshReadout();
    updatingCurveEditor = false;
}

void GravloxEditor::commitCurveEditor()
{
    // The pending flag is cleared first, so the same edit is not committed again by the next tick,
    // even when this one is refused.
    curveEditPending = false;
    // The edit starts from the processor's current parts, and only the selected node of the
    // selected curve is changed.
    ostrel::PatchEdit edit = processor.editableParts();
    auto& curve = curveChoice.getSelectedId() == kAmplitudeCurveId ? edit.amplitudeCurve : edit.pitchCurve;
    const int count = curve.count;
    if (count == 0)
        return;

    const int k = juce::jlimit(0, count - 1, nodeChoice.getSelectedItemIndex());
    const auto index = static_cast<size_t>(k);
    const float lower = k > 0 ? curve.points[index - 1].time : 0.0f;
    // The node stays between its neighbours, so the node times stay in order. For example, with
    // times 0.1, 0.3 and 0.6, moving node 1 to 0.7 stores 0.6. The last node may go up to
    // kLatestNodeTime.
    const float upper = k < count - 1 ? curve.points[index + 1].time : kLatestNodeTime;

    auto& point = curve.points[index];
    // min of max, not std::clamp: a damaged curve may have lower > upper.
    point.time =
        std::min(std::max(static_cast<float>(nodeKnobs[kTimeKnob]->slider.getValue()), lower), upper);
    point.value = static_cast<float>(nodeKnobs[kValueKnob]->slider.getValue());
    point.tension = static_cast<float>(nodeKnobs[kTensionKnob]->slider.getValue());
    point.keytrack = keytrackToggle.getToggleState();
    point.phaseLock = phaseLockToggle.getToggleState();

    juce::String error;
    if (submitOwnEdit(edit, error))
    {
        if (curveRefusal.isNotEmpty())
        {
            curveRefusal.clear();
            repaint();
        }
    }
    else
        showCurveRefusal(error);

    // The editor is refreshed whether or not the edit was taken, so after a refusal the knobs
    // return to the stored node.
    refreshCurveEditor();
    requestPreview();
}

void GravloxEditor::showCurveRefusal(const juce::String& error)
{
    // The SEQUENCE page's step hint shows refused edits too; the Curves tab shows it in place of
    // its hint, where the user is working.
    curveRefusal = error.isNotEmpty() ? error : juce::String("The curve edit was refused.");
    stepHintLabel.setText(curveRefusal, juce::dontSendNotification);
    repaint();
}

void GravloxEditor::curveKnobChanged(int knob)
{
    nodeKnobs[static_cast<size_t>(knob)]->refreshReadout();
    // Readouts follow every change, but only a user's change is marked for commit.
    if (!updatingCurveEditor)
        curveEditPending = true; // committed by the next timer tick
}

void GravloxEditor::curveNodeSelected(int node)
{
    // A node index the choice does not list, such as -1, clears the selection, and
    // refreshCurveEditor then falls back to node 0. The synchronous notification rebuilds the
    // knobs before the caller continues.
    if (node >= 0 && node < nodeChoice.getNumItems())
        nodeChoice.setSelectedItemIndex(node, juce::sendNotificationSync);
    else
        nodeChoice.setSelectedId(0, juce::sendNotificationSync);
}

void GravloxEditor::curveNodeMoved(int node, float time, float value)
{
    // The dragged node is selected first, so the knob values written next belong to it.
    if (nodeChoice.getSelectedItemIndex() != node)
        curveNodeSelected(node);
    // These writes go through curveKnobChanged and mark a pending edit. The time is held between
    // the neighbours only when the tick commits it.
    nodeKnobs[kTimeKnob]->slider.setValue(time, juce::sendNotificationSync);
    nodeKnobs[kValueKnob]->slider.setValue(value, juce::sendNotificationSync);
}

void GravloxEditor::layoutCurveEditor(juce::Rectangle<int> body)
{
    const int cw = body.getWidth();
    // The panel starts 46 px below the body's top, matching the panel that paintCurveEditor draws.
    const int top = body.getY() + 34 + 12;
    const int panelHeight = std::max(body.getHeight() - 46, 0);

    // f is the panel's inner height, less its top and bottom margins.
    const int f = std::max(panelHeight - 28, 0);
    const int titleRow = std::min(f, 34);
    const int rowY = top + titleRow + 14;
    const int rowHeight = std::min(f - titleRow, 36);

    // g is the content width, 18 px in from each side of the panel.
    const int g = std::max(cw - 36, 0);
    int x = kCurveLeft;
    int rest = g;
    // Each control takes the width it asks for, or what is left of the row. For example, g = 700
    // fits all four controls, ending at x = 686.
    const auto place = [&](juce::Component& c, int width)
    {
        width = std::min(rest, width);
        c.setBounds(x, rowY, width, rowHeight);
        x += width;
        rest -= width;
    };
    const auto skip = [&](int gap)
    {
        gap = std::min(rest, gap);
        x += gap;
        rest -= gap;
    };
    place(curveChoice, 180);
    skip(8);
    place(nodeChoice, 120);
    skip(18);
    place(keytrackToggle, 170);
    place(phaseLockToggle, 150);

    const int gap = std::min(f - titleRow - rowHeight, 12);
    const int y = rowY + rowHeight + gap;
    const int f2 = f - titleRow - rowHeight - gap;
    // The knobs take a third of the content, at most 300 px, and the view fills the rest less a 12
    // px gap. With g = 700, k is 233 and the view is 455 px wide.
    const int k = std::min(g / 3, 300);
    curveView.setBounds(kCurveLeft, y, g - k - std::min(g - k, 12), f2);

    const int knobX = kCurveLeft + g - k + 4;
    // m is a knob row's height: half the view's height, at most 118 px.
    const int m = std::min(f2 / 2, 118);
    const int w = std::min(f2, m);
    // d is 0 while the view is tall enough for two knob rows. Otherwise it is negative and pulls
    // the Tension knob up by half the shortfall.
    const int d = std::min(f2 - w, m) - m;
    const int half = k / 2;
    nodeKnobs[kTimeKnob]->setBounds(knobX, y + 4, std::max(half - 8, 0), std::max(w - 8, 0));
    nodeKnobs[kValueKnob]->setBounds(knobX + half, y + 4, std::max(k - half - 8, 0), std::max(w - 8, 0));
    // Tension is centred under the Time and Value pair, half a column in from knobX.
    nodeKnobs[kTensionKnob]->setBounds(knobX + (k - half) / 2, y + w + d / 2 + 4, std::max(half - 8, 0),
                                       std::max(m, 8) - 8);
}

void GravloxEditor::paintCurveEditor(juce::Graphics& g, juce::Rectangle<int> body)
{
    // Only the Curves tab of the SCULPT page draws this panel.
    if (!curvesTabShown())
        return;

    const int cw = body.getWidth();
    const int bh = body.getHeight();
    const int c = body.getY();
    const juce::Rectangle<float> panel(static_cast<float>(body.getX()), static_cast<float>(c + 46),
                                       static_cast<float>(cw), static_cast<float>(std::max(bh - 46, 0)));
    g.setColour(theme::panel);
    g.fillRoundedRectangle(panel, 5.0f);
    g.setColour(theme::line);
    g.drawRoundedRectangle(panel.reduced(0.5f), 5.0f, 1.0f);

    // The text row shrinks to fit a short body; it is never taller than 22 px.
    const int textHeight = std::min(std::max(bh - 74, 0), 22);
    g.setColour(theme::ink);
    g.setFont(theme::font(16.0f, true));
    g.drawText("Envelopes", kCurveLeft, c + 60, std::max(cw - 36, 0), textHeight,
               juce::Justification::centredLeft, false);

    const bool refused = curveRefusal.isNotEmpty();
    g.setColour(refused ? theme::hot : theme::dim);
    g.setFont(theme::font(12.0f, false));
    // A refusal takes the hint's place in the hot colour until a later edit is accepted.
    g.drawText(refused ? curveRefusal : juce::String(kCurveHint), 136, c + 60, std::max(cw - 132, 0),
               textHeight, juce::Justification::centredLeft, true);
}
