// Work that survives browsing, in a real standalone window driven by xdotool while a host
// thread renders: a programmed pattern, ">" and Ctrl+Z; Keep pattern; Save As from the PRESET
// menu with the keyboard.
#include "plugin/GravloxProcessor.h"
#include "presets/UserPresetStore.h"
#include "ui/editor/AlertWindows.h"
#include "ui/editor/EditorSettings.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

namespace
{

namespace test = gravlox::test;
using test::xdotool;

class UndoWindow : public testing::Test
{
  protected:
    // The user preset folder is emptied before the editor lists it, so each test starts with no
    // user presets.
    void SetUp() override
    {
        ASSERT_TRUE(ostrel::userPresetFolder(folder, nullptr));
        std::filesystem::remove_all(folder);
        // The wrapper type applies only to the next processor created, so it is reset at once to
        // leave later processors unaffected.
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<GravloxProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        // The processor is prepared before the host thread starts calling processBlock.
        processor->prepareToPlay(48000.0, 512);
        // The thread renders a 512-sample block about every 10 ms until `rendering` goes false, so
        // the editor runs against a live audio thread.
        host = std::thread(
            [this]
            {
                juce::AudioBuffer<float> buffer(processor->getTotalNumOutputChannels(), 512);
                juce::MidiBuffer midi;
                while (rendering.load())
                {
                    processor->processBlock(buffer, midi);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
        editor = std::make_unique<GravloxEditor>(*processor);
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible(true);
        // xdotool input reaches the window only once it is showing and mapped, so both waits come
        // before any input.
        ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->isShowing(); }));
        ASSERT_TRUE(test::waitUntilViewable(*editor));
        editor->selectPage(2);
        const auto centre = editor->getScreenBounds().getCentre();
        // The pointer starts over the window, so later moves and clicks land inside it.
        xdotool("mousemove --sync " + juce::String(centre.x) + " " + juce::String(centre.y));
        settle(600);
    }

    void TearDown() override
    {
        // The editor goes first. The thread must then be stopped and joined before `processor` is
        // destroyed, and before `host` is, because destroying a joinable std::thread calls
        // std::terminate.
        editor.reset();
        rendering.store(false);
        host.join();
        // Keep pattern, switched on by a test, is reset so later tests start with it off.
        gravlox::editorSettings::setKeepPattern(false);
        std::filesystem::remove_all(folder);
    }

    void click(juce::Component& component, const juce::String& modifier = {})
    {
        // The component's centre, converted to screen coordinates through the editor's position.
        const auto p = editor->getLocalPoint(&component, component.getLocalBounds().getCentre()) +
                       editor->getScreenPosition();
        // Off the point first: --sync waits for a move, forever when the pointer is there already.
        const auto move = "mousemove " + juce::String(p.x + 1) + " " + juce::String(p.y + 1) + " mousemove --sync " +
                          juce::String(p.x) + " " + juce::String(p.y);
        // A modifier is held with keydown and keyup around the click, as with a shift-click on a
        // pad.
        xdotool(modifier.isEmpty() ? move + " click 1" : move + " keydown " + modifier + " click 1 keyup " + modifier);
    }
    void settle(int milliseconds)
    {
        // Messages are pumped until the millisecond counter passes the deadline, rather than
        // sleeping, so the window keeps processing events.
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
        test::dispatchMessagesUntil([&] { return juce::Time::getMillisecondCounter() >= end; });
    }
    ostrel::PatternState pattern() const { return processor->snapshotForExport().pattern; }

    std::filesystem::path folder;
    std::unique_ptr<GravloxProcessor> processor;
    std::atomic<bool> rendering{true};
    std::thread host;
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(UndoWindow, ProgramStepsPressNextThenCtrlZBringsThePatternBackAndKeepPatternKeepsIt)
{
    // Step 3 on, step 7 accented, as a user would.
    const auto start = pattern();
    click(editor->sequencePage().stepPad(2));
    click(editor->sequencePage().stepPad(6), "shift");
    // xdotool input arrives asynchronously, so the test waits for the second click's accent before
    // reading the pattern.
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return pattern().steps[6].accent; }));
    const auto mine = pattern();
    ASSERT_NE(mine, start);

    click(editor->header().nextPresetButton());
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->header().shownPreset() == 1; }));
    ASSERT_NE(pattern().steps, mine.steps) << "the preset brought its own pattern";

    // Ctrl+Z undoes the preset change, bringing back the programmed pattern and preset 0.
    xdotool("key ctrl+z");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return pattern().steps == mine.steps; }));
    EXPECT_TRUE(editor->sequencePage().stepPad(6).accent) << "the pads show it";
    EXPECT_EQ(editor->header().shownPreset(), 0);

    // Redo, then undo again, to show the pair round-trips in the live window.
    xdotool("key ctrl+shift+z");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->header().shownPreset() == 1; }));
    xdotool("key ctrl+z");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return pattern().steps == mine.steps; }));

    // Keep pattern on: ">" and ">" again keep it.
    click(editor->keepPatternToggle());
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->header().keepsPattern(); }));
    // Starting from preset 0, press n lands on preset n. With Keep pattern on, the steps must
    // still be the programmed ones after each press.
    for (int press = 1; press <= 2; ++press)
    {
        click(editor->header().nextPresetButton());
        ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->header().shownPreset() == press; }));
        EXPECT_EQ(pattern().steps, mine.steps);
    }
}

TEST_F(UndoWindow, SaveAsFromThePresetMenuWithTheKeyboard)
{
    click(editor->sequencePage().stepPad(4));
    click(editor->header().presetActionsButton());
    settle(300);
    // The menu is driven by keyboard, two items down.
    xdotool("key Down Down Return"); // "Save As..."
    ASSERT_TRUE(test::dispatchMessagesUntil([] { return !test::openAlerts().empty(); }));
    settle(300);
    // Into the dialog's name field, as a user would click it.
    auto* field = test::openAlerts()[0]->getTextEditor("name");
    ASSERT_NE(field, nullptr);
    const auto p = field->getScreenBounds().getCentre();
    // The same off-point move as in click(), since --sync would otherwise wait forever.
    xdotool("mousemove " + juce::String(p.x + 1) + " " + juce::String(p.y + 1) + " mousemove --sync " +
            juce::String(p.x) + " " + juce::String(p.y) + " click 1");
    settle(200);
    // The suggestion (the sound's name) replaced by the typed one.
    xdotool("key ctrl+a type --delay 20 Night");
    xdotool("key space type --delay 20 Sub");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return field->getText() == "Night Sub"; })) << field->getText();
    xdotool("key Return");
    // The preset is written as the typed name plus ".gravlox" into the user folder.
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return std::filesystem::exists(folder / "Night Sub.gravlox"); }));
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->header().presetSelector().getText() == "Night Sub"; }));
    EXPECT_EQ(processor->snapshotForExport().name, "Night Sub");
}

} // namespace
