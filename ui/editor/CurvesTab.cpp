/*
 * A component that edits one node of the patch's pitch or amplitude curve held by the session's
 * model, and adds or removes nodes. Every change builds a modified copy of the model's editable
 * parts and submits it through the session under an undo name, such as "Pitch curve node 2 value".
 * A refused change shows its message in place of the hint and goes to onRefused. Knob moves and
 * node drags only mark a pending edit, which tick() or the end of the gesture commits. Adding and
 * removing nodes first commit any pending edit, then submit at once. refresh() rebuilds the
 * controls from the model with `updating` set, so these writes are not taken for user edits.
 */
#include "ui/editor/CurvesTab.h"

#include "model/ParameterCatalogue.h"
#include "model/PatternFields.h"
#include "ui/controls/PaintPanel.h"
#include "ui/controls/Theme.h"

#include <algorithm>

namespace gravlox
{
namespace
{

// The latest time a node can take, in note lengths; it bounds the Time knob, new nodes and the
// last node on commit.
constexpr float kLatestNodeTime = 12.0f;

constexpr int kInset = 18;          // the content's left edge inside the panel
constexpr int kRightInset = 18;     // and its right edge
constexpr int kBottomChrome = 28;   // the title's top and the view's bottom margins together
constexpr int kTitleTop = 14;       // the title row inside the panel
constexpr int kTitleRowHeight = 34; // at most
constexpr int kTitleTextHeight = 22;
constexpr int kHintLeft = 114; // the hint, right of the title
constexpr int kChoiceRowHeight = 36;
constexpr int kViewGap = 12;     // between the choice row and the view, and the view and the knobs
constexpr int kKnobsWidth = 300; // at most; a third of the content
constexpr int kKnobHeight = 118; // at most; half the view's height
constexpr int kKnobInset = 4;
// Pixels taken off each knob's width and height, leaving space between neighbouring knobs.
constexpr int kKnobShrink = 8;

// Indexed by the knob constants; these words end the undo names of knob edits.
constexpr std::array<const char*, 3> kKnobWords{"time", "value", "tension"};

const char* const kCurveHint =
    "Drag a node (Ctrl snaps), double-click to add one, Delete or right-click to remove it. Pitch is in "
    "semitones above the tuned note.";

// A heard time: "45.0 ms" below 0.1 s, "740 ms" below 1 s, then "1.78 s".
juce::String timeReadout(double seconds)
{
    // The limits stop rounding from showing an unexpected unit. For example, 0.0996 s gives "100
    // ms" rather than "99.6 ms", and 0.9996 s gives "1.00 s" rather than "1000 ms".
    if (seconds < 0.0995)
        return juce::String(seconds * 1000.0, 1) + " ms";
    if (seconds < 0.9995)
        return juce::String(juce::roundToInt(seconds * 1000.0)) + " ms";
    return juce::String(seconds, 2) + " s";
}

juce::String tensionReadout(double tension)
{
    return juce::String(tension, 2);
}

const ostrel::Curve& initialCurve(bool amplitude)
{
    // A function-local static built on first use, so the reference returned stays valid for the
    // rest of the program.
    static const auto initial = ostrel::PatchState::makeDefault();
    return amplitude ? initial.amplitudeCurve : initial.pitchCurve;
}

} // namespace

CurvesTab::CurvesTab(EditSession& editSession) : session(editSession)
{
    curveView.setTitle("Envelope curve");
    curveView.onNodeSelected = [this](int node) { nodeSelected(node); };
    curveView.onNodeMoved = [this](int node, float time, float value) { nodeMoved(node, time, value); };
    // The end of a node drag commits what is still pending and closes the session's gesture.
    curveView.onDragEnded = [this](int) { endGesture(); };
    curveView.onAddRequested = [this](float time, float value) { addNode(time, value); };
    curveView.onRemoveRequested = [this](int node) { removeNode(node); };
    // The view must take keyboard focus for Delete and Backspace to reach it.
    curveView.setWantsKeyboardFocus(true); // Delete and Backspace remove the selected node

    curveChoice.addItem("Pitch curve", kPitchCurveId);
    curveChoice.addItem("Amplitude curve", kAmplitudeCurveId);
    curveChoice.setSelectedId(kPitchCurveId, juce::dontSendNotification);
    curveChoice.setTitle("Editable curve");
    curveChoice.onChange = [this] { refresh(); };

    nodeChoice.setTitle("Curve node");
    nodeChoice.onChange = [this] { refresh(); };

    // The Time knob holds the node's time in note lengths, as the patch stores it, and shows the
    // time it is heard at.
    nodeKnobs[kTimeKnob] = std::make_unique<ValueKnob>(
        "Time",
        [this](double noteLengths) { return timeReadout(noteLengths * static_cast<double>(lengthSeconds)); });
    nodeKnobs[kValueKnob] =
        std::make_unique<ValueKnob>("Value",
                                    [this](double value)
                                    {
                                        if (curveChoice.getSelectedId() == kAmplitudeCurveId)
                                            return juce::String(value, 2) + "x";
                                        return (value > 0.0 ? "+" : "") + juce::String(value, 1) + " st";
                                    });
    nodeKnobs[kTensionKnob] = std::make_unique<ValueKnob>("Tension", tensionReadout);

    auto& time = nodeKnobs[kTimeKnob]->slider;
    time.setRange(0.0, kLatestNodeTime, 0.0001);
    // A skew midpoint of 0.4 puts 0.4 note lengths at the middle of the knob's travel.
    time.setSkewFactorFromMidPoint(0.4);
    nodeKnobs[kValueKnob]->slider.setRange(ostrel::kPitchCurveValueRange.minimum,
                                           ostrel::kPitchCurveValueRange.maximum, 0.01);
    nodeKnobs[kTensionKnob]->slider.setRange(ostrel::kCurveTensionRange.minimum,
                                             ostrel::kCurveTensionRange.maximum, 0.01);
    nodeKnobs[kTensionKnob]->setBipolar(true);

    nodeKnobs[kTimeKnob]->setHelpText("Node time", "When the node is reached, in the time heard after the "
                                                   "note starts (the stored time is a fraction of Length).");
    nodeKnobs[kValueKnob]->setHelpText("Node value", "Semitones above the tuned note on the pitch curve, "
                                                     "the gain on the amplitude curve.");
    nodeKnobs[kTensionKnob]->setHelpText("Node tension", "The shape of the segments around the node: "
                                                         "eased above 0, sudden below.");
    // A double-click returns Tension to 0. The Time and Value defaults depend on the node and
    // curve, so refresh sets them.
    nodeKnobs[kTensionKnob]->setDefaultValue(0.0);

    for (int i = 0; i < static_cast<int>(nodeKnobs.size()); ++i)
    {
        auto& slider = nodeKnobs[static_cast<size_t>(i)]->slider;
        slider.onValueChange = [this, i] { knobChanged(i); };
        // A knob drag opens a session gesture, so all the values of one drag form a single undo
        // step.
        slider.onDragStart = [this, i]
        { session.beginGesture(nodeActionName(kKnobWords[static_cast<size_t>(i)])); };
        slider.onDragEnd = [this] { endGesture(); };
    }

    // The toggles commit at once under their own undo names.
    keytrackToggle.onClick = [this]
    {
        if (!updating)
            commit(nodeActionName("keytrack"));
    };
    phaseLockToggle.onClick = [this]
    {
        if (!updating)
            commit(nodeActionName("phase lock"));
    };

    for (auto* c : std::initializer_list<juce::Component*>{&curveView, &curveChoice, &nodeChoice,
                                                           &keytrackToggle, &phaseLockToggle})
        addAndMakeVisible(c);
    for (auto& knob : nodeKnobs)
    {
        knob->refreshReadout();
        addAndMakeVisible(*knob);
    }
}

float CurvesTab::heardLengthSeconds() const
{
    const auto& row = ostrel::descriptor(ostrel::ParameterId::SynthLength);
    const float normalised = session.model.parameter(ostrel::ParameterId::SynthLength).getValue();
    // The Length parameter is stored normalised; the descriptor's range gives it back in seconds.
    return ostrel::normalizedToRange(normalised, row.minimum, row.maximum);
}

void CurvesTab::followLength()
{
    const float length = heardLengthSeconds();
    // Nothing is redrawn unless Length has changed since the last call.
    if (length == lengthSeconds)
        return;
    lengthSeconds = length;
    // The view scales the note-length times it draws by this number of seconds.
    curveView.secondsPerTimeUnit = length;
    curveView.repaint();
    nodeKnobs[kTimeKnob]->refreshReadout();
}

void CurvesTab::refresh()
{
    // The length is read again here too, so the readouts are right even between ticks.
    lengthSeconds = heardLengthSeconds();
    curveView.secondsPerTimeUnit = lengthSeconds;
    const auto parts = session.model.editableParts();
    const bool amplitude = curveChoice.getSelectedId() == kAmplitudeCurveId;
    const auto& curve = amplitude ? parts.amplitudeCurve : parts.pitchCurve;
    const int count = curve.count;
    updating = true;

    int position = nodeChoice.getSelectedItemIndex();
    nodeChoice.clear(juce::dontSendNotification);
    // The selection is kept across the rebuild and clamped to the new count. For example, index 5
    // on a three-node curve becomes 2, and no selection (-1) becomes 0.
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

    if (count > 0)
    {
        auto& value = *nodeKnobs[kValueKnob];
        const auto& range = amplitude ? ostrel::kAmplitudeCurveValueRange : ostrel::kPitchCurveValueRange;
        value.slider.setRange(range.minimum, range.maximum, 0.01);
        value.setBipolar(!amplitude);

        const auto& point = curve.points[static_cast<size_t>(position)];
        // Double-click returns a node to where Init 808 has the node of that number (the last
        // one where this curve has more), to the tuned note or full gain, and to no tension.
        const auto& initial = initialCurve(amplitude);
        // For example, node 4 of a five-node curve defaults to node 2 of a three-node default
        // curve. An empty default curve gives -1, and the Time default is left as it was.
        const int initialNode = std::min(position, static_cast<int>(initial.count) - 1);
        if (initialNode >= 0)
            nodeKnobs[kTimeKnob]->setDefaultValue(initial.points[static_cast<size_t>(initialNode)].time);
        value.setDefaultValue(amplitude ? 1.0 : 0.0);
        nodeKnobs[kTimeKnob]->slider.setValue(point.time, juce::dontSendNotification);
        value.slider.setValue(point.value, juce::dontSendNotification);
        nodeKnobs[kTensionKnob]->slider.setValue(point.tension, juce::dontSendNotification);
        keytrackToggle.setToggleState(point.keytrack, juce::dontSendNotification);
        phaseLockToggle.setToggleState(point.phaseLock, juce::dontSendNotification);
    }

    for (auto& knob : nodeKnobs)
        knob->refreshReadout();
    updating = false;
}

void CurvesTab::tick()
{
    // Length can change from elsewhere at any time, so each tick brings the view and the Time
    // readout up to date.
    followLength();
    if (pendingEdit)
        commit(pendingAction);
}

juce::String CurvesTab::nodeActionName(const juce::String& what) const
{
    const bool amplitude = curveChoice.getSelectedId() == kAmplitudeCurveId;
    // With nothing selected the name uses node 1, the node that refresh falls back to.
    return juce::String(amplitude ? "Amplitude" : "Pitch") + " curve node " +
           juce::String(std::max(nodeChoice.getSelectedItemIndex(), 0) + 1) + " " + what;
}

void CurvesTab::endGesture()
{
    // The move still waiting for the tick belongs to the gesture.
    if (pendingEdit)
        commit(pendingAction);
    session.endGesture();
}

void CurvesTab::commit(const juce::String& actionName)
{
    // The flag is cleared first, so a refused edit is not retried on every tick.
    pendingEdit = false;
    ostrel::PatchEdit edit = session.model.editableParts();
    auto& curve = curveChoice.getSelectedId() == kAmplitudeCurveId ? edit.amplitudeCurve : edit.pitchCurve;
    const int count = curve.count;
    // On an empty curve the pending edit is dropped without refreshing the controls.
    if (count == 0)
        return;

    const int k = juce::jlimit(0, count - 1, nodeChoice.getSelectedItemIndex());
    const auto index = static_cast<size_t>(k);
    const float lower = k > 0 ? curve.points[index - 1].time : 0.0f;
    // The node stays between its neighbours, so the node times stay in order. For example, with
    // times 0.1, 0.3 and 0.6, moving node 1 to 0.7 stores 0.6.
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
    if (session.submitOwnEdit(edit, actionName, error))
    {
        if (curveRefusal.isNotEmpty())
        {
            curveRefusal.clear();
            repaint();
        }
    }
    else
        showRefusal(error);

    // The controls are refreshed whether or not the edit was taken, so after a refusal the knobs
    // return to the stored node.
    refresh();
    if (onEdited)
        onEdited();
}

void CurvesTab::addNode(float time, float value)
{
    // A pending knob or drag edit is committed first under its own name, so it is not lost when
    // the curve is rebuilt.
    if (pendingEdit)
        commit(pendingAction);
    ostrel::PatchEdit edit = session.model.editableParts();
    const bool amplitude = curveChoice.getSelectedId() == kAmplitudeCurveId;
    auto& curve = amplitude ? edit.amplitudeCurve : edit.pitchCurve;
    const int count = curve.count;
    // The capacity check also keeps the shift below in range, since it writes points[count].
    if (count >= static_cast<int>(ostrel::Curve::kCapacity))
    {
        showRefusal("A curve holds at most 16 nodes.");
        return;
    }
    // After every node at or before the time: the times stay in order.
    int at = 0;
    // A new node goes after any node with an equal time. For example, adding at 0.5 to times 0,
    // 0.5 and 1.0 gives index 2.
    while (at < count && curve.points[static_cast<size_t>(at)].time <= time)
        ++at;
    for (int i = count; i > at; --i)
        curve.points[static_cast<size_t>(i)] = curve.points[static_cast<size_t>(i - 1)];
    const auto& range = amplitude ? ostrel::kAmplitudeCurveValueRange : ostrel::kPitchCurveValueRange;
    ostrel::CurvePoint point;
    point.time = std::min(std::max(time, 0.0f), kLatestNodeTime);
    point.value =
        juce::jlimit(range.minimum, range.maximum, amplitude ? value : std::round(value * 2.0f) / 2.0f);
    curve.points[static_cast<size_t>(at)] = point;
    curve.count = static_cast<decltype(curve.count)>(count + 1);

    const auto name =
        juce::String("Add ") + (amplitude ? "amplitude" : "pitch") + " curve node " + juce::String(at + 1);
    // The new node is selected after the edit is taken.
    submitStructureEdit(edit, name, at);
}

void CurvesTab::removeNode(int node)
{
    // A pending edit is committed first, while its node index still names the same node.
    if (pendingEdit)
        commit(pendingAction);
    ostrel::PatchEdit edit = session.model.editableParts();
    const bool amplitude = curveChoice.getSelectedId() == kAmplitudeCurveId;
    auto& curve = amplitude ? edit.amplitudeCurve : edit.pitchCurve;
    const int count = curve.count;
    // A node index outside the curve is ignored without a message.
    if (node < 0 || node >= count)
        return;
    if (count <= 2)
    {
        showRefusal("A curve keeps at least two nodes.");
        return;
    }
    for (int i = node; i < count - 1; ++i)
        curve.points[static_cast<size_t>(i)] = curve.points[static_cast<size_t>(i + 1)];
    // The freed last slot is reset to a default point.
    curve.points[static_cast<size_t>(count - 1)] = {};
    curve.count = static_cast<decltype(curve.count)>(count - 1);

    const auto name = juce::String("Delete ") + (amplitude ? "amplitude" : "pitch") + " curve node " +
                      juce::String(node + 1);
    // The selection moves to the node that took the removed one's place, or to the new last node.
    // For example, removing index 2 of three selects index 1.
    submitStructureEdit(edit, name, std::min(node, count - 2));
}

void CurvesTab::submitStructureEdit(const ostrel::PatchEdit& edit, const juce::String& name, int selectAfter)
{
    juce::String error;
    // On refusal the controls are not refreshed; the model still holds the old curve, and the
    // refusal is shown.
    if (!session.submitOwnEdit(edit, name, error))
    {
        showRefusal(error);
        return;
    }
    if (curveRefusal.isNotEmpty())
    {
        curveRefusal.clear();
        repaint();
    }
    refresh();
    // The synchronous notification runs refresh again through onChange, so the knobs show the
    // chosen node.
    nodeChoice.setSelectedItemIndex(selectAfter, juce::sendNotificationSync);
    if (onEdited)
        onEdited();
}

void CurvesTab::showRefusal(const juce::String& error)
{
    // An empty error message still shows a refusal, using a generic line.
    curveRefusal = error.isNotEmpty() ? error : juce::String("The curve edit was refused.");
    if (onRefused)
        onRefused(curveRefusal);
    repaint();
}

void CurvesTab::knobChanged(int knob)
{
    nodeKnobs[static_cast<size_t>(knob)]->refreshReadout();
    // The first knob moved names the pending edit; later moves before the commit keep that name.
    if (!updating && !pendingEdit)
    {
        pendingEdit = true; // committed by the next tick
        pendingAction = nodeActionName(kKnobWords[static_cast<size_t>(knob)]);
    }
}

void CurvesTab::nodeSelected(int node)
{
    // A node index the choice does not list, such as -1, clears the selection, and refresh then
    // falls back to node 0.
    if (node >= 0 && node < nodeChoice.getNumItems())
        nodeChoice.setSelectedItemIndex(node, juce::sendNotificationSync);
    else
        nodeChoice.setSelectedId(0, juce::sendNotificationSync);
}

void CurvesTab::nodeMoved(int node, float time, float value)
{
    if (nodeChoice.getSelectedItemIndex() != node)
        nodeSelected(node);
    const auto name = nodeActionName("position");
    // The first move of a drag opens the gesture; the view's onDragEnded closes it.
    if (!session.inGesture())
        session.beginGesture(name);
    // These writes go through knobChanged and mark a pending edit. The time is held between the
    // neighbours only at commit.
    nodeKnobs[kTimeKnob]->slider.setValue(time, juce::sendNotificationSync);
    nodeKnobs[kValueKnob]->slider.setValue(value, juce::sendNotificationSync);
    // The name set by knobChanged is replaced, so a drag is named as a position change rather than
    // a time change.
    pendingAction = name;
}

CurvesTab::Layout CurvesTab::layoutFor(int width, int height) const
{
    Layout layout;
    // For example, a 600 by 400 tab has inner = 372, contentWidth = 564, a title row of 34 and a
    // choice row at y = 48, 36 px high.
    const int inner = std::max(height - kBottomChrome, 0);
    const int titleRow = std::min(inner, kTitleRowHeight);
    const int textHeight = std::min(inner, kTitleTextHeight);
    const int contentWidth = std::max(width - kInset - kRightInset, 0);
    layout.title = {kInset, kTitleTop, contentWidth, textHeight};
    layout.hint = {kHintLeft, kTitleTop, std::max(width - kHintLeft - kRightInset, 0), textHeight};

    // The choice row: curve, node, a gap, the two toggles; each as wide as the row still allows.
    const int rowY = titleRow + kTitleTop;
    const int rowHeight = std::min(inner - titleRow, kChoiceRowHeight);
    int x = kInset;
    int rest = contentWidth;
    // Each control takes the width it asks for, or what is left. At a content width of 564 the
    // phase lock toggle gets only 68 of its 150 px.
    const auto place = [&](int wanted)
    {
        const int w = std::min(rest, wanted);
        const juce::Rectangle<int> r(x, rowY, w, rowHeight);
        x += w;
        rest -= w;
        return r;
    };
    const auto skip = [&](int gap)
    {
        gap = std::min(rest, gap);
        x += gap;
        rest -= gap;
    };
    layout.curveChoice = place(180);
    skip(8);
    layout.nodeChoice = place(120);
    skip(18);
    layout.keytrack = place(170);
    layout.phaseLock = place(150);

    // The view, and the knobs right of it: Time and Value side by side, Tension centred below.
    const int gap = std::min(inner - titleRow - rowHeight, kViewGap);
    const int y = rowY + rowHeight + gap;
    const int viewHeight = inner - titleRow - rowHeight - gap;
    // With a content width of 564, the knobs take 188 px and the view gets 364 px, after the 12 px
    // gap.
    const int knobsWidth = std::min(contentWidth / 3, kKnobsWidth);
    layout.view = {kInset, y, contentWidth - knobsWidth - std::min(contentWidth - knobsWidth, kViewGap),
                   viewHeight};

    const int knobX = kInset + contentWidth - knobsWidth + kKnobInset;
    // With a 290 px view, knob rows are 118 px high, and the Time knob is {398, 100, 86, 110}.
    const int knobHeight = std::min(viewHeight / 2, kKnobHeight);
    const int firstRow = std::min(viewHeight, knobHeight);
    // This is 0 while the view is tall enough for two knob rows. Otherwise it is negative and
    // pulls the Tension knob up by half the shortfall.
    const int secondRowShift = std::min(viewHeight - firstRow, knobHeight) - knobHeight;
    const int half = knobsWidth / 2;
    layout.knobs[kTimeKnob] = {knobX, y + kKnobInset, std::max(half - kKnobShrink, 0),
                               std::max(firstRow - kKnobShrink, 0)};
    layout.knobs[kValueKnob] = {knobX + half, y + kKnobInset, std::max(knobsWidth - half - kKnobShrink, 0),
                                std::max(firstRow - kKnobShrink, 0)};
    layout.knobs[kTensionKnob] = {
        knobX + (knobsWidth - half) / 2, y + firstRow + secondRowShift / 2 + kKnobInset,
        std::max(half - kKnobShrink, 0), std::max(knobHeight, kKnobShrink) - kKnobShrink};
    return layout;
}

void CurvesTab::resized()
{
    const auto layout = layoutFor(getWidth(), getHeight());
    curveChoice.setBounds(layout.curveChoice);
    nodeChoice.setBounds(layout.nodeChoice);
    keytrackToggle.setBounds(layout.keytrack);
    phaseLockToggle.setBounds(layout.phaseLock);
    curveView.setBounds(layout.view);
    for (size_t i = 0; i < nodeKnobs.size(); ++i)
        nodeKnobs[i]->setBounds(layout.knobs[i]);
}

void CurvesTab::paint(juce::Graphics& g)
{
    // The same layout as resized, so the title and hint line up with the child controls.
    const auto layout = layoutFor(getWidth(), getHeight());
    paintPanel(g, getLocalBounds().toFloat(), false);

    g.setColour(theme::ink);
    g.setFont(theme::font(16.0f, true));
    g.drawText("Envelopes", layout.title, juce::Justification::centredLeft, false);

    const bool refused = curveRefusal.isNotEmpty();
    g.setColour(refused ? theme::hot : theme::dim);
    g.setFont(theme::font(12.0f, false));
    // A refusal takes the hint's place in the hot colour until a later edit is accepted.
    g.drawText(refused ? curveRefusal : juce::String(kCurveHint), layout.hint,
               juce::Justification::centredLeft, true);
}

} // namespace gravlox
