/*
 * Checks CurveView, a JUCE component that plots a curve's nodes over time and lets the mouse
 * select, drag, add and remove them, reporting each action through callbacks. The fixture sizes
 * the view to a 300 × 200 pixel plot and gives it a three-node amplitude curve. It records every
 * onNodeSelected and onNodeMoved call. Tests feed synthetic mouse and key events and then read the
 * curve, the recorded callbacks, the view's drag state, captions and tick spacing. Some paint the
 * view to an image and inspect pixel colours.
 */
#include "ui/controls/CurveView.h"

#include "ui/controls/Theme.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using gravlox::CurveView;
using gravlox::test::mouseEventAt;
using Point = juce::Point<float>;

// A view whose plot is 300 × 200 pixels from (56, 34): x = 56 + t · 300 / T, y = 234 − 200 · v.
constexpr int kWidth = 300 + 78;
// Together with the 56-pixel left margin, the plot runs from x 56 to 356 and from y 34 to 234,
// leaving 22 pixels on the right and 20 below.
constexpr int kHeight = 200 + 54;

// Nodes are stored in the order given and nothing sorts them. Tests rely on this to place ties and
// out-of-range values on purpose.
ostrel::Curve curveOf(std::initializer_list<std::pair<float, float>> nodes)
{
    ostrel::Curve curve;
    for (const auto& [time, value] : nodes)
        curve.points[curve.count++] = {time, value};
    return curve;
}

struct CurveViewTest : testing::Test
{
    CurveViewTest()
    {
        view.setSize(kWidth, kHeight);
        view.amplitude = true;
        view.curve = curveOf({{0.0f, 1.0f}, {0.3f, 0.5f}, {1.2f, 0.0f}}); // T = 1.2
        // Each callback only records its arguments, so tests can check both how many calls were
        // made and what they carried.
        view.onNodeSelected = [this](int index) { selected.push_back(index); };
        view.onNodeMoved = [this](int index, float time, float value) {
            moves.push_back({index, time, value});
        };
    }

    void press(Point at)
    {
        view.mouseDown(mouseEventAt(view, at, at, juce::ModifierKeys::leftButtonModifier));
    }

    // `from` is passed as the mouse-down position of the event. Any extra modifiers are combined
    // with the left button, since a drag without it does not move nodes (see the right-click
    // test).
    void dragTo(Point to, Point from, juce::ModifierKeys extra = {})
    {
        view.mouseDrag(mouseEventAt(view, to, from, extra.withFlags(juce::ModifierKeys::leftButtonModifier)));
    }

    void release(Point at) { view.mouseUp(mouseEventAt(view, at, at)); }

    struct Move
    {
        int index;
        float time;
        float value;
    };

    CurveView view;
    std::vector<int> selected;
    std::vector<Move> moves;
};

TEST_F(CurveViewTest, APressSelectsTheNodeWithinFourteenPixels)
{
    // At T = 1.2, 250 pixels make one time unit: x = 56 + 0.3 · 250 = 131, and value 0.5 gives y =
    // 234 − 100 = 134.
    const Point node{56.0f + 0.3f * 300.0f / 1.2f, 234.0f - 100.0f}; // (131, 134)
    EXPECT_EQ(view.nodePosition(1), node);

    // Exactly 14 pixels away misses while 13.9 hits, so the hit radius is strictly less than 14. A
    // miss leaves dragTimeSpan at 0, and a hit freezes it at the current span of 1.2.
    press(node + Point{14.0f, 0.0f});
    EXPECT_EQ(view.dragNode, -1);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(view.dragTimeSpan, 0.0f);

    press(node + Point{0.0f, 13.9f});
    EXPECT_EQ(view.dragNode, 1);
    EXPECT_EQ(selected, std::vector<int>{1});
    EXPECT_EQ(view.dragTimeSpan, 1.2f);
}

TEST_F(CurveViewTest, OnATieTheEarlierNodeIsHit)
{
    // Nodes 1 and 2 sit on the same spot, so a press on node 2's position must pick index 1.
    view.curve = curveOf({{0.0f, 1.0f}, {0.6f, 0.5f}, {0.6f, 0.5f}, {1.2f, 0.0f}});
    press(view.nodePosition(2));
    EXPECT_EQ(view.dragNode, 1);
}

TEST_F(CurveViewTest, TheCursorShowsAHandOverANode)
{
    view.mouseMove(mouseEventAt(view, view.nodePosition(2), view.nodePosition(2)));
    EXPECT_EQ(view.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));
    view.mouseMove(mouseEventAt(view, {200.0f, 60.0f}, {200.0f, 60.0f}));
    EXPECT_EQ(view.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST_F(CurveViewTest, ADragMovesTheNodeBetweenItsNeighbours)
{
    const Point start = view.nodePosition(1);
    press(start);
    struct Case
    {
        const char* what;
        Point to;
        float time;
        float value;
    };
    // Every case drags from the same press. Times are clamped between the neighbours' times 0 and
    // 1.2, and values to 0..1. For example, x 206 is t = 150/250 = 0.6 and y 184 is a value of
    // 0.25.
    const Case cases[] = {
        {"inside its segment", {56.0f + 150.0f, 234.0f - 50.0f}, 0.6f, 0.25f},
        {"past the next node: stops at its time", {56.0f + 330.0f, 34.0f}, 1.2f, 1.0f},
        {"past the previous node: stops at its time", {20.0f, 234.0f}, 0.0f, 0.0f},
        {"above and below the plot: the value range's ends", {56.0f + 75.0f, -80.0f}, 0.3f, 1.0f},
        {"below the plot", {56.0f + 75.0f, 400.0f}, 0.3f, 0.0f},
    };
    for (const auto& c : cases)
    {
        dragTo(c.to, start);
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back().index, 1) << c.what;
        EXPECT_NEAR(moves.back().time, c.time, 1e-5) << c.what;
        EXPECT_NEAR(moves.back().value, c.value, 1e-5) << c.what;
        EXPECT_EQ(view.curve.points[1].time, moves.back().time) << c.what;
        EXPECT_EQ(view.curve.points[1].value, moves.back().value) << c.what;
    }
    // Each drag reports exactly one move, even when it is clamped.
    EXPECT_EQ(moves.size(), std::size(cases));
}

TEST_F(CurveViewTest, TheTimeScaleStaysFrozenWhileTheLastNodeIsDragged)
{
    const Point start = view.nodePosition(2);
    press(start);
    // On the scale frozen at 1.2 over 300 pixels, x 506 is 450/250 = 1.8 units.
    dragTo({56.0f + 300.0f, 234.0f}, start); // the right edge of the plot: 1.2 s
    dragTo({56.0f + 450.0f, 234.0f}, start); // beyond it: 1.8 s, on the unchanged scale
    EXPECT_NEAR(view.curve.points[2].time, 1.8f, 1e-5);
    EXPECT_EQ(view.timeSpan(), 1.2f);
    EXPECT_EQ(view.timeSpanCaption(), "1.20 S");

    dragTo({56.0f + 300.0f * 20.0f, 234.0f}, start); // 24 s: the last node stops at 12
    EXPECT_EQ(view.curve.points[2].time, 12.0f);

    release({56.0f + 300.0f * 20.0f, 234.0f});
    EXPECT_EQ(view.dragNode, -1);
    EXPECT_EQ(view.dragTimeSpan, 0.0f);
    // Releasing clears the frozen span, so timeSpan is taken from the last node again.
    EXPECT_EQ(view.timeSpan(), 12.0f) << "after the release the scale follows the last node";
}

TEST_F(CurveViewTest, PitchDragsSnapToHalfSemitonesUnlessShiftIsHeld)
{
    view.amplitude = false;
    view.curve = curveOf({{0.0f, 24.0f}, {0.5f, 0.0f}});
    const Point start = view.nodePosition(1);
    // Pitch range −12..48 over 200 pixels.
    const auto yOf = [](float semitones) { return 234.0f - (semitones + 12.0f) / 60.0f * 200.0f; };
    struct Case
    {
        float pointerSemitones;
        bool shift;
        float value;
        float tolerance;
    };
    // Without shift, values round to the nearest 0.5 semitone (7.3 → 7.5, 7.2 → 7.0, −3.6 → −3.5).
    // Values are clamped to −12..48 with or without snapping.
    const Case cases[] = {
        {7.3f, false, 7.5f, 0.0f},   {7.3f, true, 7.3f, 0.01f}, // the pointer's resolution
        {7.2f, false, 7.0f, 0.0f},   {-3.6f, false, -3.5f, 0.0f},
        {60.0f, false, 48.0f, 0.0f}, {-20.0f, true, -12.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        press(start);
        dragTo({start.x, yOf(c.pointerSemitones)}, start,
               c.shift ? juce::ModifierKeys(juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
        EXPECT_NEAR(view.curve.points[1].value, c.value, c.tolerance)
            << c.pointerSemitones << " shift " << c.shift;
        release(start);
        // The curve is restored after each case, so every drag starts from node 1 at 0.
        view.curve = curveOf({{0.0f, 24.0f}, {0.5f, 0.0f}});
    }
}

TEST_F(CurveViewTest, DragsWithoutAPressedNodeChangeNothing)
{
    const auto before = view.curve;
    // A press that hits no node leaves dragNode at −1, so the drag that follows must leave the
    // curve equal to its copy.
    press({300.0f, 60.0f}); // no node there
    dragTo({200.0f, 100.0f}, {300.0f, 60.0f});
    EXPECT_EQ(view.curve, before);

    view.curve = {};
    press({56.0f, 234.0f});
    EXPECT_EQ(view.dragNode, -1);
    dragTo({100.0f, 100.0f}, {56.0f, 234.0f});
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(selected.empty());
}

TEST_F(CurveViewTest, AViewTooSmallForAPlotIgnoresDrags)
{
    // Width 70 and height 50 are below the 78 and 54 pixels of margin. A press still picks node 0,
    // but a drag must report nothing.
    view.setSize(70, 50); // plot width and height 0
    press(view.nodePosition(0));
    ASSERT_EQ(view.dragNode, 0);
    dragTo({60.0f, 20.0f}, view.nodePosition(0));
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(view.curve.points[0].time, 0.0f);
}

// Curve times are note lengths; the captions show them as heard, times the hit's Length.
TEST_F(CurveViewTest, TheSpanCaptionShowsTheLastNodesHeardTime)
{
    view.curve = ostrel::PatchState::makeDefault().amplitudeCurve;
    // The fixture leaves secondsPerTimeUnit at its default, and the default amplitude curve's span
    // shows as 1.20 s. Scaled by 1.484 it shows 1.78 s.
    EXPECT_EQ(view.timeSpanCaption(), "1.20 S");
    view.secondsPerTimeUnit = 1.484f;
    EXPECT_EQ(view.timeSpanCaption(), "1.78 S");
    view.secondsPerTimeUnit = 1.0f;
    view.curve = curveOf({{0.0f, 1.0f}, {0.01f, 0.0f}});
    // A 0.01 s span and an empty curve both show 0.05 s, the shortest span the caption gives.
    EXPECT_EQ(view.timeSpanCaption(), "0.05 S");
    view.curve = {};
    EXPECT_EQ(view.timeSpanCaption(), "0.05 S");
}

TEST_F(CurveViewTest, TimeTicksFollowTheHeardSpanInOneTwoFiveSteps)
{
    struct Case
    {
        float lastTime, secondsPerUnit;
        double tick;
    };
    // 300 plot pixels, ticks at least 64 apart: at most 4.7 ticks across.
    const Case cases[] = {
        {1.2f, 1.0f, 0.5}, {1.2f, 1.484f, 0.5}, {1.2f, 2.6f, 1.0}, {0.1f, 0.12f, 0.005}, {12.0f, 2.6f, 10.0}};
    for (const auto& c : cases)
    {
        view.curve = curveOf({{0.0f, 1.0f}, {c.lastTime, 0.0f}});
        view.secondsPerTimeUnit = c.secondsPerUnit;
        EXPECT_DOUBLE_EQ(view.timeTickSeconds(), c.tick) << c.lastTime << " x " << c.secondsPerUnit;
    }
    // Times under one second are shown in milliseconds, and longer ones in seconds with at least
    // one decimal (1.25 keeps two).
    EXPECT_EQ(CurveView::timeLabel(0.0), "0 ms");
    EXPECT_EQ(CurveView::timeLabel(0.005), "5 ms");
    EXPECT_EQ(CurveView::timeLabel(0.0025), "2.5 ms");
    EXPECT_EQ(CurveView::timeLabel(0.25), "250 ms");
    EXPECT_EQ(CurveView::timeLabel(1.0), "1.0 s");
    EXPECT_EQ(CurveView::timeLabel(1.5), "1.5 s");
    EXPECT_EQ(CurveView::timeLabel(1.25), "1.25 s");
}

// Rows of column x painted in the curve's line colour.
juce::Range<int> hotRowsAt(const juce::Image& image, int x)
{
    // Returns the span from the first to the last matching row. Rows in between that do not match
    // are included by the union.
    juce::Range<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (gravlox::test::coloursMatch(gravlox::test::colourAt(image, x, y), gravlox::theme::hot, 30))
            rows = rows.isEmpty() ? juce::Range<int>(y, y + 1) : rows.getUnionWith(y);
    return rows;
}

// The shown range grows in grid steps to take in every node, so that each is drawn where it is
// and a drag of one node leaves the others as they are.
TEST_F(CurveViewTest, TheRangeGrowsToShowEveryNode)
{
    view.amplitude = false;
    // From +24 down to -30 semitones, below the usual -12: the range becomes -36 .. 48.
    view.curve = curveOf({{0.0f, 24.0f}, {0.5f, -30.0f}, {1.0f, -30.0f}});
    // −30 lies below the usual −12, so the minimum drops by one 12-semitone step to −36.
    EXPECT_EQ(view.valueSpan().minimum, -36.0f);
    EXPECT_EQ(view.valueSpan().maximum, 48.0f);
    const auto image = gravlox::test::paintToImage(view);
    gravlox::test::KeepImageOnFailure keep(image, "grown");

    // -30 of -36 .. 48: 234 - 6 / 84 * 200.
    EXPECT_NEAR(view.nodePosition(1).y, 234.0f - 6.0f / 84.0f * 200.0f, 1e-3);
    // x 281 is t = 225/300 = 0.75 with T = 1.0, on the flat −30 segment. 6/84 · 200 ≈ 14.3, so the
    // line should lie near row 220.
    const auto rows = hotRowsAt(image, 56 + 225); // t = 0.75
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_NEAR(rows.getStart(), 234 - 14, 3);
    EXPECT_NEAR(view.nodePosition(0).y, 234.0f - 60.0f / 84.0f * 200.0f, 1e-3);

    // A node at -42.9 (the case) is drawn at its value and a drag of another node
    // leaves it where it was.
    view.curve = curveOf({{0.0f, 24.0f}, {0.5f, -42.9f}, {1.0f, 0.0f}});
    // −42.9 lies below −36, so the minimum drops one more step to −48.
    EXPECT_EQ(view.valueSpan().minimum, -48.0f);
    const auto first = view.nodePosition(0);
    press(first);
    dragTo(first + Point{0.0f, 30.0f}, first);
    release(first + Point{0.0f, 30.0f});
    // Dragging node 0 moves it 30 pixels on the grown range. The other nodes keep their exact
    // values, and only node 0 is reported.
    EXPECT_EQ(view.curve.points[1].value, -42.9f);
    EXPECT_EQ(view.curve.points[2].value, 0.0f);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].index, 0);
}

TEST_F(CurveViewTest, TheRangeStaysFrozenWhileANodeIsDraggedOutOfIt)
{
    view.amplitude = false;
    view.curve = curveOf({{0.0f, 24.0f}, {0.5f, -30.0f}, {1.0f, 0.0f}});
    const auto node = view.nodePosition(1);
    press(node);
    // Pointer below the plot: the node goes to the bottom of the range frozen at the press.
    dragTo({node.x, 400.0f}, node);
    EXPECT_EQ(view.curve.points[1].value, -36.0f);
    EXPECT_EQ(view.valueSpan().minimum, -36.0f);
    release({node.x, 400.0f});
}

TEST_F(CurveViewTest, AnEmptyCurveDrawsOnlyTheBackground)
{
    view.curve = {};
    const auto image = gravlox::test::paintToImage(view);
    EXPECT_EQ(gravlox::test::countColour(image, gravlox::theme::hot, image.getBounds(), 30), 0);
    // The centre pixel holds the background's sunk colour.
    EXPECT_EQ(gravlox::test::colourAt(image, kWidth / 2, kHeight / 2), gravlox::theme::sunk);
}

TEST_F(CurveViewTest, TheSelectedNodeIsDrawnLargerInInk)
{
    view.selectedNode = 1;
    const auto image = gravlox::test::paintToImage(view);
    gravlox::test::KeepImageOnFailure keep(image, "selected");
    const auto inkAround = [&](int node)
    {
        const auto centre = view.nodePosition(node).toInt();
        // Counts ink pixels in a 14 × 14 box around each node. Only the selected node 1 should
        // show any.
        return gravlox::test::countColour(image, gravlox::theme::ink,
                                          juce::Rectangle<int>(14, 14).withCentre(centre));
    };
    EXPECT_GT(inkAround(1), 40);
    EXPECT_EQ(inkAround(0), 0);
    EXPECT_EQ(inkAround(2), 0);
}

} // namespace

namespace
{

TEST_F(CurveViewTest, DoubleClickOnEmptySpaceAsksForANodeThere)
{
    std::vector<std::pair<float, float>> added;
    view.onAddRequested = [&](float time, float value) { added.push_back({time, value}); };
    // t = 0.6 of T 1.2 is x 206; value 0.75 is y 84.
    const Point empty{206.0f, 84.0f};
    view.mouseDoubleClick(mouseEventAt(view, empty, empty, juce::ModifierKeys::leftButtonModifier));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NEAR(added[0].first, 0.6f, 1e-5f);
    EXPECT_NEAR(added[0].second, 0.75f, 1e-5f);

    const auto node = view.nodePosition(1);
    view.mouseDoubleClick(mouseEventAt(view, node, node, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(added.size(), 1u) << "a double-click on a node adds nothing";
}

TEST_F(CurveViewTest, ARightClickSelectsWithoutDraggingAndDeleteAsksForRemoval)
{
    std::vector<int> removed;
    view.onRemoveRequested = [&](int index) { removed.push_back(index); };
    const auto node = view.nodePosition(1);
    // With the right button, a press selects node 1 but the drag moves nothing. The node's time
    // stays at 0.3.
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    view.mouseDown(mouseEventAt(view, node, node, right));
    view.mouseDrag(mouseEventAt(view, node + Point{30.0f, 40.0f}, node, right));
    view.mouseUp(mouseEventAt(view, node + Point{30.0f, 40.0f}, node, right));
    EXPECT_EQ(selected, std::vector<int>{1});
    EXPECT_TRUE(moves.empty()) << "the right button dragged the node";
    EXPECT_EQ(view.curve.points[1].time, 0.3f);
    // Closes any popup menu the right click opened, so it does not carry over into the key checks.
    juce::PopupMenu::dismissAllActiveMenus();

    view.selectedNode = 1;
    EXPECT_TRUE(view.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_TRUE(view.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_FALSE(view.keyPressed(juce::KeyPress('v')));
    // Delete and backspace both ask for the selected node's removal and report the key as handled.
    // Other keys are left unhandled.
    EXPECT_EQ(removed, (std::vector<int>{1, 1}));
}

TEST_F(CurveViewTest, CtrlSnapsADraggedTimeToTheAxisTicks)
{
    view.secondsPerTimeUnit = 1.0f; // ticks every 0.5 s across 1.2 s
    const auto node = view.nodePosition(1);
    press(node);
    // x = 56 + 0.62 · 250 is t 0.62. With the command modifier it snaps to the nearest 0.5 s tick,
    // and without it the time stays at 0.62.
    dragTo({56.0f + 0.62f * 250.0f, node.y}, node, juce::ModifierKeys::commandModifier); // t 0.62
    ASSERT_FALSE(moves.empty());
    EXPECT_FLOAT_EQ(moves.back().time, 0.5f);
    dragTo({56.0f + 0.62f * 250.0f, node.y}, node);
    EXPECT_NEAR(moves.back().time, 0.62f, 1e-4f);
    release(node);
}

} // namespace
