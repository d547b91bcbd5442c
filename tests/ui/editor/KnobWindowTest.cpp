// Knobs under real input: Shift fine drags, typed values, double-click reset.
#include "ui/editor/AuditionEvents.h"
#include "ui/editor/EditorGeometry.h"
#include "ui/editor/EditorWindowFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

namespace test = gravlox::test;
using test::xdotool;

// Runs a real editor window and drives it with xdotool, so every input reaches the knobs as real
// events.
class KnobWindow : public test::EditorWindowFixture
{
  protected:
    // The key must name an existing parameter, since the result is dereferenced unchecked.
    juce::RangedAudioParameter& parameter(const char* key)
    {
        return *processor.parameterTree().getParameter(key);
    }

    // Drags the knob's dial upwards by `pixels` in `moves` equal moves, Shift held throughout.
    void shiftDrag(gravlox::ValueKnob& knob, int pixels, int moves)
    {
        // The drag starts at the dial's centre, converted to screen coordinates for xdotool.
        const auto start = onScreen(knob.slider, knob.slider.getLocalBounds().getCentre());
        pointAt(start);
        xdotool("keydown shift mousedown 1");
        // The integer division ends the last move exactly `pixels` above the start: 200 px in 40
        // moves is 5 px each, and in 2 moves it is 100 px and then 200 px.
        for (int i = 1; i <= moves; ++i)
            xdotool("mousemove --sync " + at(start - juce::Point<int>(0, pixels * i / moves)));
        // The button is released before Shift, so Shift is held for the whole drag.
        xdotool("mouseup 1 keyup shift");
        settle();
    }

    void typeInto(gravlox::ValueKnob& knob, const juce::String& text)
    {
        // Two clicks on the readout open it for editing; typing before that would go elsewhere.
        clickCentreOf(knob.readout, 2);
        ASSERT_TRUE(test::dispatchMessagesUntil([&] { return knob.readout.isBeingEdited(); }));
        // Word by word: the helper's command line has no quoting.
        const auto words = juce::StringArray::fromTokens(text, " ", "");
        for (int i = 0; i < words.size(); ++i)
        {
            if (i > 0)
                xdotool("key space");
            // The "--" ends xdotool's options, so a word such as "-3" is typed and not read as an
            // option.
            xdotool("type --delay 20 -- " + words[i]);
        }
        // Return commits the text; the wait then confirms that editing has closed.
        xdotool("key Return");
        ASSERT_TRUE(test::dispatchMessagesUntil([&] { return !knob.readout.isBeingEdited(); }));
        settle(60);
    }
};

// JUCE's own Shift mode moved by the drag's speed (200 pixels: +0.3 dB slowly, +4.8 dB fast).
TEST_F(KnobWindow, ShiftDragMovesATenthOfTheNormalTravelAtAnySpeed)
{
    auto& punch = editor->makePage().macroKnob(2);
    auto& value = parameter("synth.punch");
    // A full drag covers 220 px, so with Shift 200 px gives 200 / 220 / 10, about 0.091; the 50 px
    // case below gives 50 / 2200, about 0.023.
    const float expected = 200.0f / 220.0f / 10.0f;

    for (const int moves : {40, 2}) // 5 pixels at a time, then 100
    {
        // Each round starts from the same value, so the two speeds can be compared.
        value.setValueNotifyingHost(0.3f);
        settle(60);
        shiftDrag(punch, 200, moves);
        EXPECT_NEAR(value.getValue() - 0.3f, expected, 0.006f) << moves << " moves";
    }
    // 50 pixels with Shift: a small move, not none.
    value.setValueNotifyingHost(0.3f);
    settle(60);
    shiftDrag(punch, 50, 5);
    EXPECT_NEAR(value.getValue() - 0.3f, 50.0f / 2200.0f, 0.004f);
}

TEST_F(KnobWindow, TypedValuesAreReadAsTheReadoutShowsThem)
{
    struct Case
    {
        int macro;
        const char* key;
        const char* text;
        float normalised;
    };
    // Length is linear from 0.12 s across 2.48 s, so 500 ms is (0.5 - 0.12) / 2.48, about 0.153,
    // and 0.5 reads back as 1.36 s. The cases run in order on shared state, so "loud" expects 1.0
    // only because the +40 dB case before it left the level there.
    const Case cases[] = {
        {0, "synth.tune", "49 Hz", 14.0f / 96.0f},             // G0, MIDI 31
        {0, "synth.tune", "C1", 24.0f / 96.0f},                // MIDI 36
        {1, "synth.length", "500 ms", (0.5f - 0.12f) / 2.48f}, //
        {1, "synth.length", "1.36", 0.5f},                     // in the readout's seconds
        {2, "synth.punch", "40 %", 0.4f},                      //
        {7, "output.level", "-3 dB", 15.0f / 21.0f},           //
        {7, "output.level", "+40 dB", 1.0f},                   // clamped
        {7, "output.level", "loud", 1.0f},                     // ignored: the value before
    };
    for (const auto& c : cases)
    {
        auto& knob = editor->makePage().macroKnob(c.macro);
        typeInto(knob, c.text);
        EXPECT_NEAR(parameter(c.key).getValue(), c.normalised, 0.002f) << c.key << " '" << c.text << "'";
        // After a commit, the readout shows the formatted slider value, not the text as typed.
        EXPECT_EQ(knob.readout.getText(), knob.formatter(knob.slider.getValue()));
    }
}

TEST_F(KnobWindow, StepKnobsTakeTypedValuesAndReturnToTheirDefaultOnDoubleClick)
{
    editor->selectPage(gravlox::editor::kSequencePage);
    settle();
    auto& page = editor->sequencePage();
    // The typed values apply to the step selected when the page opens.
    const int step = page.selectedStep();
    auto& velocity = page.stepKnob(1);
    typeInto(velocity, "35 %");
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&]
        { return processor.editableParts().pattern.steps[static_cast<size_t>(step)].velocity == 0.35f; }));

    // Two clicks on the dial reset the step's velocity to 0.8.
    clickCentreOf(velocity.slider, 2);
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&] { return processor.editableParts().pattern.steps[static_cast<size_t>(step)].velocity == 0.8f; }))
        << "the default step's velocity";
    EXPECT_EQ(velocity.readout.getText(), "80%");

    auto& decayLock = page.stepKnob(5);
    typeInto(decayLock, "60 %");
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&]
        { return processor.editableParts().pattern.steps[static_cast<size_t>(step)].decayLock == 0.6f; }));
    // Typing "off" stores a negative decay lock.
    typeInto(decayLock, "off");
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&] { return processor.editableParts().pattern.steps[static_cast<size_t>(step)].decayLock < 0.0f; }));
}

TEST_F(KnobWindow, ParameterKnobsReturnToTheirDefaultOnDoubleClick)
{
    auto& level = editor->makePage().macroKnob(7);
    // The value is moved away from its default first, so the reset to 0.72 can be seen.
    parameter("output.level").setValueNotifyingHost(0.2f);
    settle(60);
    clickCentreOf(level.slider, 2);
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&] { return std::abs(parameter("output.level").getValue() - 0.72f) < 1e-4f; }));
}

using CurveNodeWindow = test::EditorWindowFixture;

// A node added by a double-click on empty space of the curve view and removed with Delete.
TEST_F(CurveNodeWindow, DoubleClickAddsANodeAndDeleteRemovesIt)
{
    editor->selectPage(gravlox::editor::kSculptPage);
    editor->selectSculptSection(gravlox::editor::kCurvesTab);
    settle();
    auto& view = editor->sculptPage().curves().view();
    const auto before = processor.editableParts().pitchCurve;
    // Halfway between nodes 3 and 4 in time, well above the line.
    const auto a = view.nodePosition(2);
    const auto b = view.nodePosition(3);
    // The x is halfway between the two nodes and the y a third of the way down the view.
    const juce::Point<int> empty(juce::roundToInt((a.x + b.x) / 2.0f), view.getHeight() / 3);
    pointAt(onScreen(view, empty));
    // Two clicks 60 ms apart make the double-click.
    xdotool("click --repeat 2 --delay 60 1");
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&] { return processor.editableParts().pitchCurve.count == before.count + 1; }));
    const auto added = processor.editableParts().pitchCurve;
    // The new node is inserted at index 3, between the old points 2 and 3, and becomes the
    // selected node.
    EXPECT_GT(added.points[3].time, before.points[2].time);
    EXPECT_LT(added.points[3].time, before.points[3].time);
    EXPECT_EQ(editor->sculptPage().curves().nodeSelector().getSelectedItemIndex(), 3);

    // Delete removes the selected node, so the curve must equal the original exactly.
    xdotool("key Delete");
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&] { return processor.editableParts().pitchCurve.count == before.count; }));
    EXPECT_EQ(processor.editableParts().pitchCurve, before);
}

} // namespace

namespace
{

// A clicked parameter knob takes the arrow keys (Shift: fine); the audition keys still reach
// the editor past it.
TEST_F(KnobWindow, ClickedKnobTakesArrowKeysAndLetsAuditionKeysThrough)
{
    auto& punch = editor->makePage().macroKnob(2);
    auto& value = parameter("synth.punch");
    value.setValueNotifyingHost(0.3f);
    settle(60);
    // A single click, with no drag, gives the dial keyboard focus.
    clickCentreOf(punch.slider);
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return punch.slider.hasKeyboardFocus(false); }));
    const float clicked = value.getValue(); // a click without a drag leaves it
    EXPECT_NEAR(clicked, 0.3f, 1e-4f);

    // Each Up press adds 0.01, so two give +0.02; shift+Down then takes off 0.001, leaving +0.019.
    xdotool("key Up Up");
    ASSERT_TRUE(
        test::dispatchMessagesUntil([&] { return std::abs(value.getValue() - (clicked + 0.02f)) < 1e-4f; }))
        << value.getValue();
    xdotool("key shift+Down");
    ASSERT_TRUE(
        test::dispatchMessagesUntil([&] { return std::abs(value.getValue() - (clicked + 0.019f)) < 1e-4f; }))
        << value.getValue();

    takeAuditionEvents(processor);
    // The v key must reach the audition pads and hold pad 3 even while the knob has focus.
    xdotool("keydown v");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->auditionPads().keyHeld(3); }))
        << "the key stopped at the knob";
    xdotool("keyup v");
    settle();
    // The audition key left the knob's value unchanged.
    EXPECT_NEAR(value.getValue(), clicked + 0.019f, 1e-4f);
}

} // namespace
