// The Curves tab in a real window on the test's X server: a node dragged with the mouse.
#include "plugin/GravloxProcessor.h"
#include "ui/editor/EditorTestAccess.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using Access = GravloxEditorTestAccess;
namespace test = gravlox::test;

using test::xdotool;

juce::String at(juce::Point<int> p)
{
    return juce::String(p.x) + " " + juce::String(p.y);
}

TEST(CurveEditorWindow, DraggingANodeMovesItAndTheReadoutsFollow)
{
    GravloxProcessor processor;
    GravloxEditor editor(processor);
    editor.setTopLeftPosition(0, 0);
    editor.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    editor.setVisible(true);
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor.isShowing(); }));
    ASSERT_TRUE(test::waitUntilViewable(editor));
    test::dispatchPendingMessages();

    const auto onScreen = [&](juce::Component& c, juce::Point<int> local)
    { return editor.getLocalPoint(&c, local) + editor.getScreenPosition(); };
    const auto click = [&](juce::Component& c)
    { xdotool("mousemove --sync " + at(onScreen(c, c.getLocalBounds().getCentre())) + " click 1"); };

    click(Access::pageTab(editor, gravlox::editor::kSculptPage));
    click(Access::sculptTab(editor, gravlox::editor::kCurvesTab));
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&]
        {
            return editor.getSculptSection() == gravlox::editor::kCurvesTab &&
                   Access::curveView(editor).isShowing();
        }));

    // Node 3 of the pitch curve (160 ms, 0 st): down 40 and left 60 pixels, in steps.
    auto& view = Access::curveView(editor);
    const auto before = processor.editableParts();
    const auto start = onScreen(view, view.nodePosition(3).roundToInt());
    xdotool("mousemove --sync " + at(start) + " mousedown 1");
    for (int step = 1; step <= 6; ++step)
        xdotool("mousemove --sync " + at(start + juce::Point<int>(-10 * step, 7 * step)));
    xdotool("mouseup 1");
    ASSERT_TRUE(
        test::dispatchMessagesUntil([&] { return processor.editableParts().revision > before.revision; }));
    test::dispatchMessagesUntil([&] { return !Access::curveEditPending(editor); });

    const auto moved = processor.editableParts().pitchCurve.points[3];
    EXPECT_LT(moved.time, before.pitchCurve.points[3].time);
    EXPECT_GT(moved.time, before.pitchCurve.points[2].time);
    EXPECT_LT(moved.value, 0.0f);
    EXPECT_EQ(Access::nodeChoice(editor).getSelectedItemIndex(), 3);
    EXPECT_EQ(view.curve, processor.editableParts().pitchCurve);
    EXPECT_EQ(Access::nodeKnob(editor, 0).readout.getText(),
              Access::nodeKnob(editor, 0).formatter(moved.time));
    EXPECT_EQ(Access::nodeKnob(editor, 1).readout.getText(), juce::String(moved.value, 1) + " st");
    const test::KeepImageOnFailure keep(test::paintToImage(editor), "after-drag");
}

} // namespace
