// The SEQUENCE page in a real window of the standalone application on the test's X server,
// driven with real input from xdotool while a host thread renders blocks.
#include "plugin/GravloxProcessor.h"
#include "ui/controls/Theme.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include "model/PatternText.h"
#include "support/MissingTool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{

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
        // A tooltip is the editor's child: shown over a pad, it would be in the window's paint.
        editor->tooltips().setMillisecondsBeforeTipAppears(1000000);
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
    // The pad whose bottom edge, midway across, carries the playing bar (a colour far from
    // its fill halfway up), in a paint of the whole window; -1 when none does.
    int outlinedPad()
    {
        const auto shot = test::paintToImage(*editor);
        test::KeepImageOnFailure keep(shot, "playhead");
        const auto distance = [&shot](juce::Point<int> a, juce::Point<int> b)
        {
            const auto ca = test::colourAt(shot, a.x, a.y);
            const auto cb = test::colourAt(shot, b.x, b.y);
            return std::abs(ca.getRed() - cb.getRed()) + std::abs(ca.getGreen() - cb.getGreen()) +
                   std::abs(ca.getBlue() - cb.getBlue());
        };
        int lit = -1;
        int best = 120;
        for (int i = 0; i < 64; ++i)
        {
            auto& pad = editor->sequencePage().stepPad(i);
            const auto bar =
                editor->getLocalPoint(&pad, juce::Point<int>(pad.getWidth() / 2, pad.getHeight() - 4));
            const auto fill =
                editor->getLocalPoint(&pad, juce::Point<int>(pad.getWidth() / 2, pad.getHeight() / 2));
            if (const int score = distance(bar, fill); score > best)
            {
                best = score;
                lit = i;
            }
        }
        return lit;
    }
    void press(juce::Component& component, const juce::String& button)
    {
        const auto p = editor->getLocalPoint(&component, component.getLocalBounds().getCentre()) +
                       editor->getScreenPosition();
        xdotool("mousemove --sync " + juce::String(p.x) + " " + juce::String(p.y) + " click " + button);
    }
    // Runs xclip on the test's X server while the message loop runs (the editor answers the
    // clipboard's requests on it); what it printed, through a file, since a pipe would be
    // read only once the tool ended (and `xclip -i` leaves a child serving the selection).
    juce::String xclip(const juce::String& arguments)
    {
        const auto output = juce::File::createTempFile(".txt");
        juce::ChildProcess tool;
        const juce::StringArray command{"sh", "-c",
                                        "xclip -selection clipboard " + arguments + " > " +
                                            output.getFullPathName().quoted() + " 2>/dev/null"};
        if (!tool.start(command, 0))
            return "xclip did not start";
        test::dispatchMessagesUntil([&] { return !tool.isRunning(); });
        const auto text = output.loadFileAsString();
        output.deleteFile();
        return text;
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
    clickCentreOf(editor->sequencePage().stepPad(2));
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return (step(2).active == 1) != wasActive; }));
    EXPECT_EQ(editor->sequencePage().stepPad(2).active, !wasActive);
    EXPECT_TRUE(editor->sequencePage().stepPad(2).selected);

    clickCentreOf(editor->sequencePage().stepPad(6), "shift");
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
    editor->sequencePage().tempo().setValue(120.0, juce::sendNotificationSync);
    settle(100);

    clickCentreOf(editor->sequencePage().playButton());
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->sequencePage().playingStep() >= 0; }));

    // Each step the editor shows, and the pad outlined in a paint of the window at that moment.
    std::vector<int> shown{editor->sequencePage().playingStep()};
    std::vector<int> outlined{outlinedPad()};
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&]
        {
            if (const int step = editor->sequencePage().playingStep(); step != shown.back())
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
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->sequencePage().playingStep() == -1; }));
    EXPECT_FALSE(processor->localTransportIsRunning());
    EXPECT_EQ(outlinedPad(), -1);
    for (int i = 0; i < 64; ++i)
        EXPECT_FALSE(editor->sequencePage().stepPad(i).playing) << "pad " << i + 1;
    EXPECT_EQ(editor->sequencePage().playButton().getButtonText(), "PLAY PATTERN");
}

TEST_F(SequenceWindow, RightClickSelectsAndADragAcrossFivePadsTurnsExactlyThoseOn)
{
    auto& page = editor->sequencePage();
    ASSERT_TRUE(page.clearPattern());
    const auto cleared = processor->snapshotForExport().pattern;

    press(page.stepPad(9), "3");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return page.selectedStep() == 9; }));
    const auto at = [&](int pad)
    {
        auto& p = page.stepPad(pad);
        const auto c =
            editor->getLocalPoint(&p, p.getLocalBounds().getCentre()) + editor->getScreenPosition();
        return juce::String(c.x) + " " + juce::String(c.y);
    };
    xdotool("mousemove --sync " + at(12) + " keydown alt click 1 keyup alt");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return page.selectedStep() == 12; }));
    xdotool("key Left Left");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return page.selectedStep() == 10; }));
    EXPECT_EQ(processor->snapshotForExport().pattern, cleared);

    // Space toggles the selected step, Shift+Space its accent.
    xdotool("key space shift+space");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return step(10).accent; }));
    EXPECT_EQ(step(10).active, 1);
    ASSERT_TRUE(page.clearPattern());

    // Press on step 3, through steps 4..7 (with moves inside each pad on the way), release.
    const auto centre = [&](int pad)
    {
        auto& p = page.stepPad(pad);
        return editor->getLocalPoint(&p, p.getLocalBounds().getCentre()) + editor->getScreenPosition();
    };
    const auto from = centre(2);
    xdotool("mousemove --sync " + juce::String(from.x) + " " + juce::String(from.y) + " mousedown 1");
    for (int pad = 2; pad <= 6; ++pad)
        for (int dx : {-10, 0, 10})
            xdotool("mousemove --sync " + juce::String(centre(pad).x + dx) + " " +
                    juce::String(centre(pad).y));
    xdotool("mouseup 1");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return step(6).active == 1; }));
    settle(100);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(step(i).active == 1, i >= 2 && i <= 6) << "step " << i + 1;
        EXPECT_EQ(page.stepPad(i).active, i >= 2 && i <= 6) << "pad " << i + 1;
    }
    EXPECT_EQ(page.selectedStep(), 2);
}

TEST_F(SequenceWindow, TheSystemClipboardCarriesThePatternAsTextBothWays)
{
    if (!juce::File("/usr/bin/xclip").existsAsFile())
        GRAVLOX_MISSING_TOOL("xclip is not installed (Debian package xclip)");
    auto& page = editor->sequencePage();
    ASSERT_TRUE(page.pasteText("Gravlox pattern v1\nlength 8\nstep 2 on pitch=+13 repeats=3 slide\n"
                               "step 5 on accent velocity=0.4 chance=0.6"));
    settle(100);

    press(page.stepPad(0), "3"); // the keys go to the page
    xdotool("key ctrl+c");
    const auto copied = xclip("-o");
    const auto pattern = processor->snapshotForExport().pattern;
    EXPECT_EQ(copied.toStdString(), ostrel::patternToText(pattern, 8));
    EXPECT_FALSE(step(2).active == 1) << "Ctrl+C played no note and toggled nothing";

    // Text another program put on the clipboard.
    const auto file = juce::File::createTempFile(".txt");
    ASSERT_TRUE(file.replaceWithText("Gravlox pattern v1\nlength 12\nstep 12 on pitch=-3 accent\n"));
    xclip("-i " + file.getFullPathName().quoted());
    xdotool("key ctrl+v");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return step(11).active == 1; }));
    EXPECT_EQ(step(11).pitch, -3);
    EXPECT_TRUE(step(11).accent);
    EXPECT_EQ(step(1).active, 0);

    // Text that is no pattern changes nothing and says why.
    const auto before = processor->snapshotForExport().pattern;
    ASSERT_TRUE(file.replaceWithText("step 1 on\n"));
    xclip("-i " + file.getFullPathName().quoted());
    xdotool("key ctrl+v");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return page.hint().getText().startsWith("Not pasted."); }));
    EXPECT_EQ(processor->snapshotForExport().pattern, before);
    file.deleteFile();
}

} // namespace
