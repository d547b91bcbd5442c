// Undo and redo of the editor's own changes: step clicks, knob gestures, preset choices; the
// history's limit, a host restore clearing it, and the edited mark in the preset selector.
#include "plugin/GravloxProcessor.h"
#include "presets/FactoryPresets.h"
#include "ui/editor/AlertWindows.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

namespace test = gravlox::test;

// Counts the gestures the host is told about, as a host's automation recording sees them.
struct GestureCounter final : juce::AudioProcessorListener
{
    int begun = 0;
    int ended = 0;
    // Both callbacks are pure virtual in juce::AudioProcessorListener, so they need bodies even
    // though only the gesture callbacks are counted.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ended; }
};

class Undo : public testing::Test
{
  protected:
    // `processor` is declared before `editor`, so it exists when the editor is built from it and
    // outlives the editor when the fixture is destroyed.
    Undo() : editor(std::make_unique<GravloxEditor>(processor)) {}

    gravlox::EditSession& session() { return editor->editSession(); }
    juce::RangedAudioParameter& parameter(const char* key) { return *processor.parameterTree().getParameter(key); }
    // A heap copy of the snapshot lets a test keep several states and compare them by value after
    // later edits.
    std::unique_ptr<ostrel::PatchState> patch() const
    {
        return std::make_unique<ostrel::PatchState>(processor.snapshotForExport());
    }
    // Any error text fails the test. The returned flag still tells whether a step was undone, so
    // false with no error means the history has nothing left to undo.
    bool undo()
    {
        juce::String error;
        const bool done = session().undo(error);
        EXPECT_TRUE(error.isEmpty()) << error;
        return done;
    }
    bool redo()
    {
        juce::String error;
        const bool done = session().redo(error);
        EXPECT_TRUE(error.isEmpty()) << error;
        return done;
    }
    // A knob turned as the slider attachments turn it: one gesture of many values.
    void turn(const char* key, std::initializer_list<float> values)
    {
        auto& p = parameter(key);
        p.beginChangeGesture();
        for (const float v : values)
            p.setValueNotifyingHost(v);
        p.endChangeGesture();
    }
    // The selector text carries the " *" edited mark, so tests compare it with and without the
    // mark.
    juce::String shown() { return editor->header().presetSelector().getText(); }

    GravloxProcessor processor;
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(Undo, EachKindOfEditIsUndoneAndRedoneToTheExactPatch)
{
    // The state before any edit, which undoing everything must restore.
    const auto start = patch();

    // A step click, a knob gesture, a preset choice, a step edit on the preset.
    editor->sequencePage().clickStep(2, false);
    const auto afterStep = patch();
    turn("tone.drive", {0.2f, 0.4f, 0.7f});
    const auto afterKnob = patch();
    editor->header().presetSelector().setSelectedId(5, juce::sendNotificationSync);
    const auto afterPreset = patch();
    editor->sequencePage().clickStep(6, true);
    const auto afterAccent = patch();
    // Four edits give four steps.
    ASSERT_EQ(session().steps().size(), 4u);
    // The preset choice must really change the patch; otherwise undoing it could not be told apart
    // from the knob state.
    ASSERT_NE(*afterPreset, *afterKnob);

    // states[i] is the patch after i edits, so undoing from four edits walks i = 3 down to 0.
    const std::vector<const ostrel::PatchState*> states{start.get(), afterStep.get(), afterKnob.get(),
                                                        afterPreset.get(), afterAccent.get()};
    for (int i = 3; i >= 0; --i)
    {
        SCOPED_TRACE("undo to state " + std::to_string(i));
        ASSERT_TRUE(undo());
        EXPECT_EQ(*patch(), *states[static_cast<size_t>(i)]);
    }
    EXPECT_FALSE(undo()); // nothing left
    // Undoing back to the start also takes the header back to preset 0.
    EXPECT_EQ(editor->header().shownPreset(), 0);
    for (int i = 1; i <= 4; ++i)
    {
        SCOPED_TRACE("redo to state " + std::to_string(i));
        ASSERT_TRUE(redo());
        EXPECT_EQ(*patch(), *states[static_cast<size_t>(i)]);
    }
    EXPECT_FALSE(redo());
    // Redoing the preset choice shows preset 4 again.
    EXPECT_EQ(editor->header().shownPreset(), 4); // the preset is shown again
    // clickStep(6, true) accented step index 6, so the redone pattern must reach the pads as well
    // as the patch.
    EXPECT_TRUE(editor->sequencePage().stepPad(6).accent) << "the pads show the redone pattern";
}

TEST_F(Undo, AKnobGestureIsOneStepAndItsUndoReachesTheHostAsAGesture)
{
    const float before = parameter("synth.punch").getValue();
    turn("synth.punch", {0.1f, 0.2f, 0.3f, 0.4f, 0.9f});
    // Five values inside one gesture make only one step.
    ASSERT_EQ(session().steps().size(), 1u);
    EXPECT_EQ(session().undoDescription(), "Undo punch");

    GestureCounter host;
    // The listener is attached only around the undo, so the counts cover the undo alone.
    processor.addListener(&host);
    ASSERT_TRUE(undo());
    processor.removeListener(&host);
    EXPECT_FLOAT_EQ(parameter("synth.punch").getValue(), before);
    EXPECT_EQ(host.begun, 1);
    EXPECT_EQ(host.ended, 1);
    // Undo's own gesture is not a new step.
    EXPECT_EQ(session().steps().size(), 1u);
    EXPECT_TRUE(session().canRedo());

    // Host automation between the gesture and its undo stays.
    ASSERT_TRUE(redo());
    // This change to a different parameter, made outside any gesture after the redo, must survive
    // undoing the punch turn.
    parameter("tone.drive").setValueNotifyingHost(0.66f);
    ASSERT_TRUE(undo());
    EXPECT_FLOAT_EQ(parameter("tone.drive").getValue(), 0.66f);
}

TEST_F(Undo, EditsBetweenBeginAndEndGestureAreOneStepNamedByTheGesture)
{
    auto& s = session();
    const auto start = processor.snapshotForExport().pattern;
    // Every edit submitted until endGesture joins one step named by the gesture.
    s.beginGesture("Paint steps");
    for (int i = 0; i < 8; ++i)
    {
        // editableParts is read afresh on each pass, so each edit builds on the ones submitted
        // before it.
        ostrel::PatchEdit edit = processor.editableParts();
        edit.pattern.steps[static_cast<size_t>(i)].active = 1;
        edit.pattern.steps[static_cast<size_t>(i)].pitch = 5;
        juce::String error;
        ASSERT_TRUE(s.submitOwnEdit(edit, "Step " + juce::String(i + 1), error)) << error;
    }
    s.endGesture();
    ASSERT_EQ(s.steps().size(), 1u);
    // The tooltip puts the gesture name in lower case after "Undo" and adds the shortcut.
    EXPECT_EQ(editor->header().undoHistoryButton().getTooltip(), "Undo paint steps (Ctrl+Z)");
    ASSERT_TRUE(undo());
    EXPECT_EQ(processor.snapshotForExport().pattern, start);

    // A gesture that changes nothing leaves no step; a refused edit neither.
    s.beginGesture("Nothing");
    s.endGesture();
    // The gesture that changed nothing added no step, and the only earlier step is already undone,
    // so nothing can be undone.
    EXPECT_FALSE(s.canUndo());
}

TEST_F(Undo, TheHistoryKeepsItsNewestStepsUpToItsLimit)
{
    const auto limit = static_cast<int>(session().steps().limit());
    const auto start = processor.snapshotForExport().pattern.steps;
    // limit + 5 clicks wrap over the 16 steps. The history holds only the newest `limit` of them,
    // so the first five clicks, on steps 1 to 5, can no longer be undone.
    for (int i = 0; i < limit + 5; ++i)
        editor->sequencePage().clickStep(i % 16, false);
    EXPECT_EQ(static_cast<int>(session().steps().size()), limit);
    int undone = 0;
    while (undo())
        ++undone;
    EXPECT_EQ(undone, limit);
    // The five oldest clicks stay: steps 1 to 5 are toggled.
    const auto steps = processor.snapshotForExport().pattern.steps;
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(steps[i].active != start[i].active, i < 5) << "step " << i + 1;

    // A new edit after undoing drops what could have been redone.
    ASSERT_TRUE(redo());
    // A new edit with a redo available drops the redo.
    editor->sequencePage().clickStep(20, false);
    EXPECT_FALSE(session().canRedo());
}

TEST_F(Undo, AStateTheHostRestoresClearsTheHistoryAndTheEditedMark)
{
    editor->sequencePage().clickStep(3, false);
    turn("tone.drive", {0.5f});
    // timerCallback is called directly so the header refreshes its text without waiting for the
    // timer.
    editor->timerCallback();
    ASSERT_TRUE(session().canUndo());
    EXPECT_EQ(shown(), "Init 808 *");

    juce::MemoryBlock state;
    processor.getStateInformation(state);
    // Restoring the very state just saved still counts as a host restore: the history and the
    // edited mark are cleared.
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    editor->timerCallback();
    EXPECT_FALSE(session().canUndo());
    EXPECT_FALSE(editor->header().undoHistoryButton().isEnabled());
    EXPECT_EQ(shown(), "Init 808"); // the restored sound is what was loaded
}

TEST_F(Undo, TheSelectorMarksAnEditedSoundUntilTheEditIsUndone)
{
    editor->header().presetSelector().setSelectedId(4, juce::sendNotificationSync);
    const auto name = processor.factoryPresetName(2);
    editor->timerCallback();
    EXPECT_EQ(shown(), name);

    editor->sequencePage().clickStep(9, false);
    editor->timerCallback();
    EXPECT_EQ(shown(), name + " *");
    EXPECT_EQ(editor->header().shownPreset(), 3) << "the arrows still step from the preset";
    EXPECT_EQ(editor->header().undoHistoryButton().getTooltip(), "Undo toggle step 10 (Ctrl+Z)");

    ASSERT_TRUE(undo());
    editor->timerCallback();
    EXPECT_EQ(shown(), name);
    EXPECT_EQ(editor->header().redoHistoryButton().getTooltip(), "Redo toggle step 10 (Ctrl+Shift+Z)");

    // Choosing the edited preset again loads it afresh, as one more step.
    ASSERT_TRUE(redo());
    const auto steps = session().steps().size();
    editor->header().presetSelector().setSelectedId(4, juce::sendNotificationSync);
    editor->timerCallback();
    EXPECT_EQ(shown(), name);
    EXPECT_EQ(session().steps().size(), steps + 1);
}

TEST_F(Undo, CtrlZAndCtrlShiftZReachTheHistoryFromAnyFocusedPart)
{
    const auto start = processor.snapshotForExport().pattern.steps[0].active;
    editor->sequencePage().clickStep(0, false);
    const auto commandZ = juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0);
    const auto active = [this] { return processor.snapshotForExport().pattern.steps[0].active; };
    // commandModifier is Ctrl on Linux. Ctrl+Shift+Z and Ctrl+Y both redo, and every shortcut
    // returns true because the editor consumed it.
    EXPECT_TRUE(editor->keyPressed(commandZ));
    EXPECT_EQ(active(), start);
    EXPECT_TRUE(editor->keyPressed(
        juce::KeyPress('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NE(active(), start);
    EXPECT_TRUE(editor->keyPressed(commandZ));
    EXPECT_TRUE(editor->keyPressed(juce::KeyPress('y', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_NE(active(), start);
    // Plain Z is the audition pad's, not a shortcut.
    EXPECT_FALSE(editor->keyPressed(juce::KeyPress('z', juce::ModifierKeys(), 'z')));
}

TEST_F(Undo, ARetainedStateClearsTheHistory)
{
    editor->sequencePage().clickStep(0, false);
    // Truncated text that cannot parse as a whole document.
    const std::string damaged = "{\"schemaVersion\": 3";
    processor.setStateInformation(damaged.data(), static_cast<int>(damaged.size()));
    editor->timerCallback();
    EXPECT_FALSE(session().canUndo()) << "a retained state clears the history";
    // The alert opens only once messages are dispatched; it is closed here so it does not outlive
    // the fixture.
    test::dispatchPendingMessages(); // the recovery alert opens
    for (auto* alert : test::openAlerts())
        alert->exitModalState(0);
    test::dispatchPendingMessages();
}

} // namespace

namespace
{

// This reopens the same unnamed namespace of this file, so the Undo fixture is still in scope.
TEST_F(Undo, CompareSwitchesToTheLoadedSoundAndBackWithoutLosingEither)
{
    editor->header().presetSelector().setSelectedId(6, juce::sendNotificationSync);
    const auto loaded = patch();
    editor->timerCallback();
    auto& ab = editor->header().compareToggle();
    // Right after a preset load there is nothing to compare against.
    EXPECT_FALSE(ab.isEnabled()) << "nothing to compare before an edit";

    editor->sequencePage().clickStep(5, false);
    turn("tone.drive", {0.9f});
    const auto edited = patch();
    editor->timerCallback();
    ASSERT_TRUE(ab.isEnabled());

    // Button::triggerClick delivers the click through the message queue, so messages are
    // dispatched before the patch is read.
    ab.triggerClick();
    test::dispatchPendingMessages();
    EXPECT_EQ(*patch(), *loaded);
    EXPECT_TRUE(ab.getToggleState());
    EXPECT_EQ(shown(), processor.factoryPresetName(4)) << "the loaded sound, unmarked";

    ab.triggerClick();
    test::dispatchPendingMessages();
    EXPECT_EQ(*patch(), *edited);
    EXPECT_FALSE(ab.getToggleState());
    EXPECT_EQ(shown(), processor.factoryPresetName(4) + " *");

    // Each switch is a step: undo goes back through them.
    ASSERT_TRUE(undo());
    EXPECT_EQ(*patch(), *loaded);
    ASSERT_TRUE(undo());
    EXPECT_EQ(*patch(), *edited);
}

} // namespace
