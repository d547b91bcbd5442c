// The SEQUENCE page in a real window of the standalone application on the test's X server,
// driven with real input from xdotool while a host thread renders blocks.
#include "plugin/GravloxProcessor.h"
#include "ui/controls/Theme.h"
#include "ui/editor/EditorTestAccess.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using Access = GravloxEditorTestAccess;
namespace test = gravlox::test;

using test::xdotool;

std::unique_ptr<GravloxProcessor> makeStandaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<GravloxProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

class SequenceWindow : public testing::Test
{
  protected:
    void SetUp() override
    {
        processor->prepareToPlay(48000.0, 512);
        host = std::thread(
            [this]
            {
                juce::AudioBuffer<float> buffer(processor->getTotalNumOutputChannels(), 512);
                juce::MidiBuffer midi;
                while (rendering.load())
                {
                    processor->processBlock(buffer, midi);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10)); // ~ real time
                }
            });
        editor = std::make_unique<GravloxEditor>(*processor);
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible(true);
        ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->isShowing(); }));
        ASSERT_TRUE(test::waitUntilViewable(*editor));
        test::dispatchPendingMessages();
        editor->selectPage(2);
        const auto centre = editor->getScreenBounds().getCentre();
        xdotool("mousemove --sync " + juce::String(centre.x) + " " + juce::String(centre.y));
        settle(600); // the window manager and the first paints settle before the first click
    }

    void TearDown() override
    {
        editor.reset();
        rendering.store(false);
        host.join();
    }

    void clickCentreOf(juce::Component& component, const juce::String& modifier = {})
    {
        const auto p = editor->getLocalPoint(&component, component.getLocalBounds().getCentre()) +
                       editor->getScreenPosition();
        const auto move = "mousemove --sync " + juce::String(p.x) + " " + juce::String(p.y);
        if (modifier.isEmpty())
            xdotool(move + " click 1");
        else
            xdotool(move + " keydown " + modifier + " click 1 keyup " + modifier);
    }
    void settle(int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
        test::dispatchMessagesUntil([&] { return juce::Time::getMillisecondCounter() >= end; });
    }
    // The pad whose left edge, midway down, is lit by the playing outline well above its fill,
    // in a paint of the whole window; -1 when none is.
    int outlinedPad()
    {
        const auto shot = test::paintToImage(*editor);
        test::KeepImageOnFailure keep(shot, "playhead");
        const auto brightness = [&shot](juce::Point<int> p)
        {
            const auto c = test::colourAt(shot, p.x, p.y);
            return (static_cast<float>(c.getRed()) + c.getGreen() + c.getBlue()) / 3.0f;
        };
        int lit = -1;
        float best = 40.0f;
        for (int i = 0; i < 64; ++i)
        {
            auto& pad = Access::stepPad(*editor, i);
            const auto edge = editor->getLocalPoint(&pad, juce::Point<int>(2, pad.getHeight() / 2));
            const float score = brightness(edge) - brightness(edge + juce::Point<int>(6, 0));
            if (score > best)
            {
                best = score;
                lit = i;
            }
        }
        return lit;
    }
    ostrel::PatternStep step(int i) const
    {
        return processor->snapshotForExport().pattern.steps[static_cast<size_t>(i)];
    }

    std::unique_ptr<GravloxProcessor> processor = makeStandaloneProcessor();
    std::atomic<bool> rendering{true};
    std::thread host;
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(SequenceWindow, ClickingPadsTogglesThemAndTheSavedStateHoldsThePattern)
{
    const bool wasActive = step(2).active == 1;
    clickCentreOf(Access::stepPad(*editor, 2));
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return (step(2).active == 1) != wasActive; }));
    EXPECT_EQ(Access::stepPad(*editor, 2).active, !wasActive);
    EXPECT_TRUE(Access::stepPad(*editor, 2).selected);

    clickCentreOf(Access::stepPad(*editor, 6), "shift");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return step(6).accent; }));
    EXPECT_EQ(step(6).active, 0);

    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    GravloxProcessor reopened;
    reopened.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    const auto pattern = reopened.snapshotForExport().pattern;
    EXPECT_EQ(pattern.steps[2].active == 1, !wasActive);
    EXPECT_TRUE(pattern.steps[6].accent);
    EXPECT_EQ(pattern.steps[6].active, 0);
}

TEST_F(SequenceWindow, PlayheadStepsThroughThePatternInOrderAndGoesAwayWhenItStops)
{
    // Four steps of an eighth note at 120 BPM: a quarter of a second each, long enough for the
    // editor to show every one of them, and a wrap after the fourth within a second.
    auto& rate = *processor->parameterTree().getParameter("sequencer.rate");
    rate.setValueNotifyingHost(rate.convertTo0to1(1.0f)); // 1/8
    processor->parameterTree().getParameter("sequencer.length")->setValueNotifyingHost(3.0f / 63.0f);
    Access::tempoSlider(*editor).setValue(120.0, juce::sendNotificationSync);
    settle(100);

    clickCentreOf(Access::playPattern(*editor));
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return Access::playingStep(*editor) >= 0; }));

    // Each step the editor shows, and the pad outlined in a paint of the window at that moment.
    std::vector<int> shown{Access::playingStep(*editor)};
    std::vector<int> outlined{outlinedPad()};
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&]
        {
            if (const int step = Access::playingStep(*editor); step != shown.back())
            {
                shown.push_back(step);
                outlined.push_back(outlinedPad());
            }
            return shown.size() >= 7;
        }));
    for (size_t i = 0; i < shown.size(); ++i)
    {
        if (i > 0)
        {
            EXPECT_EQ(shown[i], (shown[i - 1] + 1) % 4) << "change " << i;
        }
        EXPECT_EQ(outlined[i], shown[i]) << "change " << i;
    }

    xdotool("click 1"); // the pointer is still on the button, now STOP PATTERN
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return Access::playingStep(*editor) == -1; }));
    EXPECT_FALSE(processor->localTransportIsRunning());
    EXPECT_EQ(outlinedPad(), -1);
    for (int i = 0; i < 64; ++i)
        EXPECT_FALSE(Access::stepPad(*editor, i).playing) << "pad " << i + 1;
    EXPECT_EQ(Access::playPattern(*editor).getButtonText(), "PLAY PATTERN");
}

} // namespace
