// The Curves tab in a real window on the test's X server: a node dragged with the mouse.
#include "plugin/GravloxProcessor.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

namespace test = gravlox::test;

using test::xdotool;

// Formats a point as "x y" for xdotool's mousemove.
juce::String at(juce::Point<int> p)
{
    return juce::String(p.x) + " " + juce::String(p.y);
}

TEST(CurveEditorWindow, DraggingANodeMovesItAndTheReadoutsFollow)
{
    GravloxProcessor processor;
    GravloxEditor editor(processor);
    // The window is placed at the screen's top-left and the test waits until it is showing and
    // viewable, so pointer events sent by xdotool reach it.
    editor.setTopLeftPosition(0, 0);
    editor.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    editor.setVisible(true);
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor.isShowing(); }));
    ASSERT_TRUE(test::waitUntilViewable(editor));
    test::dispatchPendingMessages();

    // Converts a point local to a component into screen coordinates through the editor's screen
    // position.
    const auto onScreen = [&](juce::Component& c, juce::Point<int> local)
    { return editor.getLocalPoint(&c, local) + editor.getScreenPosition(); };
    // --sync makes xdotool wait until the pointer has reached the point before clicking.
    const auto click = [&](juce::Component& c)
    { xdotool("mousemove --sync " + at(onScreen(c, c.getLocalBounds().getCentre())) + " click 1"); };

    click(editor.pageTab(gravlox::editor::kSculptPage));
    click(editor.sculptPage().tab(gravlox::editor::kCurvesTab));
    // Both tab clicks arrive as real input, so the test waits until the Curves tab is selected and
    // its view is showing.
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&]
        {
            return editor.getSculptSection() == gravlox::editor::kCurvesTab &&
                   editor.sculptPage().curves().view().isShowing();
        }));

    // Node 3 of the pitch curve (160 ms, 0 st): down 40 and left 60 pixels, in steps.
    auto& view = editor.sculptPage().curves().view();
    const auto before = processor.editableParts();
    const auto start = onScreen(view, view.nodePosition(3).roundToInt());
    xdotool("mousemove --sync " + at(start) + " mousedown 1");
    // Six moves of 10 pixels left and 7 down end 60 pixels left and 42 pixels down of the node.
    for (int step = 1; step <= 6; ++step)
        xdotool("mousemove --sync " + at(start + juce::Point<int>(-10 * step, 7 * step)));
    xdotool("mouseup 1");
    // Waits until the drag has been committed, then until the tab has no edit pending.
    ASSERT_TRUE(
        test::dispatchMessagesUntil([&] { return processor.editableParts().revision > before.revision; }));
    test::dispatchMessagesUntil([&] { return !editor.sculptPage().curves().editPending(); });

    const auto moved = processor.editableParts().pitchCurve.points[3];
    // The dragged node lands between its left neighbour's time and its old time, with a value
    // below 0 semitones.
    EXPECT_LT(moved.time, before.pitchCurve.points[3].time);
    EXPECT_GT(moved.time, before.pitchCurve.points[2].time);
    EXPECT_LT(moved.value, 0.0f);
    EXPECT_EQ(editor.sculptPage().curves().nodeSelector().getSelectedItemIndex(), 3);
    EXPECT_EQ(view.curve, processor.editableParts().pitchCurve);
    EXPECT_EQ(editor.sculptPage().curves().nodeKnob(0).readout.getText(),
              editor.sculptPage().curves().nodeKnob(0).formatter(moved.time));
    // The Value readout has no plus sign here because the moved value is negative.
    EXPECT_EQ(editor.sculptPage().curves().nodeKnob(1).readout.getText(), juce::String(moved.value, 1) + " st");
    // Holds a painted image of the editor, labelled "after-drag", for the case that an expectation
    // fails.
    const test::KeepImageOnFailure keep(test::paintToImage(editor), "after-drag");
}

} // namespace
