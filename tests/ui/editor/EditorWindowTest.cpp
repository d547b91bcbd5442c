// The editor in a real window on the test's X server, driven with real input from xdotool.
#include "plugin/GravloxProcessor.h"
#include "plugin/support/ScopedExportHome.h"
#include "ui/editor/AlertWindows.h"
#include "ui/editor/AuditionEvents.h"
#include "ui/editor/EditorGeometry.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{

namespace test = gravlox::test;

using test::xdotool;

class EditorWindow : public testing::Test
{
  protected:
    void SetUp() override
    {
        editor = std::make_unique<GravloxEditor>(processor);
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible(true);
        ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->isShowing(); }));
        ASSERT_TRUE(test::waitUntilViewable(*editor));
        test::dispatchPendingMessages();
        moveTo(editor->getLocalBounds().getCentre()); // key events go to the window under the pointer
        editor->grabKeyboardFocus();
        test::dispatchPendingMessages();
    }

    void TearDown() override { editor.reset(); }

    // The screen position of a point of `component`.
    juce::Point<int> onScreen(juce::Component& component, juce::Point<int> local) const
    {
        return editor->getLocalPoint(&component, local) + editor->getScreenPosition();
    }
    void moveTo(juce::Point<int> editorPoint)
    {
        const auto p = editorPoint + editor->getScreenPosition();
        xdotool("mousemove --sync " + juce::String(p.x) + " " + juce::String(p.y));
    }
    void clickCentreOf(juce::Component& component)
    {
        const auto p = onScreen(component, component.getLocalBounds().getCentre());
        xdotool("mousemove --sync " + juce::String(p.x) + " " + juce::String(p.y) + " click 1");
    }
    // Lets the window handle what the X server has delivered.
    void settle(int milliseconds = 150)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
        test::dispatchMessagesUntil([&] { return juce::Time::getMillisecondCounter() >= end; });
    }

    GravloxProcessor processor;
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(EditorWindow, HeldKeyLightsItsPadAndAClickOnThatPadSendsNothingMore)
{
    auto& c1 = editor->auditionPads().pad(3);
    xdotool("keydown v");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->auditionPads().keyHeld(3); }));
    EXPECT_TRUE(c1.getToggleState());
    EXPECT_EQ(takeAuditionEvents(processor), (Events{"on 36"}));

    clickCentreOf(c1);
    settle();
    EXPECT_EQ(takeAuditionEvents(processor), Events{});

    xdotool("keyup v");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return !editor->auditionPads().keyHeld(3); }));
    EXPECT_FALSE(c1.getToggleState());
    // The note-off waits for the end of the hit.
    Events events;
    test::dispatchMessagesUntil(
        [&]
        {
            for (auto& event : takeAuditionEvents(processor))
                events.push_back(std::move(event));
            return !events.empty();
        });
    EXPECT_EQ(events, (Events{"off 36"}));
}

TEST_F(EditorWindow, QuickClickOnAPadSendsOneNoteOnAndOneNoteOff)
{
    // xdotool presses and releases within a millisecond, long before the next repaint.
    clickCentreOf(editor->auditionPads().pad(1));
    // On a loaded machine the release can arrive later than any fixed pause: wait for two
    // events, then a little longer for any that should not be there.
    Events events;
    const auto collect = [&]
    {
        for (auto& event : takeAuditionEvents(processor))
            events.push_back(std::move(event));
        return events.size() >= 2;
    };
    test::dispatchMessagesUntil(collect);
    settle();
    collect();
    EXPECT_EQ(events, (Events{"on 33", "off 33"}));
}

TEST_F(EditorWindow, ClosingWhileAKeyIsHeldSendsItsNoteOff)
{
    xdotool("keydown b");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->auditionPads().keyHeld(4); }));
    editor.reset();
    EXPECT_EQ(takeAuditionEvents(processor), (Events{"on 38", "off 38"}));
    xdotool("keyup b");
}

TEST_F(EditorWindow, HoveringShowsATooltip)
{
    auto& tab = editor->pageTab(1);
    const auto p = onScreen(tab, tab.getLocalBounds().getCentre());
    xdotool("mousemove --sync " + juce::String(p.x) + " " + juce::String(p.y));
    auto& tips = editor->tooltips();
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return test::shownInEditor(tips); }));
    EXPECT_EQ(tips.getTipFor(tab), "Open the sculpt page");
    EXPECT_TRUE(editor->isParentOf(&tips));
}

// A host thread renders blocks the whole time, as in a DAW.
TEST_F(EditorWindow, TabsKnobDragAndKeyAuditionWhileTheHostRenders)
{
    processor.prepareToPlay(48000.0, 512);
    std::atomic<bool> running{true};
    std::thread host(
        [&]
        {
            juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 512);
            juce::MidiBuffer midi;
            while (running.load())
            {
                processor.processBlock(buffer, midi);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });

    clickCentreOf(editor->pageTab(1));
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->getCurrentPage() == 1; }));
    clickCentreOf(editor->sculptPage().tab(2));
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->getSculptSection() == 2; }));
    clickCentreOf(editor->pageTab(3));
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->getCurrentPage() == 3; }));
    clickCentreOf(editor->pageTab(0));
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->getCurrentPage() == 0; }));

    // Dragging the Punch knob upwards turns it up.
    auto& punch = editor->makePage().macroKnob(2);
    const float before = processor.parameterTree().getParameter("synth.punch")->getValue();
    const auto start = onScreen(punch.slider, punch.slider.getLocalBounds().getCentre());
    xdotool("mousemove --sync " + juce::String(start.x) + " " + juce::String(start.y) + " mousedown 1");
    for (int dy = 10; dy <= 60; dy += 10)
        xdotool("mousemove --sync " + juce::String(start.x) + " " + juce::String(start.y - dy));
    xdotool("mouseup 1");
    settle();
    const float after = processor.parameterTree().getParameter("synth.punch")->getValue();
    EXPECT_NEAR(after - before, 60.0f / 220.0f, 0.03f); // 220 pixels for the whole range

    // V plays the C1 pad, and the note reaches the output meter.
    moveTo(editor->getLocalBounds().getCentre());
    xdotool("keydown v");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->auditionPads().pad(3).getToggleState(); }));
    EXPECT_TRUE(
        test::dispatchMessagesUntil([&] { return editor->header().peakReadout().getText() != "-inf dBFS"; }));
    xdotool("keyup v");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return !editor->auditionPads().pad(3).getToggleState(); }));

    running = false;
    host.join();
}

// The recovery alert and the confirmation as windows on the X server, answered by clicks; the
// confirmation asked for with the arrow key of the focused preset selector.
TEST_F(EditorWindow, RecoveringFromARetainedStateWithTheKeyboardAndClicks)
{
    const std::string damaged = "not a patch";
    processor.setStateInformation(damaged.data(), static_cast<int>(damaged.size()));
    ASSERT_TRUE(test::dispatchMessagesUntil([] { return test::openAlerts().size() == 1; }));
    auto* alert = test::openAlerts()[0];
    EXPECT_EQ(alert->getName(), "Project sound unavailable");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return alert->isShowing(); }));
    settle();
    clickCentreOf(*test::alertButton(*alert, "Keep state protected"));
    ASSERT_TRUE(test::dispatchMessagesUntil([] { return test::openAlerts().empty(); }));
    EXPECT_EQ(editor->header().soundStatus().getText(), "Saved sound unavailable");

    // The closed alert took the X input focus with it; a click gives it back to the editor.
    clickCentreOf(editor->header().soundStatus());
    auto& selector = editor->header().presetSelector();
    selector.grabKeyboardFocus();
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return selector.hasKeyboardFocus(false); }));
    moveTo(editor->getLocalPoint(&selector, selector.getLocalBounds().getCentre()));
    xdotool("key Down");
    ASSERT_TRUE(test::dispatchMessagesUntil([] { return test::openAlerts().size() == 1; }));
    auto* confirm = test::openAlerts()[0];
    EXPECT_EQ(confirm->getName(), "Replace retained project state?");
    EXPECT_EQ(selector.getSelectedId(), 0);
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return confirm->isShowing(); }));
    settle();
    clickCentreOf(*test::alertButton(*confirm, "Replace state"));
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return !processor.soundStatus().stateRetained; }));
    EXPECT_EQ(selector.getSelectedId(), 2);
    ASSERT_TRUE(test::dispatchMessagesUntil(
        [&] { return editor->header().soundStatus().getText() == "Sound v1 / PROTECTED"; }));
}

#ifdef GRAVLOX_XDND_DROP_TARGET
// Exports land in a folder of the test's own.
class EditorWindowExport : public EditorWindow
{
  protected:
    test::ScopedExportHome home;
};

// The EXPORT page's files dragged out of the real window onto another X client that accepts
// drops, as a DAW's track or a file manager does: the drop offers them as a URI list.
TEST_F(EditorWindowExport, DraggingTheChipDropsTheExportedFilesOnAnotherApplication)
{
    clickCentreOf(editor->pageTab(3));
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->getCurrentPage() == 3; }));
    auto& page = editor->exportPage();
    clickCentreOf(page.renderPcmButton());
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return test::shownInEditor(page.chip()); }));
    const auto files = page.chip().getFiles();
    ASSERT_EQ(files.size(), 4);

    // The drop target beside the editor (1040 × 740 at the screen's top left).
    juce::ChildProcess target;
    ASSERT_TRUE(target.start(
        juce::StringArray{GRAVLOX_XDND_DROP_TARGET, "gravlox-drop-target", "1300", "300", "300", "300"}));
    xdotool("search --sync --name gravlox-drop-target");
    settle(300); // mapped and drawn

    const auto from = onScreen(page.chip(), page.chip().getLocalBounds().getCentre());
    xdotool("mousemove --sync " + juce::String(from.x) + " " + juce::String(from.y) + " mousedown 1");
    for (int step = 1; step <= 10; ++step)
    {
        const int x = from.x + (1450 - from.x) * step / 10;
        const int y = from.y + (450 - from.y) * step / 10;
        xdotool("mousemove --sync " + juce::String(x) + " " + juce::String(y));
        settle(30);
    }
    settle(200);
    xdotool("mouseup 1");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return !target.isRunning(); })) << "no drop arrived";
    const auto output = target.readAllProcessOutput();
    EXPECT_EQ(target.getExitCode(), 0u) << output;

    EXPECT_TRUE(output.contains("offered: text/uri-list\n")) << output;
    juce::StringArray dropped;
    dropped.addTokens(output.fromFirstOccurrenceOf("uri-list:\n", false, false), "\r\n", "");
    dropped.removeEmptyStrings();
    juce::StringArray expected;
    for (const auto& file : files)
        expected.add(juce::URL(juce::File(file)).toString(false));
    EXPECT_EQ(dropped, expected) << output;
    EXPECT_TRUE(expected[0].startsWith("file:///")) << expected[0];
    test::dispatchMessagesUntil([&] { return !page.chip().isDragging(); });
    EXPECT_FALSE(page.chip().isDragging());
}
#endif

} // namespace
