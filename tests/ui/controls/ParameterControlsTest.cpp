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
    juce::RangedAudioParameter& parameter(const char* id) { return *processor.parameterTree().getParameter(id); }

    GravloxProcessor processor;
};

TEST_F(ParameterControls, KnobMovesParameterAndShowsItsValueText)
{
    ParameterKnob knob(processor.parameterTree(), "dynamics.ratio", "Ratio");
    knob.slider.setValue(1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(parameter("dynamics.ratio").getValue(), 1.0f);
    EXPECT_EQ(knob.readout.getText(), "20.0:1");
    EXPECT_EQ(knob.caption.getText(), "RATIO");
    EXPECT_EQ(knob.slider.getDescription(), "Ratio: 20.0:1");
}

TEST_F(ParameterControls, KnobFollowsHostAutomationFromAnyThread)
{
    ParameterKnob knob(processor.parameterTree(), "synth.glide", "Glide");

    parameter("synth.glide").setValueNotifyingHost(0.25f);
    EXPECT_DOUBLE_EQ(knob.slider.getValue(), 0.25);
    EXPECT_EQ(knob.readout.getText(), "100 ms");

    // From a host thread the change arrives through the message loop.
    std::thread host([this] { parameter("synth.glide").setValueNotifyingHost(1.0f); });
    host.join();
    EXPECT_TRUE(test::dispatchMessagesUntil([&] { return knob.slider.getValue() == 1.0; }));
    EXPECT_EQ(knob.readout.getText(), "400 ms");
}

TEST_F(ParameterControls, DoubleClickAndAltClickReturnToTheDefault)
{
    ParameterKnob knob(processor.parameterTree(), "tone.presence", "Presence");
    const float defaultValue = parameter("tone.presence").getDefaultValue();

    knob.slider.setValue(0.9, juce::sendNotificationSync);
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
    EXPECT_EQ(tune.slider.getMaximum(), 96.0);
    tune.slider.setValue(24.0, juce::sendNotificationSync);
    EXPECT_EQ(tune.readout.getText(), "C1  65.4 Hz");
    EXPECT_FLOAT_EQ(parameter("synth.tune").getValue(), 0.25f);

    ParameterKnob steps(processor.parameterTree(), "sequencer.length", "");
    EXPECT_EQ(steps.caption.getText(), "STEPS"); // no label: the parameter's own name
    steps.slider.setValue(63.0, juce::sendNotificationSync);
    EXPECT_EQ(steps.readout.getText(), "64 steps");
}

TEST_F(ParameterControls, KnobForAnUnknownIdentifierFollowsNothing)
{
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

    choice.box.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(parameter("dynamics.mode").getValue(), 1.0f);
    parameter("dynamics.mode").setValueNotifyingHost(0.5f);
    EXPECT_EQ(choice.box.getSelectedId(), 2);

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
    test::dispatchPendingMessages();
    EXPECT_FLOAT_EQ(parameter("output.limiter").getValue(), 0.0f);
    parameter("output.limiter").setValueNotifyingHost(1.0f);
    EXPECT_TRUE(limiter.toggle.getToggleState());

    ParameterSwitch inert(processor.parameterTree(), "output.nothing", "Nothing");
    EXPECT_EQ(inert.attachment, nullptr);
    inert.toggle.triggerClick();
    test::dispatchPendingMessages();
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
        choice.setSize(c.width, c.height);
        toggle.setSize(c.width, c.height);
        EXPECT_EQ(choice.caption.getBounds(), c.caption);
        EXPECT_EQ(choice.box.getBounds(), c.box);
        EXPECT_EQ(toggle.toggle.getBounds(), c.toggle);
    }
}

} // namespace
