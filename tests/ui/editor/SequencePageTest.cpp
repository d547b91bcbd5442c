// The SEQUENCE page without a window: pads, step editor, playhead and the standalone transport.
#include "plugin/GravloxProcessor.h"
#include "plugin/support/BlockRender.h"
#include "plugin/support/ProcessorTestAccess.h"
#include "ui/controls/Theme.h"
#include "ui/editor/EditorGeometry.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include "model/PatternText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace
{

namespace test = gravlox::test;

class SequencePage : public testing::Test
{
  protected:
    // Page 2 holds the components these tests use. The layout test shows that page 0 hides them.
    SequencePage() : editor(std::make_unique<GravloxEditor>(processor)) { editor->selectPage(2); }

    juce::RangedAudioParameter& parameter(const char* key)
    {
        // Looks the parameter up by its ID in the processor's tree.
        return *processor.parameterTree().getParameter(key);
    }
    void setLength(int steps)
    {
        // The normalised value (steps - 1) / 63 spans lengths 1 to 64: 20 steps is 19/63, and 1
        // step is 0. The tick lets the page read the new length.
        parameter("sequencer.length").setValueNotifyingHost(static_cast<float>(steps - 1) / 63.0f);
        editor->timerCallback();
    }
    ostrel::PatternStep step(int i) const
    {
        // Reads the processor's current pattern, so it shows what was submitted rather than what
        // the pads display.
        return processor.snapshotForExport().pattern.steps[static_cast<size_t>(i)];
    }

    gravlox::SequencePage& page() { return editor->sequencePage(); }
    std::uint64_t revision() const { return processor.soundStatus().revision; }
    // A pattern from one character per step ('.' rests, 'x' plays, 'X' plays accented), the
    // pitch of each step its index, so that a step's fields are seen to travel with it.
    void setPattern(const std::string& steps, int length)
    {
        // For example, "x.X" gives the lines "step 1 on pitch=0", "step 2 off pitch=1" and "step 3
        // on pitch=2 accent". Steps are numbered from 1.
        juce::String text = "Gravlox pattern v1\nlength " + juce::String(length) + "\n";
        for (size_t i = 0; i < steps.size(); ++i)
            text << "step " << static_cast<int>(i + 1) << (steps[i] == '.' ? " off" : " on")
                 << " pitch=" << static_cast<int>(i) << (steps[i] == 'X' ? " accent\n" : "\n");
        // When the paste is refused, the page's hint carries the reason, which is printed with the
        // failure.
        ASSERT_TRUE(page().pasteText(text)) << page().hint().getText();
        editor->timerCallback();
    }
    std::string patternText(size_t count) const
    {
        std::string text;
        for (size_t i = 0; i < count; ++i)
        {
            const auto s = step(static_cast<int>(i));
            // Any active value other than 1 counts as a rest, so an accented rest still prints
            // '.'.
            text += s.active != 1 ? '.' : s.accent ? 'X' : 'x';
        }
        return text;
    }
    std::string pitches(size_t count) const
    {
        juce::StringArray text;
        for (size_t i = 0; i < count; ++i)
            text.add(juce::String(step(static_cast<int>(i)).pitch));
        // Comma-joined step pitches, for example "0,1,2".
        return text.joinIntoString(",").toStdString();
    }
    void press(int pad, juce::ModifierKeys mods)
    {
        auto& p = page().stepPad(pad);
        const auto centre = p.getLocalBounds().getCentre().toFloat();
        p.mouseDown(test::mouseEventAt(p, centre, centre, mods));
        // The release drops the button flags but keeps the other modifiers, as a real mouse-up
        // would.
        p.mouseUp(test::mouseEventAt(p, centre, centre, mods.withoutMouseButtons()));
    }

    GravloxProcessor processor;
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(SequencePage, RightClickAltClickAndArrowsSelectWithoutChangingThePattern)
{
    setLength(20);
    const auto before = processor.snapshotForExport().pattern;
    const auto startRevision = revision();

    // A right-click selects pad 5 without toggling it.
    press(5, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(page().selectedStep(), 5);
    EXPECT_TRUE(page().stepPad(5).selected);
    // Alt-click moves the selection and clears the old one. The hint numbers steps from 1, so
    // index 9 reads "STEP 10".
    press(9, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    EXPECT_EQ(page().selectedStep(), 9);
    EXPECT_FALSE(page().stepPad(5).selected);
    EXPECT_TRUE(page().hint().getText().startsWith("STEP 10"));

    // Left and right move by a step, up and down by a row of the grid, wrapping at 20 steps.
    struct Move
    {
        int key;
        int from;
        int to;
    };
    // At length 20 a row of the grid is 4 steps. Up adds 4 (3 to 7), Down subtracts 4 (10 to 6),
    // and 2 - 4 wraps to 18. Right from 19 wraps to 0.
    for (const auto& m : {Move{juce::KeyPress::rightKey, 19, 0}, Move{juce::KeyPress::leftKey, 0, 19},
                          Move{juce::KeyPress::rightKey, 4, 5}, Move{juce::KeyPress::upKey, 3, 7},
                          Move{juce::KeyPress::downKey, 10, 6}, Move{juce::KeyPress::downKey, 2, 18}})
    {
        page().selectStep(m.from);
        EXPECT_TRUE(page().keyPressed(juce::KeyPress(m.key)));
        EXPECT_EQ(page().selectedStep(), m.to) << "from " << m.from;
    }
    // A selection beyond the length comes back into it.
    page().selectStep(40);
    page().keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    EXPECT_EQ(page().selectedStep(), 1);
    // At length 1, the left key keeps the selection on index 0, the only step.
    setLength(1);
    page().keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
    EXPECT_EQ(page().selectedStep(), 0);

    // The unchanged pattern and revision show that selecting alone submits nothing.
    EXPECT_EQ(processor.snapshotForExport().pattern.steps, before.steps);
    EXPECT_EQ(revision(), startRevision);
}

TEST_F(SequencePage, SpaceTogglesTheSelectedStepAndShiftSpaceItsAccent)
{
    page().selectStep(6);
    // Step index 6 starts off in the default pattern.
    ASSERT_NE(step(6).active, 1);
    const auto start = revision();
    EXPECT_TRUE(page().keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_EQ(step(6).active, 1);
    EXPECT_TRUE(
        page().keyPressed(juce::KeyPress(juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' ')));
    EXPECT_TRUE(step(6).accent);
    EXPECT_EQ(step(6).active, 1);
    // Each key press is one submission: one toggle and one accent change.
    EXPECT_EQ(revision(), start + 2);
    EXPECT_EQ(page().selectedStep(), 6);
}

TEST_F(SequencePage, AClickTogglesOnceAndADragPaintsEveryPadItCrossesAsTheFirstBecame)
{
    // Steps 1 and 3 play, and pitches run 0 to 7 for the eight given steps.
    setPattern("x.x.....", 16);
    const auto start = revision();
    // A plain click on the rest at index 1 turns it on as a single submission.
    press(1, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(patternText(8), "xxx.....");
    EXPECT_EQ(revision(), start + 1);

    // From pad 4 (off, so the stroke turns pads on) across pads 5..8 and back over 4.
    auto& first = page().stepPad(3);
    const auto at = [&](int pad)
    {
        auto& p = page().stepPad(pad);
        // Drag events go to the pad that received the press, so every point is expressed in
        // first's coordinates.
        return first.getLocalPoint(&p, p.getLocalBounds().getCentre()).toFloat();
    };
    const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier);
    first.mouseDown(test::mouseEventAt(first, at(3), at(3), mods));
    EXPECT_EQ(patternText(8), "xxx.....") << "a press alone submits nothing yet";
    EXPECT_TRUE(first.active) << "but the pad shows what it becomes";
    for (int pad : {4, 5, 6, 7, 3})
        first.mouseDrag(test::mouseEventAt(first, at(pad), at(3), mods));
    // The release submits the stroke. Index 8 was never crossed and stays a rest.
    first.mouseUp(test::mouseEventAt(first, at(7), at(3), {}));
    EXPECT_EQ(patternText(9), "xxxxxxxx.");
    EXPECT_EQ(pitches(8), "0,1,2,3,4,5,6,7") << "only the flags change";
    // The selection stays on the pad where the stroke began.
    EXPECT_EQ(page().selectedStep(), 3);

    // Shift-drag from an accented pad takes accents off.
    setPattern("XXXX.X", 16);
    auto& second = page().stepPad(1);
    // Shift keeps the left button and adds the accent modifier, so the stroke edits accents only.
    const auto shift = mods.withFlags(juce::ModifierKeys::shiftModifier);
    const auto to = [&](int pad)
    {
        auto& p = page().stepPad(pad);
        return second.getLocalPoint(&p, p.getLocalBounds().getCentre()).toFloat();
    };
    second.mouseDown(test::mouseEventAt(second, to(1), to(1), shift));
    for (int pad : {2, 4, 5})
        second.mouseDrag(test::mouseEventAt(second, to(pad), to(1), shift));
    second.mouseUp(test::mouseEventAt(second, to(5), to(1), {}));
    // Accents are removed from indices 1, 2 and 5. Index 4 is off and prints '.'. Index 3 was
    // never crossed and keeps its accent.
    EXPECT_EQ(patternText(6), "XxxX.x");
}

TEST_F(SequencePage, PadsShowTheirStepsFieldsAndThePlayheadIsABarNotAnOutline)
{
    setPattern("xx", 16);
    // The paste overrides the setPattern result, so the pads show these exact fields.
    ASSERT_TRUE(page().pasteText("Gravlox pattern v1\nlength 16\nstep 1 on pitch=+13 repeats=3 velocity=0.5 "
                                 "chance=0.25 timing=-0.2 slide\nstep 2 off pitch=-7"));
    const auto& a = page().stepPad(0);
    EXPECT_TRUE(a.active && a.slide && !a.accent);
    EXPECT_EQ(a.pitch, 13);
    EXPECT_EQ(a.repeats, 3);
    EXPECT_FLOAT_EQ(a.velocity, 0.5f);
    EXPECT_FLOAT_EQ(a.chance, 0.25f);
    EXPECT_FLOAT_EQ(a.timing, -0.2f);
    EXPECT_EQ(page().stepPad(1).pitch, -7);
    EXPECT_FALSE(page().stepPad(1).active);

    // The playing pad has a bar along its bottom edge; the selected one an outline.
    auto& pad = page().stepPad(5); // an inactive pad
    const int w = pad.getWidth();
    const int h = pad.getHeight();
    pad.selected = true;
    pad.playing = false;
    auto image = test::paintToImage(pad);
    // Selected: ink at the top edge, and none near the bottom.
    EXPECT_PRED3(test::coloursMatch, test::colourAt(image, w / 2, 1), gravlox::theme::ink, 30);
    EXPECT_FALSE(test::coloursMatch(test::colourAt(image, w / 2, h - 4), gravlox::theme::ink, 30));
    pad.selected = false;
    pad.playing = true;
    image = test::paintToImage(pad);
    // Playing: ink near the bottom within a tolerance of 2, and none at the top.
    EXPECT_PRED3(test::coloursMatch, test::colourAt(image, w / 2, h - 4), gravlox::theme::ink, 2);
    EXPECT_FALSE(test::coloursMatch(test::colourAt(image, w / 2, 1), gravlox::theme::ink, 30));
}

// Each tool on a small pattern of 6 steps played out of 8, so that wrapping at the length and
// the steps after it are both seen; every tool is one submission (one undo step).
TEST_F(SequencePage, PatternToolsGiveTheExpectedPatternAsOneEdit)
{
    using Tool = std::function<bool(gravlox::SequencePage&)>;
    struct Case
    {
        const char* name;
        Tool tool;
        int length;
        const char* after;
        const char* pitches;
    };
    // The first 6 steps are x . X . x . with pitches 0 to 5. Shift left rotates within the length:
    // step i takes step i+1, and the first wraps to the end, giving . X . x . x with pitches
    // 1,2,3,4,5,0. Steps 7 and 8 stay xX with pitches 6 and 7. Clear also zeroes pitch. At length
    // 1, shift still counts as a submission.
    const Case cases[] = {
        {"shift left", [](auto& p) { return p.shiftPattern(-1); }, 6, ".X.x.xxX", "1,2,3,4,5,0,6,7"},
        {"shift right", [](auto& p) { return p.shiftPattern(1); }, 6, ".x.X.xxX", "5,0,1,2,3,4,6,7"},
        {"reverse", [](auto& p) { return p.reversePattern(); }, 6, ".x.X.x xX", "5,4,3,2,1,0,6,7"},
        {"clear", [](auto& p) { return p.clearPattern(); }, 6, "......xX", "0,0,0,0,0,0,6,7"},
        {"shift at length 1", [](auto& p) { return p.shiftPattern(1); }, 1, "x.X.x.xX", "0,1,2,3,4,5,6,7"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setPattern("x.X.x.xX", 6);
        // setLength after the paste overrides its length 6 for the length-1 case.
        setLength(c.length);
        const auto start = revision();
        EXPECT_TRUE(c.tool(page()));
        EXPECT_EQ(revision(), start + 1);
        std::string expected = c.after;
        // Spaces in the expected strings only group the characters visually and are removed before
        // comparing.
        expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
        EXPECT_EQ(patternText(8), expected);
        EXPECT_EQ(pitches(8), c.pitches);
    }

    // Duplicate: the 3 steps again after them, and the length doubled.
    setPattern("xX.x", 3);
    const auto start = revision();
    EXPECT_TRUE(page().duplicatePattern());
    EXPECT_EQ(revision(), start + 1);
    // A tick lets the pads read the doubled length.
    editor->timerCallback();
    EXPECT_EQ(patternText(7), "xX.xX..");
    EXPECT_EQ(pitches(7), "0,1,2,0,1,2,0");
    EXPECT_EQ(editor->sequencePage().stepPad(5).inPattern, true);
    EXPECT_EQ(editor->sequencePage().stepPad(6).inPattern, false);
}

TEST_F(SequencePage, RandomizeWithTheSameSeedGivesTheSamePattern)
{
    setLength(32);
    const ostrel::RandomPatternSettings settings{.seed = 42, .density = 0.4f, .accent = 0.5f};
    const auto start = revision();
    ASSERT_TRUE(page().randomizePattern(settings));
    const auto first = processor.snapshotForExport().pattern.steps;
    ASSERT_TRUE(page().clearPattern());
    ASSERT_TRUE(page().randomizePattern(settings));
    EXPECT_EQ(processor.snapshotForExport().pattern.steps, first);
    // Three submissions: randomize, clear, randomize.
    EXPECT_EQ(revision(), start + 3);
    // A different seed gives a different pattern.
    ASSERT_TRUE(page().randomizePattern({.seed = 43, .density = 0.4f, .accent = 0.5f}));
    EXPECT_NE(processor.snapshotForExport().pattern.steps, first);

    // The menu's randomize draws a new seed each time.
    page().randomSettings().density = 1.0f;
    page().randomSettings().accent = 0.5f;
    ASSERT_TRUE(page().randomizeAgain());
    EXPECT_EQ(patternText(32).find('.'), std::string::npos);
    const auto again = processor.snapshotForExport().pattern.steps;
    ASSERT_TRUE(page().randomizeAgain());
    EXPECT_NE(processor.snapshotForExport().pattern.steps, again);
}

TEST_F(SequencePage, CopyThenPasteIntoASecondEditorGivesTheSamePatternBitForBit)
{
    // Values with many digits, and step 40 lying past length 24, check that the round trip is
    // exact and that steps beyond the length travel too.
    ASSERT_TRUE(page().pasteText("Gravlox pattern v1\nlength 24\nstep 1 on accent velocity=0.3333333\n"
                                 "step 3 on pitch=-12 repeats=4 slide chance=0.12345679\n"
                                 "step 24 off timing=+0.48999998 decay=0.75 drive=-0.5\nstep 40 on"));
    editor->timerCallback();
    // copyPattern writes to the clipboard, and the second editor's pastePattern reads from it.
    page().copyPattern();
    EXPECT_TRUE(page().hint().getText().startsWith("Pattern copied"));

    // A separate processor and editor, so nothing is shared between the two sides but the
    // clipboard text.
    GravloxProcessor other;
    GravloxEditor second(other);
    second.selectPage(2);
    ASSERT_TRUE(second.sequencePage().pastePattern()) << second.sequencePage().hint().getText();
    second.timerCallback();
    const auto a = processor.snapshotForExport().pattern;
    const auto b = other.snapshotForExport().pattern;
    for (size_t i = 0; i < a.steps.size(); ++i)
        EXPECT_EQ(std::memcmp(&a.steps[i].velocity, &b.steps[i].velocity, 6 * sizeof(float)), 0) << i;
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(b.length, 24);
    // The pasted length 24 puts pad index 23 inside the pattern and index 24 outside.
    EXPECT_EQ(second.sequencePage().stepPad(23).inPattern, true);
    EXPECT_EQ(second.sequencePage().stepPad(24).inPattern, false);
}

TEST_F(SequencePage, LanesShowOneFieldOfEveryStepAndADrawingSetsTheStepsItCrosses)
{
    setPattern("xxxxxxxx", 8);
    // Lanes replace the step knobs.
    page().showLanes(true);
    auto& lanes = page().stepLanes();
    EXPECT_TRUE(lanes.isVisible());
    EXPECT_FALSE(page().stepKnob(0).isVisible());
    // Field button 1 is velocity, which the assertion below confirms.
    lanes.fieldButton(1).triggerClick(); // Velocity
    test::dispatchPendingMessages();
    ASSERT_EQ(lanes.field(), ostrel::StepField::Velocity);

    // Eight columns; a press at the top of step 2, a quick drag to the bottom of step 6.
    const auto bars = lanes.barArea();
    const auto column = [&](int step, int y)
    {
        // The x position is the centre of the step's eighth of the bar width: left + width * (2 *
        // step + 1) / 16, so step 1 lands at 3/16 of the width.
        return juce::Point<float>(static_cast<float>(bars.getX() + bars.getWidth() * (2 * step + 1) / 16),
                                  static_cast<float>(y));
    };
    const auto start = revision();
    const auto down = column(1, bars.getY());
    // The press at the top of step 2 sets its velocity to 1.0 at once, as the first submission.
    lanes.mouseDown(test::mouseEventAt(lanes, down, down, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ(step(1).velocity, 1.0f);
    // The drag to the bottom of step 6 sets steps 3 to 6 to 0, as the second submission. Untouched
    // steps keep 0.8.
    lanes.mouseDrag(
        test::mouseEventAt(lanes, column(5, bars.getBottom()), down, juce::ModifierKeys::leftButtonModifier));
    lanes.mouseUp(test::mouseEventAt(lanes, column(5, bars.getBottom()), down, {}));
    EXPECT_EQ(revision(), start + 2);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(step(i).velocity, i == 1 ? 1.0f : i >= 2 && i <= 5 ? 0.0f : 0.8f) << "step " << i + 1;

    // Pitch is drawn in whole semitones from the middle; the middle is 0.
    lanes.fieldButton(0).triggerClick();
    test::dispatchPendingMessages();
    const auto middle = column(7, bars.getCentreY());
    lanes.mouseDown(test::mouseEventAt(lanes, middle, middle, juce::ModifierKeys::leftButtonModifier));
    lanes.mouseUp(test::mouseEventAt(lanes, middle, middle, {}));
    // A click on the middle line gives pitch 0.
    EXPECT_EQ(step(7).pitch, 0);
    const auto high = column(7, bars.getY() + bars.getHeight() / 4);
    lanes.mouseDown(test::mouseEventAt(lanes, high, high, juce::ModifierKeys::leftButtonModifier));
    lanes.mouseUp(test::mouseEventAt(lanes, high, high, {}));
    // A click a quarter of the height from the top gives about +24 semitones.
    EXPECT_NEAR(step(7).pitch, 24, 1);

    page().showLanes(false);
    EXPECT_TRUE(page().stepKnob(0).isVisible());
    EXPECT_FALSE(lanes.isVisible());
}

TEST_F(SequencePage, PastingTextThatIsNoPatternChangesNothingAndSaysWhy)
{
    const auto before = processor.snapshotForExport().pattern;
    const auto start = revision();
    // The texts tried: empty, unrelated, an out-of-range pitch, and a NaN velocity.
    for (const char* text : {"", "hello", "Gravlox pattern v1\nlength 16\nstep 3 on pitch=99",
                             "Gravlox pattern v1\nlength 16\nstep 3 on velocity=nan"})
    {
        // Each text goes through the clipboard, because pastePattern reads the clipboard.
        juce::SystemClipboard::copyTextToClipboard(text);
        EXPECT_FALSE(page().pastePattern()) << text;
        EXPECT_TRUE(page().hint().getText().startsWith("Not pasted. ")) << page().hint().getText();
    }
    EXPECT_EQ(page().hint().getText(), "Not pasted. Line 3: \"nan\" is not a number.");
    EXPECT_EQ(processor.snapshotForExport().pattern, before);
    EXPECT_EQ(revision(), start);
}

TEST_F(SequencePage, PadsBeyondTheLengthAreDimmed)
{
    setLength(16);
    // Of the 64 pads, only the first 16 are inside the pattern.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(editor->sequencePage().stepPad(i).inPattern, i < 16) << "pad " << i + 1;

    // Same inactive look at full and at 30 % opacity over the black test ground.
    auto inside = test::paintToImage(editor->sequencePage().stepPad(3));
    auto outside = test::paintToImage(editor->sequencePage().stepPad(19));
    const auto centre = editor->sequencePage().stepPad(3).getLocalBounds().getCentre();
    EXPECT_PRED3(test::coloursMatch, test::colourAt(inside, centre.x, centre.y), gravlox::theme::panelRaised,
                 2);
    // The outside pad's fill equals panelRaised at 30% over black.
    EXPECT_PRED3(test::coloursMatch, test::colourAt(outside, centre.x, centre.y),
                 juce::Colours::black.interpolatedWith(gravlox::theme::panelRaised, 0.3f), 2);
}

TEST_F(SequencePage, ThePadOfTheStepTheAudioThreadPlayedIsOutlined)
{
    // One pad at a time, none for a stopped pattern or a step the grid does not have.
    struct Case
    {
        int published;
        int shown;
    };
    // Published steps 0, 15 and 63 are shown as given. Both -1 and 64 (past the 64 pads) show no
    // pad.
    for (const auto& c : {Case{0, 0}, Case{15, 15}, Case{63, 63}, Case{-1, -1}, Case{64, -1}, Case{5, 5}})
    {
        // Publishes the step as the audio thread would.
        GravloxProcessorTestAccess::setPlayingStep(processor, c.published);
        editor->timerCallback();
        EXPECT_EQ(editor->sequencePage().playingStep(), c.shown) << "published " << c.published;
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(editor->sequencePage().stepPad(i).playing, i == c.shown) << "pad " << i + 1;
    }
}

TEST_F(SequencePage, ClickTogglesTheStepAndShiftClickOnlyItsAccent)
{
    ASSERT_FALSE(step(5).active == 1);
    // Shift-click sets only the accent. The step stays off but becomes selected.
    editor->sequencePage().clickStep(5, true);
    EXPECT_EQ(step(5).active, 0);
    EXPECT_TRUE(step(5).accent);
    EXPECT_EQ(editor->sequencePage().selectedStep(), 5);
    auto& pad = editor->sequencePage().stepPad(5);
    EXPECT_TRUE(pad.accent && pad.selected && !pad.active);
    // The accent button follows the selected step.
    EXPECT_TRUE(editor->sequencePage().accentButton().getToggleState());

    // The accent triangle of an inactive pad is in its beat colour (second beat of the bar).
    const auto image = test::paintToImage(pad);
    EXPECT_PRED3(test::coloursMatch, test::colourAt(image, pad.getWidth() - 4, 5), juce::Colour(0xffff9a3cu),
                 2);

    // A plain click toggles active and keeps the accent.
    editor->sequencePage().clickStep(5, false);
    EXPECT_EQ(step(5).active, 1);
    EXPECT_TRUE(step(5).accent);
    EXPECT_TRUE(pad.active);
    // The hint names the step from 1 and says that it plays.
    EXPECT_TRUE(
        editor->sequencePage().hint().getText().startsWith(juce::String::fromUTF8("STEP 6  \xc2\xb7  plays")));
    EXPECT_FALSE(editor->sequencePage().stepPad(0).selected);
}

TEST_F(SequencePage, KnobEditIsCommittedToItsStepBeforeAnotherIsSelected)
{
    editor->sequencePage().clickStep(2, false);
    editor->sequencePage().stepKnob(0)
        .slider.setValue(12.0, juce::sendNotificationSync); // Pitch, as a drag sets it
    // The knob edit is pending, not yet submitted.
    EXPECT_TRUE(editor->sequencePage().editPending());
    EXPECT_EQ(editor->sequencePage().stepKnob(0).readout.getText(), "+12 st");

    // Selecting another step first commits the pending pitch to step 3 (index 2), then toggles
    // index 9 and loads its values.
    editor->sequencePage().clickStep(9, false); // before the next tick
    EXPECT_EQ(step(2).pitch, 12);
    EXPECT_EQ(step(9).pitch, 0);
    EXPECT_EQ(step(9).active, 1);
    EXPECT_FALSE(editor->sequencePage().editPending());
    EXPECT_EQ(editor->sequencePage().stepKnob(0).slider.getValue(), 0.0); // the editor shows step 10 now

    // Otherwise the timer commits it on its next tick.
    editor->sequencePage().stepKnob(7).slider.setValue(3.0, juce::sendNotificationSync);
    EXPECT_EQ(step(9).repeats, 1);
    editor->timerCallback();
    EXPECT_EQ(step(9).repeats, 3);
}

TEST_F(SequencePage, TogglesCommitAtOnceAndRefreshingTheEditorCommitsNothing)
{
    editor->sequencePage().clickStep(0, false);
    // The slide toggle submits at once.
    editor->sequencePage().slideButton().triggerClick();
    test::dispatchPendingMessages();
    EXPECT_TRUE(step(0).slide);
    EXPECT_TRUE(editor->sequencePage().stepPad(0).slide);

    // Loading another step into the knobs leaves nothing pending.
    editor->sequencePage().clickStep(1, false); // loads step 2 into the knobs
    EXPECT_FALSE(editor->sequencePage().editPending());
}

TEST_F(SequencePage, Readouts)
{
    struct Case
    {
        int knob;
        double value;
        const char* text;
    };
    // Knob 5 shows "Off" for a negative value, and knob 6 shows "Off" at -1.
    const Case cases[] = {
        {0, 12, "+12 st"},      {0, -5, "-5 st"}, {0, 0, "0 st"},    {1, 0.8, "80%"},
        {2, 0.8, "0.80 steps"}, {3, 1.0, "100%"}, {4, 0.25, "+25%"}, {4, -0.1, "-10%"},
        {5, -0.2, "Off"},       {5, 0.35, "35%"}, {6, -1.0, "Off"},  {7, 4, "4x"},
    };
    for (const auto& c : cases)
    {
        auto& knob = editor->sequencePage().stepKnob(c.knob);
        EXPECT_EQ(knob.formatter(c.value), c.text) << knob.caption.getText() << " " << c.value;
    }
}

TEST_F(SequencePage, RefusedSubmissionShowsTheReasonAndThePadsKeepTheProcessorsPattern)
{
    const char garbage[] = "not a state";
    // Unreadable bytes leave the state retained, so the processor refuses any edit.
    processor.setStateInformation(garbage, static_cast<int>(sizeof(garbage)));
    ASSERT_TRUE(processor.soundStatus().stateRetained);
    const auto before = processor.snapshotForExport().pattern;

    // The refused click leaves the pad on the processor's value, and the hint gives the reason
    // instead of the step text.
    editor->sequencePage().clickStep(4, false);
    EXPECT_EQ(processor.snapshotForExport().pattern, before);
    EXPECT_EQ(editor->sequencePage().stepPad(4).active, before.steps[4].active == 1);
    const auto hint = editor->sequencePage().hint().getText();
    EXPECT_FALSE(hint.startsWith("STEP")) << hint;
    EXPECT_TRUE(hint.isNotEmpty());
}

// A pad click and a step knob's commit while a note sounds: the note carries on exactly as it
// would without them (a whole-patch submission would have cut it), and both edits are kept.
TEST_F(SequencePage, StepEditsWhileANoteSoundsLeaveItSounding)
{
    // A reference processor that receives no edits.
    GravloxProcessor untouched;
    for (auto* p : {&processor, &untouched})
    {
        // Both processors are prepared and given the same holding patch, without recovery.
        test::prepareForRender(*p);
        ASSERT_TRUE(
            p->enqueuePatchState(test::holdingPatch(), nullptr,
                                 {.recover = false, .notifyHost = true, .expectedRevision = std::nullopt}));
    }
    // The first 10 blocks are rendered on both sides before any edit.
    auto edited = test::renderBlocks(processor, 10, 0, nullptr, 0);
    auto plain = test::renderBlocks(untouched, 10, 0, nullptr, 0);

    // triggerClick acts through the message loop, hence the dispatch.
    editor->sequencePage().stepPad(2).triggerClick();
    test::dispatchPendingMessages();
    ASSERT_EQ(step(2).active, 1);
    // The edited side renders 10 + 5 + 15 blocks and the plain side 10 + 20, so 30 blocks are
    // compared on each.
    const auto afterClick = test::renderBlocks(processor, 5, 10);
    editor->sequencePage().stepKnob(5).slider.setValue(0.4, juce::sendNotificationSync); // decay lock
    editor->timerCallback();
    ASSERT_FLOAT_EQ(step(2).decayLock, 0.4f);
    const auto afterKnob = test::renderBlocks(processor, 15, 15);
    edited.insert(edited.end(), afterClick.begin(), afterClick.end());
    edited.insert(edited.end(), afterKnob.begin(), afterKnob.end());
    const auto rest = test::renderBlocks(untouched, 20, 10);
    plain.insert(plain.end(), rest.begin(), rest.end());

    // The two renders must match exactly.
    EXPECT_TRUE(edited == plain) << "the edits changed the sounding note";
    // The peak shows the note still sounds, so the equality is not just two silent tails.
    EXPECT_GT(test::lastBlockPeak(edited), 0.05f);
    processor.releaseResources();
    untouched.releaseResources();
}

TEST_F(SequencePage, PlayPatternStartsWithTheSwitchOnAndStopsOnlyTheTransport)
{
    struct GestureCounter final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float) override { ++changes; }
        void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends)++; }
        int changes = 0, begins = 0, ends = 0;
    } gestures;
    auto& enabled = parameter("sequencer.enabled");
    enabled.addListener(&gestures);
    ASSERT_LT(enabled.getValue(), 0.5f);

    // Play turns the switch on as one gesture (one begin, one end) and starts the local transport.
    editor->sequencePage().playButton().triggerClick();
    test::dispatchPendingMessages();
    EXPECT_GT(enabled.getValue(), 0.5f);
    EXPECT_TRUE(processor.localTransportIsRunning());
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    // A tick updates the button text.
    editor->timerCallback();
    EXPECT_EQ(editor->sequencePage().playButton().getButtonText(), "STOP PATTERN");

    // Stop halts the transport but leaves the switch on and starts no new gesture.
    editor->sequencePage().playButton().triggerClick();
    test::dispatchPendingMessages();
    EXPECT_FALSE(processor.localTransportIsRunning());
    EXPECT_GT(enabled.getValue(), 0.5f);
    EXPECT_EQ(gestures.begins, 1);
    editor->timerCallback();
    EXPECT_EQ(editor->sequencePage().playButton().getButtonText(), "PLAY PATTERN");
    // The listener is removed before gestures, a local, is destroyed, since the parameter outlives
    // it.
    enabled.removeListener(&gestures);
}

TEST_F(SequencePage, TransportOnlyInTheStandaloneAndTheGridLayout)
{
    // A plug-in host: no transport controls; the sequencer controls start at the margin.
    EXPECT_FALSE(test::shownInEditor(editor->sequencePage().playButton()));
    EXPECT_FALSE(test::shownInEditor(editor->sequencePage().tempo()));
    EXPECT_FALSE(test::shownInEditor(editor->sequencePage().tempoLabel()));
    // The first sequencer control sits at the margin, x 22.
    EXPECT_EQ(test::inEditor(editor->sequencePage().sequencerControls()[0]), juce::Rectangle<int>(22, 130, 130, 56));
    // 22 + 130 + 12 + 110 + 18 + 120 + 8 = 420.
    EXPECT_EQ(test::inEditor(editor->sequencePage().sequencerControls()[3]),
              juce::Rectangle<int>(22 + 130 + 12 + 110 + 18 + 120 + 8, 130, 110, 56));

    // 1040 x 740: columns of (996 - 28) / 16 = 60, rows of (220 - 28) / 4 = 48, a 4-pixel gap per beat.
    EXPECT_EQ(test::inEditor(editor->sequencePage().stepPad(0)), juce::Rectangle<int>(30, 212, 60, 48));
    // There are 4 pads per beat, so pad 4 follows one 4-pixel gap: 274.
    EXPECT_EQ(test::inEditor(editor->sequencePage().stepPad(4)).getX(), 30 + 4 * 60 + 4);
    // Pad 63 is in column 15 after three beat gaps, so x = 942; it is in row 3, so y = 356.
    EXPECT_EQ(test::inEditor(editor->sequencePage().stepPad(63)),
              juce::Rectangle<int>(30 + 15 * 60 + 12, 212 + 3 * 48, 60, 48));
    // Every step knob ends above y 598.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(
            editor->getLocalBounds().withBottom(598).contains(test::inEditor(editor->sequencePage().stepKnob(i))))
            << i;

    // The standalone application: the wrapper type is set before the processor is made.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    GravloxProcessor standalone;
    // Reset so that processors built afterwards are plug-ins again.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    GravloxEditor app(standalone);
    app.selectPage(2);
    EXPECT_TRUE(test::shownInEditor(app.sequencePage().playButton()));
    EXPECT_TRUE(test::shownInEditor(app.sequencePage().tempoLabel()));
    // Play sits at the margin. The tempo follows 12 pixels later (22 + 150 + 12 = 184), and the
    // controls start 18 after the tempo: 332.
    EXPECT_EQ(test::inEditor(app.sequencePage().playButton()), juce::Rectangle<int>(22, 150, 150, 34));
    EXPECT_EQ(test::inEditor(app.sequencePage().tempo()), juce::Rectangle<int>(184, 150, 130, 34));
    EXPECT_EQ(test::inEditor(app.sequencePage().sequencerControls()[0]).getX(), 184 + 130 + 18);

    // Page 0 hides both the transport and the pads.
    app.selectPage(0);
    EXPECT_FALSE(test::shownInEditor(app.sequencePage().playButton()));
    EXPECT_FALSE(test::shownInEditor(app.sequencePage().stepPad(0)));
}

// The first run of rows painted in the panel fill in column `x`, searching down from `fromY`:
// a painted panel's inside (its outline excluded).
juce::Range<int> panelRowsAt(const juce::Image& image, int x, int fromY)
{
    int y = fromY;
    while (y < image.getHeight() &&
           !test::coloursMatch(test::colourAt(image, x, y), gravlox::theme::panel, 1))
        ++y;
    // If no panel pixel is found, top and end are both the image height, which gives an empty
    // range.
    const int top = y;
    while (y < image.getHeight() && test::coloursMatch(test::colourAt(image, x, y), gravlox::theme::panel, 1))
        ++y;
    // A half-open range of rows, [top, end).
    return {top, y};
}

TEST(SequencePageLayout, ControlsStayUsableAndPanelsFitWhatTheyHoldAtEverySize)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    GravloxProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    GravloxEditor editor(processor);
    editor.selectPage(2);

    // These hold the previous, smaller size's values; the first size compares against 0.
    int smallerPadHeight = 0;
    int smallerDial = 0;
    // The smallest window the editor allows, the default, the largest.
    for (const auto& [width, height] : {std::pair{940, 700}, std::pair{1040, 740}, std::pair{1600, 1100}})
    {
        SCOPED_TRACE(juce::String(width) + " x " + juce::String(height));
        editor.setSize(width, height);
        const auto image = test::paintToImage(editor);
        // Keeps the painted image, named by width, when an expectation fails.
        test::KeepImageOnFailure keep(image, "page-" + std::to_string(width));

        // The top row: transport and sequencer controls side by side within the margins.
        std::vector<juce::Component*> row{&editor.sequencePage().playButton(), &editor.sequencePage().tempo()};
        for (auto& control : editor.sequencePage().sequencerControls())
            row.push_back(control.get());
        for (size_t i = 0; i < row.size(); ++i)
        {
            EXPECT_GE(test::inEditor(row[i]).getX(), 22) << i;
            EXPECT_LE(test::inEditor(row[i]).getRight(), width - 22) << i;
            if (i > 0)
            {
                // Neighbouring controls must not overlap.
                EXPECT_LE(test::inEditor(row[i - 1]).getRight(), test::inEditor(row[i]).getX()) << i;
            }
        }
        // Its knobs have dials one can read and grab, and readouts that fit.
        for (size_t i : {2u, 3u})
        {
            // The cast to a reference throws if the control is not a ValueKnob.
            auto& knob = dynamic_cast<gravlox::ValueKnob&>(*editor.sequencePage().sequencerControls()[i]);
            // The dial's area clipped to the knob is what the user can see and grab.
            const auto dial = knob.getLocalArea(&knob.slider, knob.slider.getLocalBounds())
                                  .getIntersection(knob.getLocalBounds());
            EXPECT_GE(std::min(dial.getWidth(), dial.getHeight()), 34) << knob.caption.getText();
            EXPECT_LE(knob.readout.getFont().getStringWidth(knob.readout.getText()), knob.readout.getWidth());
        }
        // The tempo bar is a themed value box over its whole width, its text inside it.
        const auto tempo = test::inEditor(editor.sequencePage().tempo());
        EXPECT_PRED3(test::coloursMatch, test::colourAt(image, tempo.getRight() - 6, tempo.getCentreY()),
                     gravlox::theme::sunk, 2);
        EXPECT_PRED3(test::coloursMatch, test::colourAt(image, tempo.getCentreX(), tempo.getBottom() - 1),
                     gravlox::theme::line, 2);

        // The painted panels hold the grid and the step editor without empty bands.
        const auto grid = panelRowsAt(image, 26, test::inEditor(row[2]).getBottom());
        const auto stepEditor = panelRowsAt(image, 26, grid.getEnd());
        const auto firstPad = test::inEditor(editor.sequencePage().stepPad(0));
        const auto lastPad = test::inEditor(editor.sequencePage().stepPad(63));
        // The pads lie within 16 pixels of their panel's top and bottom.
        EXPECT_LE(firstPad.getY() - grid.getStart(), 16);
        EXPECT_LE(grid.getEnd() - lastPad.getBottom(), 16);
        EXPECT_GE(firstPad.getHeight(), 36);
        // Pads never get smaller as the window grows.
        EXPECT_GE(firstPad.getHeight(), smallerPadHeight);

        const auto hint = test::inEditor(editor.sequencePage().hint());
        // The hint lies inside the step editor panel.
        EXPECT_GE(hint.getY(), stepEditor.getStart());
        for (int i = 0; i < 8; ++i)
        {
            const auto knob = test::inEditor(editor.sequencePage().stepKnob(i));
            EXPECT_LE(knob.getY() - hint.getBottom(), 16) << i;
            EXPECT_LE(knob.getBottom(), stepEditor.getEnd()) << i;
            // Each knob ends within 12 pixels of the panel's bottom.
            EXPECT_GE(knob.getBottom(), stepEditor.getEnd() - 12) << i;
        }
        const auto& dial = editor.sequencePage().stepKnob(0).slider;
        const int dialSize = std::min(dial.getWidth(), dial.getHeight());
        EXPECT_GE(dialSize, 48);
        EXPECT_GE(dialSize, smallerDial);
        // Nothing but the usual margin between the step editor and the footer's pads.
        EXPECT_LE(test::inEditor(editor.auditionPads().pad(0)).getY() - stepEditor.getEnd(), 24);

        // Recorded for the next, larger size.
        smallerPadHeight = firstPad.getHeight();
        smallerDial = dialSize;
    }
}

} // namespace
