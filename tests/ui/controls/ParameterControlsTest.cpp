/*
 * Tests the parameter-bound controls ParameterKnob, ParameterChoice and ParameterSwitch against a
 * real GravloxProcessor's parameter tree. It also tests the unbound ValueKnob's layout,
 * typed-value parsing, key steps and fine drag. The tests move a control and read the parameter's
 * normalised value, or set the parameter with setValueNotifyingHost and read the control back. An
 * unknown or mismatched identifier must leave the attachment null and the control inert. A
 * listener counts host gestures, and one test puts a knob on the desktop so that clicks and key
 * presses pass through the window peer and focus handling.
 */
#include "plugin/GravloxProcessor.h"
#include "ui/controls/LookAndFeel.h"
#include "ui/controls/ParameterChoice.h"
#include "ui/controls/ParameterKnob.h"
#include "ui/controls/ParameterSwitch.h"
#include "ui/controls/ValueDisplay.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{

using namespace gravlox;
using Rect = juce::Rectangle<int>;

// A click at (10, 10) with no movement, and zero pressure, orientation, rotation and tilt.
juce::MouseEvent mouseEventFor(juce::Component& component, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, mods, 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, {10.0f, 10.0f}, now, 1,
                            false);
}

class ParameterControls : public testing::Test
{
  protected:
    // Dereferences the result, so it is only called with identifiers that exist in the tree.
    juce::RangedAudioParameter& parameter(const char* id) { return *processor.parameterTree().getParameter(id); }

    // A fresh processor per test, so every parameter starts at its default.
    GravloxProcessor processor;
};

TEST_F(ParameterControls, KnobMovesParameterAndShowsItsValueText)
{
    ParameterKnob knob(processor.parameterTree(), "dynamics.ratio", "Ratio");
    // The slider's top maps to normalised 1.0. The readout, the accessible description and the
    // upper-cased caption all follow.
    knob.slider.setValue(1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(parameter("dynamics.ratio").getValue(), 1.0f);
    EXPECT_EQ(knob.readout.getText(), "20.0:1");
    EXPECT_EQ(knob.caption.getText(), "RATIO");
    EXPECT_EQ(knob.slider.getDescription(), "Ratio: 20.0:1");
}

TEST_F(ParameterControls, KnobFollowsHostAutomationFromAnyThread)
{
    ParameterKnob knob(processor.parameterTree(), "synth.glide", "Glide");

    // Set on the message thread, the knob is expected to update at once, with no dispatching.
    parameter("synth.glide").setValueNotifyingHost(0.25f);
    EXPECT_DOUBLE_EQ(knob.slider.getValue(), 0.25);
    EXPECT_EQ(knob.readout.getText(), "100 ms");

    // From a host thread the change arrives through the message loop.
    std::thread host([this] { parameter("synth.glide").setValueNotifyingHost(1.0f); });
    // Joining first ensures the change has been posted before the message loop is run.
    host.join();
    // Waits up to ten seconds for the posted update to reach the slider.
    EXPECT_TRUE(test::dispatchMessagesUntil([&] { return knob.slider.getValue() == 1.0; }));
    EXPECT_EQ(knob.readout.getText(), "400 ms");
}

TEST_F(ParameterControls, DoubleClickAndAltClickReturnToTheDefault)
{
    ParameterKnob knob(processor.parameterTree(), "tone.presence", "Presence");
    const float defaultValue = parameter("tone.presence").getDefaultValue();

    knob.slider.setValue(0.9, juce::sendNotificationSync);
    // A double click and an Alt-click each must put the parameter back at its default.
    knob.slider.mouseDoubleClick(mouseEventFor(knob.slider));
    EXPECT_FLOAT_EQ(parameter("tone.presence").getValue(), defaultValue);

    knob.slider.setValue(0.1, juce::sendNotificationSync);
    knob.slider.mouseDown(mouseEventFor(knob.slider, juce::ModifierKeys::altModifier));
    EXPECT_FLOAT_EQ(parameter("tone.presence").getValue(), defaultValue);
}

TEST_F(ParameterControls, SteppedParameterKnobRunsOverItsSteps)
{
    // The slider of a stepped parameter counts steps; the text is that of the step.
    ParameterKnob tune(processor.parameterTree(), "synth.tune", "Tune");
    // The slider counts steps, 0..96, so step 24 is normalised 24 / 96 = 0.25.
    EXPECT_EQ(tune.slider.getMaximum(), 96.0);
    tune.slider.setValue(24.0, juce::sendNotificationSync);
    EXPECT_EQ(tune.readout.getText(), "C1  65.4 Hz");
    EXPECT_FLOAT_EQ(parameter("synth.tune").getValue(), 0.25f);

    ParameterKnob steps(processor.parameterTree(), "sequencer.length", "");
    // With an empty label the caption comes from the parameter's own name, upper-cased.
    EXPECT_EQ(steps.caption.getText(), "STEPS"); // no label: the parameter's own name
    steps.slider.setValue(63.0, juce::sendNotificationSync);
    EXPECT_EQ(steps.readout.getText(), "64 steps");
}

TEST_F(ParameterControls, KnobForAnUnknownIdentifierFollowsNothing)
{
    // The caption still comes from the label, and the readout starts from formatValue at 0. The
    // slider still moves its readout, but nothing is attached and double-click return stays off.
    ParameterKnob knob(processor.parameterTree(), "synth.nonexistent", "Ghost");
    EXPECT_EQ(knob.caption.getText(), "GHOST");
    EXPECT_EQ(knob.readout.getText(), formatValue("synth.nonexistent", 0.0f));
    EXPECT_EQ(knob.attachment, nullptr);
    EXPECT_FALSE(knob.slider.isDoubleClickReturnEnabled());
    knob.slider.setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(knob.readout.getText(), "50%");
}

TEST_F(ParameterControls, BipolarKnobsAreExactlyTheCentredOnes)
{
    for (const auto* id : {"synth.fine", "dynamics.makeup", "tape.bias", "tone.low", "synth.glide"})
    {
        SCOPED_TRACE(id);
        // Expected bipolar: synth.fine, dynamics.makeup and tape.bias; expected not bipolar:
        // tone.low and synth.glide.
        const bool expected = juce::String(id) != "tone.low" && juce::String(id) != "synth.glide";
        ParameterKnob knob(processor.parameterTree(), id, "");
        EXPECT_EQ(isBipolar(knob.slider), expected);
    }
}

TEST_F(ParameterControls, ChoiceListsAndFollowsItsParameter)
{
    ParameterChoice choice(processor.parameterTree(), "dynamics.mode");
    EXPECT_EQ(choice.caption.getText(), "COMPRESSOR");
    EXPECT_EQ(choice.box.getTitle(), "Compressor");
    ASSERT_EQ(choice.box.getNumItems(), 3);
    EXPECT_EQ(choice.box.getItemText(2), "Smash");
    EXPECT_EQ(choice.box.getItemId(2), 3);

    // Item IDs start at 1, so ID 3 is the third of three choices, normalised 1.0. Normalised 0.5
    // is the second choice, ID 2.
    choice.box.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(parameter("dynamics.mode").getValue(), 1.0f);
    parameter("dynamics.mode").setValueNotifyingHost(0.5f);
    EXPECT_EQ(choice.box.getSelectedId(), 2);

    // A parameter that is not a choice gives no caption, no items and no attachment.
    ParameterChoice notAChoice(processor.parameterTree(), "synth.glide");
    EXPECT_EQ(notAChoice.caption.getText(), "");
    EXPECT_EQ(notAChoice.box.getNumItems(), 0);
    EXPECT_EQ(notAChoice.attachment, nullptr);
}

TEST_F(ParameterControls, SwitchTogglesItsParameterOrNothing)
{
    ParameterSwitch limiter(processor.parameterTree(), "output.limiter", "Safe limiter");
    EXPECT_EQ(limiter.toggle.getButtonText(), "Safe limiter");
    EXPECT_TRUE(limiter.toggle.getToggleState()); // default on
    limiter.toggle.triggerClick();
    // triggerClick delivers the click through the message queue, so it must be dispatched before
    // the parameter is read.
    test::dispatchPendingMessages();
    EXPECT_FLOAT_EQ(parameter("output.limiter").getValue(), 0.0f);
    parameter("output.limiter").setValueNotifyingHost(1.0f);
    EXPECT_TRUE(limiter.toggle.getToggleState());

    ParameterSwitch inert(processor.parameterTree(), "output.nothing", "Nothing");
    EXPECT_EQ(inert.attachment, nullptr);
    inert.toggle.triggerClick();
    test::dispatchPendingMessages();
    // Clicking the unattached switch must leave the real limiter, set to 1.0 above, untouched.
    EXPECT_FLOAT_EQ(parameter("output.limiter").getValue(), 1.0f);
}

struct KnobLayoutCase
{
    const char* what;
    int width, height;
    bool compact;
    Rect caption, slider, readout;
};

TEST(ValueKnobLayout, PlacesCaptionSliderAndReadout)
{
    // Non-compact, the caption takes 16 px on top and the readout 18 px at the bottom. The slider
    // gets the rest, less 2 px gaps and a 2 px side inset: 60 − 38 = 22 high. In compact layouts
    // the slider is a fixed 38 px square that may start left of the bounds, and the readout may
    // shrink to zero width.
    const KnobLayoutCase cases[] = {
        {"60 px high", 80, 60, false, {0, 0, 80, 16}, {2, 18, 76, 22}, {0, 42, 80, 18}},
        {"tall", 100, 140, false, {0, 0, 100, 16}, {2, 18, 96, 102}, {0, 122, 100, 18}},
        {"shorter than the caption", 50, 10, false, {0, 0, 50, 10}, {2, 12, 46, 0}, {0, 10, 50, 0}},
        {"zero", 0, 0, false, {0, 0, 0, 0}, {2, 2, 0, 0}, {0, 0, 0, 0}},
        {"compact", 120, 56, true, {4, 0, 116, 16}, {0, 18, 38, 38}, {44, 20, 76, 34}},
        {"compact, narrow column", 20, 56, true, {4, 0, 16, 16}, {-9, 18, 38, 38}, {26, 20, 0, 34}},
        {"compact, low", 120, 30, true, {4, 0, 116, 16}, {-12, 6, 38, 38}, {20, 20, 100, 10}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ValueKnob knob("Drive", {});
        knob.compact = c.compact;
        knob.setSize(c.width, c.height);
        // Called directly because setSize(0, 0) on a new, zero-sized knob changes nothing and may
        // not lay it out.
        knob.resized();
        EXPECT_EQ(knob.caption.getBounds(), c.caption);
        EXPECT_EQ(knob.slider.getBounds(), c.slider);
        EXPECT_EQ(knob.readout.getBounds(), c.readout);
    }
}

TEST(ValueKnobLayout, ReadoutWithoutFormatterShowsTwoDecimals)
{
    ValueKnob knob("Drive", {});
    EXPECT_EQ(knob.readout.getText(), ""); // empty until the first refresh
    knob.slider.setValue(0.375, juce::sendNotificationSync);
    // Without a formatter the text has two decimals, so 0.375 shows as 0.38.
    EXPECT_EQ(knob.readout.getText(), "0.38");
    EXPECT_EQ(knob.slider.getTitle(), "Drive");
}

TEST_F(ParameterControls, ChoiceAndSwitchLayout)
{
    ParameterChoice choice(processor.parameterTree(), "synth.mode");
    ParameterSwitch toggle(processor.parameterTree(), "output.limiter", "Safe limiter");
    const struct
    {
        int width, height;
        Rect caption, box, toggle;
    } cases[] = {
        {182, 56, {0, 0, 182, 16}, {0, 20, 182, 34}, {0, 20, 182, 30}},
        {100, 40, {0, 0, 100, 16}, {0, 20, 100, 20}, {0, 20, 100, 20}},
        {100, 12, {0, 0, 100, 12}, {0, 12, 100, 0}, {0, 12, 100, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        // Each case changes the size, so setSize itself lays the controls out.
        choice.setSize(c.width, c.height);
        toggle.setSize(c.width, c.height);
        EXPECT_EQ(choice.caption.getBounds(), c.caption);
        EXPECT_EQ(choice.box.getBounds(), c.box);
        EXPECT_EQ(toggle.toggle.getBounds(), c.toggle);
    }
}

} // namespace

namespace
{

// What a typed text gives on knobs whose readouts differ in form.
TEST(ValueKnobEntry, TypedTextIsReadInTheFormTheReadoutShows)
{
    // Readout shaped like "35%"; the cases expect a missing sign, spaces and out-of-range numbers
    // to be accepted, clamped to 0..1.
    ValueKnob percent("Velocity", [](double v) { return juce::String(juce::roundToInt(v * 100.0)) + "%"; });
    percent.slider.setRange(0.0, 1.0, 0.01);
    // Readout shaped like "Off" below 0; the cases expect "off" in any letter case to give −1.
    ValueKnob lock("Decay lock",
                   [](double v) {
                       return v < 0.0 ? juce::String("Off") : juce::String(juce::roundToInt(v * 100.0)) + "%";
                   });
    lock.slider.setRange(-1.0, 1.0, 0.01);
    // Times stored as fractions of 1.5 s, shown in ms below a second and in s above.
    ValueKnob time("Time",
                   [](double v)
                   {
                       const double s = v * 1.5;
                       return s < 1.0 ? juce::String(juce::roundToInt(s * 1000.0)) + " ms"
                                      : juce::String(s, 2) + " s";
                   });
    time.slider.setRange(0.0, 12.0, 0.0001);
    time.slider.setSkewFactorFromMidPoint(0.4);
    // The readout is in ms here, and the bare "450" case expects ms. "1.2 s" / 1.5 gives 0.8, and
    // "3 s" gives 2.0.
    time.slider.setValue(0.2); // shows "300 ms"

    struct Case
    {
        ValueKnob* knob;
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {&percent, "35 %", 0.35},
        {&percent, "35", 0.35},
        {&percent, "140%", 1.0},
        {&percent, "-5", 0.0},
        {&percent, "half", std::nullopt},
        {&lock, "off", -1.0},
        {&lock, "OFF", -1.0},
        {&lock, "60 %", 0.6},
        {&time, "450 ms", 0.3},
        {&time, "450", 0.3},
        {&time, "1.2 s", 0.8},
        {&time, "3 s", 2.0},
        {&time, "", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto value = c.knob->valueForText(c.text);
        ASSERT_EQ(value.has_value(), c.value.has_value())
            << c.knob->slider.getTitle() << " '" << c.text << "'";
        if (value)
        {
            // The tolerance of 0.006 allows for rounding to the 0.01 step of the percentage knobs.
            EXPECT_NEAR(*value, *c.value, 0.006) << c.knob->slider.getTitle() << " '" << c.text << "'";
        }
    }
}

// Counts value changes and gesture starts and ends reported for one parameter.
struct GestureCounter final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override { ++changes; }
    void parameterGestureChanged(int, bool starting) override { (starting ? begun : ended) += 1; }
    int changes = 0, begun = 0, ended = 0;
};

// A typed value or a reset from the menu reaches the host as one gesture; a right click opens
// the menu instead of dragging.
TEST_F(ParameterControls, TypedValuesAreOneHostGestureAndRightClicksDoNotDrag)
{
    ParameterKnob knob(processor.parameterTree(), "output.level", "Level");
    knob.setSize(80, 100);
    GestureCounter counter;
    parameter("output.level").addListener(&counter);

    knob.readout.showEditor();
    ASSERT_NE(knob.readout.getCurrentTextEditor(), nullptr);
    knob.readout.getCurrentTextEditor()->setText("-3 dB", false);
    // false commits the typed text instead of discarding it. "-3 dB" must land 15/21 of the way
    // along the range as one begin/end pair.
    knob.readout.hideEditor(false);
    EXPECT_NEAR(parameter("output.level").getValue(), 15.0f / 21.0f, 1e-4f);
    EXPECT_EQ(knob.readout.getText(), "-3.0 dB");
    EXPECT_EQ(counter.begun, 1);
    EXPECT_EQ(counter.ended, 1);

    int menus = 0;
    // Replaces the menu with a counter, so a right click's effect can be observed.
    knob.slider.onMenuRequested = [&] { ++menus; };
    const auto centre = knob.slider.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    // A right-button press, an 80 px upward drag and a release must open the menu once and neither
    // move the value nor begin a gesture.
    knob.slider.mouseDown(test::mouseEventAt(knob.slider, centre, centre, right));
    knob.slider.mouseDrag(
        test::mouseEventAt(knob.slider, centre - juce::Point<float>(0.0f, 80.0f), centre, right));
    knob.slider.mouseUp(
        test::mouseEventAt(knob.slider, centre - juce::Point<float>(0.0f, 80.0f), centre, right));
    EXPECT_EQ(menus, 1);
    EXPECT_NEAR(parameter("output.level").getValue(), 15.0f / 21.0f, 1e-4f)
        << "the right drag moved the knob";
    EXPECT_EQ(counter.begun, 1);
    parameter("output.level").removeListener(&counter);
}

// A click gives a parameter knob the keyboard focus; each arrow press through the window's peer
// then moves it a hundredth of its travel (Shift: a thousandth) as one host gesture.
TEST_F(ParameterControls, ClickedKnobTakesArrowKeysAsOneGestureEach)
{
    ParameterKnob knob(processor.parameterTree(), "output.level", "Level");
    knob.setBounds(0, 0, 80, 100);
    // On the desktop the knob gets a peer, so events go through JUCE's real mouse and focus
    // routing.
    knob.addToDesktop(0);
    knob.setVisible(true);
    auto* peer = knob.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto centre = knob.slider.getBounds().getCentre().toFloat();
    const auto now = juce::Time::getMillisecondCounter();
    // A press and a release at the slider centre, 10 ms apart, form the click that should give the
    // slider focus.
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre,
                           juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, now);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre, juce::ModifierKeys(), 0.0f,
                           0.0f, now + 10);
    ASSERT_TRUE(knob.slider.hasKeyboardFocus(false));

    GestureCounter counter;
    parameter("output.level").addListener(&counter);
    const auto start = static_cast<double>(parameter("output.level").getValue());
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    struct Press
    {
        int key;
        juce::ModifierKeys mods;
        double expected; // the parameter's normalised value after the press
    };
    // Expected changes, cumulative from start: +0.01 per plain key and −0.001 per Shift key, so
    // 0.01, 0.02, 0.019, 0.018, 0.008.
    const Press presses[] = {
        {juce::KeyPress::upKey, {}, start + 0.01},       {juce::KeyPress::rightKey, {}, start + 0.02},
        {juce::KeyPress::downKey, shift, start + 0.019}, {juce::KeyPress::leftKey, shift, start + 0.018},
        {juce::KeyPress::downKey, {}, start + 0.008},
    };
    int gestures = 0;
    for (const auto& press : presses)
    {
        EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress(press.key, press.mods, 0)));
        ++gestures;
        EXPECT_NEAR(parameter("output.level").getValue(), press.expected, 1e-5);
        EXPECT_EQ(counter.begun, gestures);
        EXPECT_EQ(counter.ended, gestures);
    }
    // Other keys go on to the editor (undo, audition keys); at the end of the range nothing moves.
    EXPECT_FALSE(peer->handleKeyPress(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE(peer->handleKeyPress(juce::KeyPress('z', {}, 'z')));
    knob.slider.setValue(knob.slider.getMaximum(), juce::sendNotificationSync);
    const int before = counter.begun;
    // At the top of the range the up key is still consumed but begins no gesture.
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress(juce::KeyPress::upKey, {}, 0)));
    EXPECT_EQ(counter.begun, before);
    parameter("output.level").removeListener(&counter);
}

// A stepped parameter moves at least one step per press, Shift or not.
TEST_F(ParameterControls, ArrowKeysMoveAStepOfASteppedKnob)
{
    ParameterKnob tune(processor.parameterTree(), "synth.tune", "Tune");
    tune.slider.setValue(24.0, juce::sendNotificationSync);
    // Shift would ask for a thousandth of 96 steps, less than one step, yet each press moves a
    // whole step.
    EXPECT_TRUE(tune.slider.keyPressed(juce::KeyPress(juce::KeyPress::upKey, {}, 0)));
    EXPECT_EQ(tune.slider.getValue(), 25.0);
    EXPECT_TRUE(tune.slider.keyPressed(
        juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(tune.slider.getValue(), 24.0);
    EXPECT_EQ(tune.readout.getText(), "C1  65.4 Hz");
}

// Shift moves a tenth of the travel from where it is pressed, also when pressed mid-drag.
TEST(KnobSliderFineMode, ShiftMovesATenthOfTheTravel)
{
    ValueKnob knob("Level", {});
    knob.slider.setRange(0.0, 1.0, 0.0);
    knob.setSize(80, 100);
    knob.slider.setValue(0.2);
    const auto centre = knob.slider.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys shiftLeft(juce::ModifierKeys::leftButtonModifier |
                                       juce::ModifierKeys::shiftModifier);
    const auto up = [&](float pixels) { return centre - juce::Point<float>(0.0f, pixels); };
    knob.slider.mouseDown(test::mouseEventAt(knob.slider, centre, centre, left));
    // 22 px gives +0.1, so the full travel is 220 px. With Shift, the next 110 px count a tenth:
    // +0.05. Releasing Shift, the last 22 px give +0.1 again, measured from where the mode
    // changed.
    knob.slider.mouseDrag(test::mouseEventAt(knob.slider, up(22.0f), centre, left)); // +0.1
    EXPECT_NEAR(knob.slider.getValue(), 0.3, 1e-6);
    knob.slider.mouseDrag(test::mouseEventAt(knob.slider, up(132.0f), centre, shiftLeft)); // +110 fine: +0.05
    EXPECT_NEAR(knob.slider.getValue(), 0.35, 1e-6);
    knob.slider.mouseDrag(test::mouseEventAt(knob.slider, up(154.0f), centre, left)); // +0.1
    EXPECT_NEAR(knob.slider.getValue(), 0.45, 1e-6);
    knob.slider.mouseUp(test::mouseEventAt(knob.slider, up(154.0f), centre, left));
}

} // namespace
