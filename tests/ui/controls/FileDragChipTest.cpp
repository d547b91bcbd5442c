/*
 * Tests FileDragChip through RecordingChip, which overrides startExternalDrag to count drags, keep
 * the file list and the end callback, and return a settable success flag. Every event-driven test
 * leaves the operating system's drag out. The fixture gives a 320 × 80 chip the four stem paths,
 * and its helpers send press, drag and release events around one fixed press point, so each test
 * can check when a drag begins and ends. Paint tests render chips to images and count stacked
 * cards or border pixels. One test drives a real desktop window with xdotool so that JUCE's own
 * mouse handling produces the events.
 */
#include "ui/controls/FileDragChip.h"

#include "ui/controls/Theme.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using gravlox::test::mouseEventAt;
using Point = juce::Point<float>;

// The chip with the operating system's drag replaced by a record of the drags started.
class RecordingChip : public gravlox::FileDragChip
{
  public:
    // Counts every call to startExternalDrag, including refused ones; the tests read it to tell
    // whether a movement began a drag.
    int dragsStarted = 0;
    juce::StringArray draggedFiles;
    // The callback the chip passed in; calling it plays the system reporting that the drag is
    // over.
    std::function<void()> endDrag;
    // Returned to the chip as the outcome of the start; false models a drag the system refuses.
    bool dragStarts = true;

  protected:
    // Records the request in place of a real drag, so no drop target or native window is needed.
    bool startExternalDrag(const juce::StringArray& filesToDrag, std::function<void()> onEnd) override
    {
        ++dragsStarted;
        draggedFiles = filesToDrag;
        endDrag = std::move(onEnd);
        return dragStarts;
    }
};

const juce::StringArray kStems{"/tmp/a-main.wav", "/tmp/a-sub.wav", "/tmp/a-character.wav",
                               "/tmp/a-transient.wav"};

struct FileDragChipTest : testing::Test
{
    FileDragChipTest()
    {
        chip.setSize(320, 80);
        chip.setFiles(kStems, "Four phase-aligned stems");
    }

    void press()
    {
        // Position and press point are equal, so the event carries no movement yet.
        chip.mouseDown(mouseEventAt(chip, kPress, kPress, juce::ModifierKeys::leftButtonModifier));
    }

    void dragBy(Point offset)
    {
        // The offset is measured from kPress, not from the last drag, so dragBy({30, 5}) after
        // dragBy({10, 0}) is a total distance from the press.
        chip.mouseDrag(mouseEventAt(chip, kPress + offset, kPress, juce::ModifierKeys::leftButtonModifier));
    }

    // No button modifier, as in the mouse-up of a real release.
    void release() { chip.mouseUp(mouseEventAt(chip, kPress, kPress)); }

    static constexpr Point kPress{100.0f, 40.0f};
    RecordingChip chip;
};

TEST_F(FileDragChipTest, SetFilesKeepsTheListAndDescribesTheChip)
{
    EXPECT_EQ(chip.getFiles(), kStems);
    EXPECT_EQ(chip.getTitle(), "Four phase-aligned stems");
    EXPECT_EQ(chip.getDescription(),
              "Four phase-aligned stems. Drag onto a track in your DAW or into a folder.");
}

TEST_F(FileDragChipTest, ADragStartsOnlyBeyondThreePixels)
{
    struct Case
    {
        Point offset;
        int drags;
    };
    const Case cases[] = {
        {{3.0f, 0.0f}, 0},  {{2.0f, 2.0f}, 0}, // 2.83 rounds to 3
        {{3.4f, 0.0f}, 0},                     // rounds to 3
        {{3.6f, 0.0f}, 1},                     // rounds to 4
        {{0.0f, -4.0f}, 1},
    };
    for (const auto& c : cases)
    {
        // A new chip per case, so a drag started by one case cannot keep the next one from
        // starting.
        RecordingChip fresh;
        fresh.setFiles(kStems, "Stems");
        fresh.mouseDown(mouseEventAt(fresh, kPress, kPress, juce::ModifierKeys::leftButtonModifier));
        fresh.mouseDrag(
            mouseEventAt(fresh, kPress + c.offset, kPress, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ(fresh.dragsStarted, c.drags) << c.offset.toString();
        // The chip counts as dragging only when startExternalDrag was called and returned true.
        EXPECT_EQ(fresh.isDragging(), c.drags == 1) << c.offset.toString();
    }
}

// Further movement within one press starts no second drag while the first runs, but the same press
// may start another once the first has ended.
TEST_F(FileDragChipTest, OneDragPerPressUntilItEnds)
{
    press();
    dragBy({10.0f, 0.0f});
    dragBy({30.0f, 5.0f});
    EXPECT_EQ(chip.dragsStarted, 1);
    EXPECT_EQ(chip.draggedFiles, kStems);
    EXPECT_TRUE(chip.isDragging());

    chip.endDrag(); // the operating system reports the drag over
    EXPECT_FALSE(chip.isDragging());
    // No new press comes before this; ending the drag alone lets movement start drag number 2.
    dragBy({40.0f, 5.0f});
    EXPECT_EQ(chip.dragsStarted, 2);

    // The second drag's endDrag is never called, yet isDragging is expected false after the
    // release.
    release(); // a mouse-up ends it too
    EXPECT_FALSE(chip.isDragging());
}

TEST_F(FileDragChipTest, NoFilesNoDragAndAFailedStartLeavesNoDragBehind)
{
    // With an empty list the 20-pixel drag does not even reach startExternalDrag.
    chip.setFiles({}, "Nothing yet");
    press();
    dragBy({20.0f, 0.0f});
    EXPECT_EQ(chip.dragsStarted, 0);
    EXPECT_FALSE(chip.isDragging());

    chip.setFiles(kStems, "Stems");
    chip.dragStarts = false;
    // Still the press from above: setting files mid-press lets this drag reach startExternalDrag,
    // which refuses it.
    dragBy({20.0f, 0.0f});
    EXPECT_EQ(chip.dragsStarted, 1);
    EXPECT_FALSE(chip.isDragging()) << "a drag the system refused never calls back";
}

// The chip is destroyed before its end callback runs; the test passes if that late call does not
// crash.
TEST_F(FileDragChipTest, TheEndOfADragOutlivingTheChipIsHarmless)
{
    std::function<void()> endDrag;
    {
        RecordingChip shortLived;
        shortLived.setFiles(kStems, "Stems");
        // No mouse-down comes first and the event has no button modifier. endDrag is only filled
        // if a drag started, and calling an empty std::function throws, so the test also relies on
        // this drag starting.
        shortLived.mouseDrag(mouseEventAt(shortLived, kPress + Point{10.0f, 0.0f}, kPress));
        // Copied out because the chip, and its member, are gone by the time the callback runs.
        endDrag = shortLived.endDrag;
    }
    endDrag();
}

// A real window on the test's private X server, with the pointer driven by xdotool: JUCE's
// own mouse handling turns the press, the two moves and the release into the chip's events.
TEST(FileDragChipWindow, ARealPointerStartsADragOnlyAfterMovingFourPixels)
{
    RecordingChip chip;
    chip.setFiles(kStems, "Stems");
    chip.setName("gravlox-drag-chip-test");
    chip.setBounds(100, 100, 320, 80);
    chip.addToDesktop(0);
    chip.setVisible(true);
    // The window must be on screen before xdotool looks for it by name and moves the pointer over
    // it.
    ASSERT_TRUE(gravlox::test::dispatchMessagesUntil([&] { return chip.isShowing(); }));

    // A screen point 60, 40 inside the chip, well clear of its edges.
    const auto at = chip.getScreenPosition() + juce::Point<int>(60, 40);
    // True only on exit status 0; xdotool's output is discarded.
    const auto xdotool = [](const juce::String& arguments)
    { return std::system(("xdotool " + arguments + " > /dev/null").toRawUTF8()) == 0; };
    // search --sync waits until a window named as set above exists; the message names the package
    // to install when xdotool is absent.
    ASSERT_TRUE(xdotool("search --sync --name gravlox-drag-chip-test")) << "xdotool (Debian package xdotool)";
    const auto move = [&](int dx)
    { return "mousemove --sync " + juce::String(at.x + dx) + " " + juce::String(at.y); };
    // Press and move 3 pixels, which is exactly at the threshold and starts nothing.
    ASSERT_TRUE(xdotool(move(0) + " mousedown 1 " + move(3)));
    // Wait until JUCE has seen the press, then drain the queue so the 3-pixel move is delivered
    // before the count is checked.
    gravlox::test::dispatchMessagesUntil([&] { return chip.isMouseButtonDown(); });
    gravlox::test::dispatchPendingMessages();
    EXPECT_EQ(chip.dragsStarted, 0) << "3 pixels start nothing";

    ASSERT_TRUE(xdotool(move(4) + " " + move(9) + " mouseup 1"));
    // Both conditions, so the release has arrived as well before the final checks.
    EXPECT_TRUE(gravlox::test::dispatchMessagesUntil(
        [&] { return chip.dragsStarted > 0 && !chip.isMouseButtonDown(); }));
    gravlox::test::dispatchPendingMessages();
    EXPECT_EQ(chip.dragsStarted, 1);
    EXPECT_EQ(chip.draggedFiles, kStems);
    // RecordingChip never calls endDrag itself, so only the mouse-up can have cleared the drag.
    EXPECT_FALSE(chip.isDragging()) << "the release ends it";
}

TEST(FileDragChipPaint, OneCardPerFileFromOneToFour)
{
    // A 320 × 80 chip: the front card at (23, 23), 28 × 34; a card behind at depth k shows
    // as a strip right of it, at x = 51 + 3 (k - 1).
    struct Case
    {
        int files;
        int cards;
    };
    // No files still draws one card, and five files are capped at four cards.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{5, 4}})
    {
        gravlox::FileDragChip chip;
        chip.setSize(320, 80);
        juce::StringArray files;
        for (int i = 0; i < c.files; ++i)
            files.add("/tmp/file" + juce::String(i) + ".wav");
        chip.setFiles(files, "Files");
        const auto image = gravlox::test::paintToImage(chip);
        gravlox::test::KeepImageOnFailure keep(image, "cards-" + std::to_string(c.files));

        // (37, 30) lies inside the front card, which spans x 23 to 51 and y 23 to 57.
        EXPECT_EQ(gravlox::test::colourAt(image, 37, 30), gravlox::theme::ink) << "front card";
        // x = 62 is right of the deepest strip, which starts at 51 + 3 × 3 = 60, so it gives the
        // plain background to compare with.
        const auto ground = gravlox::test::colourAt(image, 62, 40);
        int cardsBehind = 0;
        // Samples one pixel into each strip, at x = 52, 55, 58 and 61, and counts those that
        // differ from the background by more than 6.
        for (int depth = 1; depth <= 4; ++depth)
            if (!gravlox::test::coloursMatch(gravlox::test::colourAt(image, 52 + 3 * (depth - 1), 40), ground,
                                             6))
                ++cardsBehind;
        EXPECT_EQ(cardsBehind + 1, c.cards) << c.files << " files";
    }
}

// At 36 px wide the front card's usual span of x 23 to 51 does not fit; the test asks only for
// more than ten pixels within 60 of theme::hot.
TEST(FileDragChipPaint, ANarrowChipStillDrawsItsBorder)
{
    gravlox::FileDragChip chip;
    chip.setSize(36, 60);
    chip.setFiles(kStems, "Four phase-aligned stems");
    const auto image = gravlox::test::paintToImage(chip);
    EXPECT_GT(gravlox::test::countColour(image, gravlox::theme::hot, image.getBounds(), 60), 10);
}

} // namespace
