// The SCULPT page's Curves tab: node editing by knobs, toggles and drags in the curve view, what
// reaches the processor, refusals, layout and paint.
#include "plugin/GravloxProcessor.h"
#include "plugin/support/BlockRender.h"
#include "plugin/support/ProcessorTestAccess.h"
#include "ui/controls/Theme.h"
#include "ui/editor/EditorGeometry.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

namespace test = gravlox::test;
namespace theme = gravlox::theme;
using gravlox::editor::kCurvesTab;
using gravlox::editor::kSculptPage;

// Indices passed to nodeKnob() for the three knobs of the selected node; kPitch and kAmplitude
// below are item IDs for the curve selector, not item indices.
constexpr int kTime = 0, kValue = 1, kTension = 2;
constexpr int kPitch = 1, kAmplitude = 2;

// Each test gets a fresh processor and an editor that opens on the SCULPT page's Curves tab, so
// the Pitch curve and its first node are selected at the start.
class CurveEditor : public testing::Test
{
  protected:
    CurveEditor() : editor(std::make_unique<GravloxEditor>(processor))
    {
        editor->selectPage(kSculptPage);
        editor->selectSculptSection(kCurvesTab);
    }

    // The slider and readout label of one node knob, indexed by kTime, kValue or kTension.
    juce::Slider& knob(int i) { return editor->sculptPage().curves().nodeKnob(i).slider; }
    juce::String readout(int i) { return editor->sculptPage().curves().nodeKnob(i).readout.getText(); }
    // The synchronous notification runs the tab's listener before returning, so the node selector,
    // view and knobs already show the new curve on the next line.
    void chooseCurve(int id) { editor->sculptPage().curves().curveSelector().setSelectedId(id, juce::sendNotificationSync); }
    // Selects by zero-based item index; the selector's item IDs are one higher, as the first test
    // checks for node 4.
    void chooseNode(int position)
    {
        editor->sculptPage().curves().nodeSelector().setSelectedItemIndex(position, juce::sendNotificationSync);
    }
    // The copy the view draws, which during a drag runs ahead of what the processor has stored.
    const ostrel::Curve& shownCurve() { return editor->sculptPage().curves().view().curve; }
    // Counts accepted edits to the processor's editable parts; tests compare it before and after
    // to count submissions.
    std::uint64_t revision() const { return processor.editableParts().revision; }

    // Presses on node `node` of the curve view and drags the pointer by `by` pixels in `steps`
    // equal moves, each as JUCE hands it to the view; no timer tick runs in between.
    void dragNode(int node, juce::Point<float> by, int steps = 1, bool release = true)
    {
        // Every move is computed from the press position plus a fraction of `by`, so the last move
        // lands exactly on start + by whatever `steps` is; the press position is passed as each
        // event's mouse-down point.
        auto& view = editor->sculptPage().curves().view();
        const auto start = view.nodePosition(node);
        view.mouseDown(test::mouseEventAt(view, start, start));
        for (int i = 1; i <= steps; ++i)
            view.mouseDrag(test::mouseEventAt(
                view, start + by * (static_cast<float>(i) / static_cast<float>(steps)), start));
        // With release false the drag stays held, so a test can inspect the state before any tick
        // or mouse-up.
        if (release)
            view.mouseUp(test::mouseEventAt(view, start + by, start));
    }

    // Declared before the editor, so it is built first and destroyed last, outliving the editor
    // that refers to it.
    GravloxProcessor processor;
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(CurveEditor, StartsOnThePitchCurveWithItsFirstNode)
{
    EXPECT_EQ(editor->sculptPage().curves().curveSelector().getSelectedId(), kPitch);
    EXPECT_EQ(editor->sculptPage().curves().curveSelector().getItemText(1), "Amplitude curve");
    const auto& nodes = editor->sculptPage().curves().nodeSelector();
    const auto pitch = processor.editableParts().pitchCurve;
    // One selector item per node of the stored Pitch curve.
    ASSERT_EQ(nodes.getNumItems(), pitch.count);
    // Item text is one-based: index 3 reads "Node 4" and has ID 4.
    EXPECT_EQ(nodes.getItemText(3), "Node 4");
    EXPECT_EQ(nodes.getItemId(3), 4);
    EXPECT_EQ(nodes.getSelectedItemIndex(), 0);
    EXPECT_EQ(shownCurve(), pitch);
    EXPECT_FALSE(editor->sculptPage().curves().view().amplitude);
    // Readouts of the Pitch curve's first node: time 0, +24 semitones, tension -0.25.
    EXPECT_EQ(readout(kTime), "0.0 ms");
    EXPECT_EQ(readout(kValue), "+24.0 st");
    EXPECT_EQ(readout(kTension), "-0.25");
    EXPECT_TRUE(editor->sculptPage().curves().phaseLockButton().getToggleState());
    EXPECT_FALSE(editor->sculptPage().curves().keytrackButton().getToggleState());
    EXPECT_EQ(editor->sculptPage().curves().view().getTitle(), "Envelope curve");
}

TEST_F(CurveEditor, ReadoutsByCurveKind)
{
    struct Case
    {
        // One readout case: which curve, which knob, the value set and the text expected.
        int curve, knob;
        double value;
        const char* text;
    };
    // Times are note lengths, shown as heard: Length 0.5 is 0.12 + 0.5 * 2.48 = 1.36 s.
    processor.parameter(ostrel::ParameterId::SynthLength).setValueNotifyingHost(0.5f);
    // A tick so the editor picks up the new Length before the readouts are formatted.
    editor->timerCallback();
    // Worked times at 1.36 s per note length: 0.0123 gives 16.7 ms, 0.16 gives 217.6 ms shown as
    // 218 ms, and 12 gives 16.32 s; below one second the readout is in milliseconds.
    const Case cases[] = {
        {kPitch, kTime, 0.0123, "16.7 ms"},  {kPitch, kTime, 0.16, "218 ms"},
        {kPitch, kTime, 12.0, "16.32 s"},    {kPitch, kValue, 7.0, "+7.0 st"},
        {kPitch, kValue, -12.5, "-12.5 st"}, {kPitch, kValue, 0.0, "0.0 st"},
        {kAmplitude, kValue, 0.72, "0.72x"}, {kAmplitude, kTension, -0.35, "-0.35"},
    };
    // Each case reselects its curve and keeps whichever node is selected, so one curve's knob
    // ranges apply to each value.
    for (const auto& c : cases)
    {
        chooseCurve(c.curve);
        knob(c.knob).setValue(c.value, juce::sendNotificationSync);
        EXPECT_EQ(readout(c.knob), c.text) << c.curve << "/" << c.knob << " at " << c.value;
    }
}

TEST_F(CurveEditor, KnobsCommitOnTheNextTickWithTheTimeBoundByTheNeighbours)
{
    // Pitch curve times: 0, 0.012, 0.055, 0.16. Amplitude: 0, 0.0015, 0.08, 1.2.
    struct Case
    {
        // Curve, node position, the time typed into the knob, and the time expected in the stored
        // curve.
        int curve, node;
        double time;
        float stored;
    };
    const Case cases[] = {
        {kPitch, 3, 20.0, 12.0f},     // the last node is bound by 12 s
        {kPitch, 1, 5.0, 0.055f},     // a middle node stops at its right neighbour
        {kPitch, 2, 0.0, 0.012f},     // ... and at its left one
        {kPitch, 0, 0.01, 0.01f},     // the first node moves between 0 and its neighbour
        {kAmplitude, 2, 0.3, 0.3f},   // within its neighbours: as set
        {kAmplitude, 3, 12.0, 12.0f}, // the last node at exactly 12 s
    };
    // Each case starts from this snapshot again, so a clamped time from one case cannot shift a
    // neighbour in the next.
    const auto original = processor.snapshotForExport();
    for (const auto& c : cases)
    {
        ASSERT_TRUE(processor.enqueuePatchState(original, nullptr, {}));
        chooseCurve(c.curve);
        chooseNode(c.node);
        // Setting the knob alone stores nothing; the following tick commits it, then the stored
        // time is checked against the neighbours' limits, e.g. 5.0 on Pitch node 1 becomes 0.055,
        // node 2's time.
        knob(kTime).setValue(c.time, juce::sendNotificationSync);
        editor->timerCallback();
        const auto parts = processor.editableParts();
        const auto& curve = c.curve == kPitch ? parts.pitchCurve : parts.amplitudeCurve;
        EXPECT_FLOAT_EQ(curve.points[static_cast<size_t>(c.node)].time, c.stored)
            << "curve " << c.curve << " node " << c.node;
        // After the commit the view shows the stored curve and the same node stays selected.
        EXPECT_EQ(shownCurve(), curve);
        EXPECT_EQ(editor->sculptPage().curves().nodeSelector().getSelectedItemIndex(), c.node);
    }
}

TEST_F(CurveEditor, DraggingTheLastNodeBeyondTwelveSecondsStoresTwelve)
{
    // The plot shows 0.16 s across its width while the drag lasts: 12 s lie 75 widths away.
    dragNode(3, {100000.0f, 0.0f});
    // The drag only moves the view's copy; this tick commits the clamped time.
    editor->timerCallback();
    EXPECT_FLOAT_EQ(processor.editableParts().pitchCurve.points[3].time, 12.0f);
    EXPECT_EQ(readout(kTime), "17.81 s") << "12 note lengths of the default Length 1.484 s";
}

TEST_F(CurveEditor, DraggingAMiddleNodeStopsAtItsRightNeighbour)
{
    // Amplitude node 1 sits at 0.0015 s; a 5000-pixel drag right is stopped at node 2's 0.08 s,
    // leaving two nodes at the same time.
    chooseCurve(kAmplitude);
    dragNode(1, {5000.0f, 0.0f});
    editor->timerCallback();
    const auto curve = processor.editableParts().amplitudeCurve;
    EXPECT_FLOAT_EQ(curve.points[1].time, curve.points[2].time);
    EXPECT_FLOAT_EQ(curve.points[2].time, 0.08f);
}

TEST_F(CurveEditor, SwitchingCurvesKeepsTheNodeOrSelectsTheLastOne)
{
    // An amplitude curve with only two nodes.
    auto patch = processor.snapshotForExport();
    // Node 0 is left as it was, node 1 moves to 0.5 s at full level, nodes 2 and 3 are cleared,
    // and the count drops to two.
    patch.amplitudeCurve.points[1] = {0.5f, 1.0f, 0.0f, false, false};
    patch.amplitudeCurve.points[2] = {};
    patch.amplitudeCurve.points[3] = {};
    patch.amplitudeCurve.count = 2;
    ASSERT_TRUE(processor.enqueuePatchState(patch, nullptr, {}));
    // Rereads the processor's parts into the tab without a timer tick.
    editor->sculptPage().curves().refresh();

    struct Case
    {
        // Node selected on the Pitch curve, curve then chosen, and the node index and node count
        // expected afterwards.
        int fromNode, toCurve, expectedNode, expectedCount;
    };
    // Pitch node 1 to Amplitude keeps index 1; Pitch node 3 to the two-node Amplitude curve falls
    // back to its last node, index 1; reselecting Pitch keeps node 2 of four.
    const Case cases[] = {{1, kAmplitude, 1, 2}, {3, kAmplitude, 1, 2}, {2, kPitch, 2, 4}};
    for (const auto& c : cases)
    {
        chooseCurve(kPitch);
        chooseNode(c.fromNode);
        chooseCurve(c.toCurve);
        EXPECT_EQ(editor->sculptPage().curves().nodeSelector().getNumItems(), c.expectedCount);
        EXPECT_EQ(editor->sculptPage().curves().nodeSelector().getSelectedItemIndex(), c.expectedNode)
            << "from " << c.fromNode;
        EXPECT_EQ(editor->sculptPage().curves().view().selectedNode, c.expectedNode);
        const auto parts = processor.editableParts();
        const auto& curve = c.toCurve == kPitch ? parts.pitchCurve : parts.amplitudeCurve;
        // The Time knob is loaded from the newly selected node of the stored curve.
        EXPECT_FLOAT_EQ(static_cast<float>(knob(kTime).getValue()),
                        curve.points[static_cast<size_t>(c.expectedNode)].time);
    }
    chooseCurve(kAmplitude);
    // The Value knob's range follows the curve: 0 to 1 for Amplitude, -48 to +48 semitones for
    // Pitch.
    EXPECT_EQ(knob(kValue).getMinimum(), 0.0);
    EXPECT_EQ(knob(kValue).getMaximum(), 1.0);
    chooseCurve(kPitch);
    EXPECT_EQ(knob(kValue).getMinimum(), -48.0);
    EXPECT_EQ(knob(kValue).getMaximum(), 48.0);
    // Switching or picking a node submits nothing.
    EXPECT_FALSE(editor->sculptPage().curves().editPending());
}

TEST_F(CurveEditor, AnEmptyCurveShowsNoNodesAndIgnoresKnobs)
{
    // Leaves the processor's Amplitude curve with no nodes.
    GravloxProcessorTestAccess::emptyAmplitudeCurve(processor);
    chooseCurve(kAmplitude);
    EXPECT_EQ(editor->sculptPage().curves().nodeSelector().getNumItems(), 0);
    // A JUCE combo box with no selection reports ID 0.
    EXPECT_EQ(editor->sculptPage().curves().nodeSelector().getSelectedId(), 0);
    EXPECT_EQ(shownCurve().count, 0);

    // Revision and preview count are recorded so that knob moves, a tick and a toggle click on the
    // empty curve can be shown to change neither.
    const auto before = revision();
    const auto previews = editor->makePage().previewRequests();
    knob(kTime).setValue(1.0, juce::sendNotificationSync);
    knob(kTension).setValue(0.5, juce::sendNotificationSync);
    editor->timerCallback();
    editor->sculptPage().curves().keytrackButton().triggerClick();
    test::dispatchPendingMessages();
    EXPECT_EQ(revision(), before);
    EXPECT_EQ(processor.editableParts().amplitudeCurve.count, 0);
    EXPECT_EQ(editor->makePage().previewRequests(), previews);
    EXPECT_FALSE(editor->sculptPage().curves().editPending());
}

TEST_F(CurveEditor, ADragUpdatesBothReadoutsAtOnceAndCommitsOncePerTick)
{
    const auto before = revision();
    const auto previews = editor->makePage().previewRequests();

    // Node 2 of the pitch curve (0.055 s, +0.7 st), dragged up and right in five moves and
    // held there.
    dragNode(2, {40.0f, -60.0f}, 5, false);
    // Five moves without a tick: the view's copy and both readouts already follow the last move.
    const auto& view = editor->sculptPage().curves().view();
    const auto dragged = view.curve.points[2];
    EXPECT_GT(dragged.time, 0.055f);
    EXPECT_GT(dragged.value, 0.7f);
    EXPECT_NEAR(knob(kTime).getValue(), dragged.time, 1e-4);
    // The Time readout is the knob's own formatter applied to the knob's value.
    EXPECT_EQ(readout(kTime), editor->sculptPage().curves().nodeKnob(kTime).formatter(knob(kTime).getValue()));
    EXPECT_EQ(readout(kValue), "+" + juce::String(dragged.value, 1) + " st");
    EXPECT_EQ(revision(), before) << "nothing is submitted before the tick";

    // One tick submits the whole five-move drag as a single edit.
    editor->timerCallback();
    EXPECT_EQ(revision(), before + 1);
    // The SCULPT page is showing, so the commit asks the MAKE page for no preview.
    EXPECT_EQ(editor->makePage().previewRequests(), previews) << "the preview is not shown on this page";
    const auto stored = processor.editableParts().pitchCurve.points[2];
    EXPECT_NEAR(stored.time, dragged.time, 0.0001f);
    EXPECT_FLOAT_EQ(stored.value, dragged.value);

    // Nothing changed since the last commit, so this tick leaves the revision as it is.
    editor->timerCallback();
    EXPECT_EQ(revision(), before + 1) << "an idle tick submits nothing";
    auto& curveView = editor->sculptPage().curves().view();
    const auto at = curveView.nodePosition(2);
    // Releases the held drag at the node's current place; the earlier tick already submitted its
    // last move.
    curveView.mouseUp(test::mouseEventAt(curveView, at, at));
    EXPECT_EQ(revision(), before + 1) << "the release has nothing left to submit";

    // A drag that selects another node first; its release submits its last move at once.
    dragNode(1, {0.0f, 30.0f}, 3);
    EXPECT_EQ(editor->sculptPage().curves().nodeSelector().getSelectedItemIndex(), 1);
    EXPECT_EQ(revision(), before + 2);
    editor->timerCallback();
    EXPECT_EQ(revision(), before + 2);
    EXPECT_EQ(editor->makePage().previewRequests(), previews);

    // Both edits are rendered once, when the MAKE page shows the preview again.
    editor->selectPage(gravlox::editor::kMakePage);
    EXPECT_EQ(editor->makePage().previewRequests(), previews + 1);
    editor->timerCallback();
    EXPECT_EQ(editor->makePage().previewRequests(), previews + 1);
    EXPECT_FLOAT_EQ(processor.editableParts().pitchCurve.points[1].value, view.curve.points[1].value);
}

TEST_F(CurveEditor, TogglesCommitAtOnce)
{
    // Pitch node 3 starts with phase lock off and keytrack on; each toggle click changes only its
    // own flag.
    chooseNode(3);
    const auto before = revision();
    editor->sculptPage().curves().phaseLockButton().triggerClick();
    // triggerClick posts the click asynchronously, so pending messages must run before the result
    // is checked; the revision rises without a tick.
    test::dispatchPendingMessages();
    EXPECT_EQ(revision(), before + 1);
    EXPECT_TRUE(processor.editableParts().pitchCurve.points[3].phaseLock);
    EXPECT_TRUE(processor.editableParts().pitchCurve.points[3].keytrack); // unchanged
    editor->sculptPage().curves().keytrackButton().triggerClick();
    test::dispatchPendingMessages();
    EXPECT_FALSE(processor.editableParts().pitchCurve.points[3].keytrack);
}

// The Time readout of the amplitude curve's last node is where the hit ends when played.
TEST_F(CurveEditor, TheTimeReadoutIsWhereTheHitIsHeardToEnd)
{
    // A three-node Amplitude curve: full level from 0 to 0.5 note lengths, then a second node at
    // 0.5 where the level is 0.
    auto patch = ostrel::PatchState::makeDefault();
    auto& curve = patch.amplitudeCurve;
    curve = {};
    curve.points[curve.count++] = {0.0f, 1.0f};
    curve.points[curve.count++] = {0.5f, 1.0f};
    curve.points[curve.count++] = {0.5f, 0.0f}; // the level drops to nothing here
    // The processor is prepared for rendering before the patch is enqueued.
    test::prepareForRender(processor);
    ASSERT_TRUE(processor.enqueuePatchState(patch, nullptr,
                                            {.recover = false, .notifyHost = true, .expectedRevision = {}}));
    // A tick so the editor shows the enqueued patch.
    editor->timerCallback();
    chooseCurve(kAmplitude);
    chooseNode(2);
    // At the default Length of 1.484 s, node 2 at 0.5 note lengths reads 742 ms; dividing by 1000
    // gives the seconds compared with the render.
    const auto text = readout(kTime);
    ASSERT_TRUE(text.endsWith(" ms")) << text;
    const double shownSeconds = text.getDoubleValue() / 1000.0;

    const auto out = test::renderBlocks(processor, 240, 0, nullptr, 0); // 2.4 s
    const float peak = test::peakOf(out, 0, out.size());
    ASSERT_GT(peak, 0.1f);
    // The last half-wave at the held level (the filters' short tail after the drop is far
    // below it).
    std::size_t last = 0;
    // The last sample above half the peak marks where the held level ends in the rendered output.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (std::abs(out[i]) > 0.5f * peak)
            last = i;
    // Sample index over the render rate gives the time in seconds.
    const double heardSeconds = static_cast<double>(last) / test::kRenderRate;
    // Length's default 1.48 s: the drop is at 0.74 s, where the readout says, within a half
    // period of the 49 Hz note and the output's latency.
    EXPECT_NEAR(heardSeconds, shownSeconds, 0.012) << text;
    // Rules out a readout of the raw curve time, which would give 0.5.
    EXPECT_GT(shownSeconds, 0.7);
    processor.releaseResources();
}

TEST_F(CurveEditor, ADraggedFirstPitchNodeReachesTheSoundAndTheSavedState)
{
    // The first Pitch node starts at time 0 and +24 semitones.
    const auto original = processor.snapshotForExport().pitchCurve.points[0];
    // A drag 80 pixels down lowers the value; with no horizontal move the first node's time stays
    // 0.
    dragNode(0, {0.0f, 80.0f});
    editor->timerCallback();

    const auto stored = processor.snapshotForExport().pitchCurve.points[0];
    EXPECT_LT(stored.value, original.value);
    EXPECT_EQ(stored.value, editor->sculptPage().curves().view().curve.points[0].value);
    EXPECT_FLOAT_EQ(stored.time, 0.0f);

    // The audio thread plays the new curve.
    processor.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    EXPECT_EQ(GravloxProcessorTestAccess::appliedGeneration(processor),
              processor.currentParameterGeneration());

    // A saved state reloaded into a second processor must carry the edited Pitch curve.
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    GravloxProcessor reopened;
    reopened.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(reopened.editableParts().pitchCurve, processor.editableParts().pitchCurve);
    processor.releaseResources();
}

// A node edit committed while a note sounds leaves that note as it was; the next note takes
// the new curve.
TEST_F(CurveEditor, ANodeEditWhileANoteSoundsShapesTheNextNote)
{
    // A second processor that gets the same patch and blocks but no edit serves as the reference
    // for the sound.
    GravloxProcessor untouched;
    for (auto* p : {&processor, &untouched})
    {
        test::prepareForRender(*p);
        ASSERT_TRUE(
            p->enqueuePatchState(test::holdingPatch(), nullptr,
                                 {.recover = false, .notifyHost = true, .expectedRevision = std::nullopt}));
    }
    // Both processors render the same opening blocks of the held note before the edit.
    auto edited = test::renderBlocks(processor, 10, 0, nullptr, 0);
    auto plain = test::renderBlocks(untouched, 10, 0, nullptr, 0);

    chooseCurve(kAmplitude);
    chooseNode(1);
    // Amplitude node 1 is set to 0.2 and committed by the tick while the note still sounds.
    knob(kValue).setValue(0.2, juce::sendNotificationSync);
    editor->timerCallback();
    ASSERT_FLOAT_EQ(processor.editableParts().amplitudeCurve.points[1].value, 0.2f);
    const auto held = test::renderBlocks(processor, 20, 10);
    edited.insert(edited.end(), held.begin(), held.end());
    const auto heldPlain = test::renderBlocks(untouched, 20, 10);
    plain.insert(plain.end(), heldPlain.begin(), heldPlain.end());
    // The sounding note matches the unedited reference sample for sample.
    EXPECT_TRUE(edited == plain) << "the edit changed the sounding note";
    // The note still sounds at the end, so the equality is not between two silences.
    EXPECT_GT(test::lastBlockPeak(edited), 0.05f);

    // Both processors render the following blocks with the same arguments; only the edited one
    // differs.
    const auto next = test::renderBlocks(processor, 10, 30, nullptr, 30);
    EXPECT_FALSE(next == test::renderBlocks(untouched, 10, 30, nullptr, 30))
        << "the next note did not take the edited curve";
    processor.releaseResources();
    untouched.releaseResources();
}

TEST_F(CurveEditor, ARefusedEditIsShownOnTheTabUntilTheNextAcceptedOne)
{
    // The hint's area in editor coordinates; while no edit is refused it holds no pixels in the
    // theme's hot colour.
    const auto hintArea = juce::Rectangle<int>(136, 190, 600, 22);
    const auto hotPixels = [&]
    {
        const auto image = test::paintToImage(*editor);
        return test::countColour(image, theme::hot, hintArea, 40);
    };
    EXPECT_EQ(hotPixels(), 0) << "the hint is drawn in the dim colour";

    // After this invalid state is loaded, the processor refuses the tab's next edit.
    const char garbage[] = "not a patch";
    processor.setStateInformation(garbage, static_cast<int>(sizeof(garbage)));
    const auto before = processor.snapshotForExport().pitchCurve;
    // A tension edit that the tick tries to commit and the processor refuses.
    knob(kTension).setValue(0.5, juce::sendNotificationSync);
    editor->timerCallback();

    EXPECT_TRUE(editor->sculptPage().curves().refusal().isNotEmpty());
    EXPECT_EQ(processor.snapshotForExport().pitchCurve, before);
    // The knob goes back to the stored tension instead of keeping the refused value.
    EXPECT_FLOAT_EQ(static_cast<float>(knob(kTension).getValue()), before.points[0].tension)
        << "the tab shows the unchanged curve";
    EXPECT_GT(hotPixels(), 20);

    // The user picks a replacement sound; the next edit is accepted and the hint returns.
    ASSERT_TRUE(processor.enqueuePatchState(
        processor.snapshotForExport(), nullptr,
        {.recover = true, .notifyHost = false, .expectedRevision = std::nullopt}));
    knob(kTension).setValue(0.5, juce::sendNotificationSync);
    editor->timerCallback();
    EXPECT_TRUE(editor->sculptPage().curves().refusal().isEmpty());
    EXPECT_FLOAT_EQ(processor.editableParts().pitchCurve.points[0].tension, 0.5f);
    EXPECT_EQ(hotPixels(), 0);
}

TEST_F(CurveEditor, LayoutAtTheDefaultSize)
{
    using Rect = juce::Rectangle<int>;
    // The selector row sits at y 224 and the curve view starts below it at y 272.
    EXPECT_EQ(test::inEditor(editor->sculptPage().curves().curveSelector()), Rect(40, 224, 180, 36));
    EXPECT_EQ(test::inEditor(editor->sculptPage().curves().nodeSelector()), Rect(228, 224, 120, 36));
    EXPECT_EQ(test::inEditor(editor->sculptPage().curves().keytrackButton()), Rect(366, 224, 170, 36));
    EXPECT_EQ(test::inEditor(editor->sculptPage().curves().phaseLockButton()), Rect(536, 224, 150, 36));
    EXPECT_EQ(test::inEditor(editor->sculptPage().curves().view()), Rect(40, 272, 648, 312));
    EXPECT_EQ(test::inEditor(editor->sculptPage().curves().nodeKnob(kTime)), Rect(704, 276, 142, 110));
    EXPECT_EQ(test::inEditor(editor->sculptPage().curves().nodeKnob(kValue)), Rect(854, 276, 142, 110));
    // The Tension knob is centred under the other two: (704 + 854) / 2 = 779.
    EXPECT_EQ(test::inEditor(editor->sculptPage().curves().nodeKnob(kTension)), Rect(779, 394, 142, 110));

    // Tiny sizes lay out and paint without negative sizes.
    for (const auto size : {juce::Point<int>(0, 0), juce::Point<int>(30, 30), juce::Point<int>(100, 160)})
    {
        editor->setSize(size.x, size.y);
        for (auto* c : std::initializer_list<juce::Component*>{&editor->sculptPage().curves().view(),
                                                               &editor->sculptPage().curves().nodeSelector(),
                                                               &editor->sculptPage().curves().nodeKnob(kTension)})
            EXPECT_TRUE(test::inEditor(c).isEmpty()) << size.x << "x" << size.y;
        if (size.x > 0)
            test::paintToImage(*editor);
    }
}

TEST_F(CurveEditor, ControlsShowOnlyOnTheCurvesTab)
{
    auto& view = editor->sculptPage().curves().view();
    EXPECT_TRUE(test::shownInEditor(view));
    EXPECT_TRUE(test::shownInEditor(editor->sculptPage().curves().nodeKnob(kTension)));
    // Section 0 and page 0 hide the tab's controls; coming back to the Curves tab shows them
    // again.
    editor->selectSculptSection(0);
    EXPECT_FALSE(test::shownInEditor(view));
    EXPECT_FALSE(test::shownInEditor(editor->sculptPage().curves().nodeKnob(kTension)));
    editor->selectSculptSection(kCurvesTab);
    editor->selectPage(0);
    EXPECT_FALSE(test::shownInEditor(editor->sculptPage().curves().curveSelector()));

    // The chosen curve and node survive page changes.
    editor->selectPage(kSculptPage);
    // Curve and node chosen here are still selected after leaving the page and returning.
    chooseCurve(kAmplitude);
    chooseNode(2);
    editor->selectPage(0);
    editor->selectPage(kSculptPage);
    EXPECT_EQ(editor->sculptPage().curves().curveSelector().getSelectedId(), kAmplitude);
    EXPECT_EQ(editor->sculptPage().curves().nodeSelector().getSelectedItemIndex(), 2);
    EXPECT_TRUE(test::shownInEditor(view));
}

TEST_F(CurveEditor, NodesAreAddedInTimeOrderAndRemovedWithinTwoToSixteen)
{
    chooseCurve(kAmplitude);
    auto& tab = editor->sculptPage().curves();
    const auto before = processor.editableParts().amplitudeCurve;
    ASSERT_GE(before.count, 3);
    // A time halfway between nodes 1 and 2, so the new node must be inserted at index 2.
    const float between = (before.points[1].time + before.points[2].time) / 2.0f;

    // Adding stores at once and selects the new node; the former node 2 moves to index 3.
    tab.addNode(between, 0.4f);
    auto curve = processor.editableParts().amplitudeCurve;
    ASSERT_EQ(curve.count, before.count + 1);
    EXPECT_EQ(curve.points[2].time, between);
    EXPECT_EQ(curve.points[2].value, 0.4f);
    EXPECT_EQ(curve.points[3], before.points[2]);
    EXPECT_EQ(editor->sculptPage().curves().nodeSelector().getSelectedItemIndex(), 2) << "the new node is selected";
    EXPECT_EQ(shownCurve(), curve);

    // Removing the inserted node gives back exactly the original curve.
    tab.removeNode(2);
    EXPECT_EQ(processor.editableParts().amplitudeCurve, before);

    // Up to 16 nodes, and at least two; beyond, the tab says why.
    while (processor.editableParts().amplitudeCurve.count < ostrel::Curve::kCapacity)
        tab.addNode(0.01f, 0.5f);
    tab.addNode(0.01f, 0.5f);
    EXPECT_EQ(processor.editableParts().amplitudeCurve.count, ostrel::Curve::kCapacity);
    EXPECT_EQ(tab.refusal(), "A curve holds at most 16 nodes.");
    // Removes down to two nodes; one more removal is refused with a reason and the count stays at
    // two.
    while (processor.editableParts().amplitudeCurve.count > 2)
        tab.removeNode(0);
    tab.removeNode(0);
    EXPECT_EQ(processor.editableParts().amplitudeCurve.count, 2);
    EXPECT_EQ(tab.refusal(), "A curve keeps at least two nodes.");
}

} // namespace
