/*
 * Drives the editor's export page through a fixture that builds a processor with the shortest
 * synth length, opens an editor on it and selects the export page, with files going to the scoped
 * export home's folder. The tests check the idle text and which controls show, the exact layout at
 * three window sizes, the painted cards, and how stem and MIDI exports fill the chip without
 * overwriting earlier files. They also cover a failed export, exports refused while project state
 * is retained, closing the editor mid-render, and opening the folder. Exports finish
 * asynchronously, so each test pumps messages until busy() turns false before it checks results.
 */
#include "plugin/GravloxProcessor.h"
#include "plugin/support/FakeOpener.h"
#include "plugin/support/ScopedExportHome.h"
#include "ui/controls/Theme.h"
#include "ui/editor/EditorGeometry.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{

namespace fs = std::filesystem;
namespace test = gravlox::test;
using Rect = juce::Rectangle<int>;

// Returns the folder's file names sorted, so counts and comparisons do not depend on the order the
// directory lists them in.
std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    // directory_iterator throws on a missing folder, so an absent folder reads as an empty list;
    // the refused-export test relies on this.
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const juce::String& path)
{
    // Binary mode keeps the bytes exact for the stem and MIDI comparisons; a file that cannot be
    // opened reads as an empty string.
    std::ifstream stream(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Members are destroyed in reverse order: the editor goes before the processor it refers to, and
// the export home goes last.
class ExportPage : public testing::Test
{
  protected:
    ExportPage()
    {
        // Normalised 0 is the parameter's minimum, so every render in these tests stays short.
        processor->parameterTree().getParameter("synth.length")->setValueNotifyingHost(0.0f); // 0.25 s stems
        editor = std::make_unique<GravloxEditor>(*processor);
        // Without this page selected, none of the export controls would be shown.
        editor->selectPage(gravlox::editor::kExportPage);
    }

    gravlox::ExportPage& page() { return editor->exportPage(); }
    // The order is fixed: index 0 is the primary float button and the last is MIDI, as the layout
    // and paint tests expect.
    std::vector<juce::TextButton*> exportButtons()
    {
        auto& p = page();
        return {&p.renderFloatButton(), &p.renderPcmButton(), &p.exportMidiButton()};
    }
    // Expects all three buttons to agree and names any that differs, so one call checks them as a
    // group; it returns the first button's state.
    bool buttonsEnabled()
    {
        const auto buttons = exportButtons();
        const bool first = buttons[0]->isEnabled();
        for (auto* b : buttons)
            EXPECT_EQ(b->isEnabled(), first) << b->getButtonText();
        return first;
    }
    // Clicks `button` and waits for the export it starts to report back.
    void exportWith(juce::TextButton& button)
    {
        button.triggerClick();
        test::dispatchPendingMessages(); // the click itself is delivered asynchronously
        // A failed ASSERT here returns only from this helper, not from the calling test.
        ASSERT_TRUE(test::dispatchMessagesUntil([this] { return !editor->exportPage().busy(); }));
    }

    test::ScopedExportHome home;
    std::unique_ptr<GravloxProcessor> processor = std::make_unique<GravloxProcessor>();
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(ExportPage, ShowsCardsAndButtonsButNoChipBeforeTheFirstExport)
{
    auto& p = page();
    EXPECT_EQ(p.status().getText(), "Exports render through the same engine you hear, at Ultra quality.");
    EXPECT_EQ(p.renderFloatButton().getButtonText(), "Render 32-bit float stems");
    EXPECT_EQ(p.renderPcmButton().getButtonText(), "Render 24-bit stems");
    EXPECT_EQ(p.exportMidiButton().getButtonText(), "Export MIDI pattern");
    EXPECT_EQ(p.renderFloatButton().getTitle(), "Render 32-bit float audio stems");
    EXPECT_EQ(p.showFilesButton().getTitle(), "Show exported files");
    // The cast calls Component::getTitle, the accessible title, since the chip's own getTitle
    // gives the export's title instead ("Four phase-aligned stems" later on).
    EXPECT_EQ(static_cast<juce::Component&>(p.chip()).getTitle(), "Rendered export");
    for (auto* c :
         std::initializer_list<juce::Component*>{&p.status(), &p.renderFloatButton(), &p.renderPcmButton(), &p.exportMidiButton()})
        EXPECT_TRUE(test::shownInEditor(c));
    EXPECT_FALSE(test::shownInEditor(p.chip()));
    EXPECT_FALSE(test::shownInEditor(p.showFilesButton()));
    EXPECT_TRUE(buttonsEnabled());

    // Show files before any export: nothing to reveal, nothing happens.
    p.showFilesButton().triggerClick();
    // Lets any asynchronous handling of the click run before the checks below.
    test::dispatchPendingMessages();
    EXPECT_TRUE(p.chip().getFiles().isEmpty());
    EXPECT_EQ(p.status().getText(), "Exports render through the same engine you hear, at Ultra quality.");

    // Switching away must hide every export control.
    editor->selectPage(gravlox::editor::kMakePage);
    for (auto* c :
         std::initializer_list<juce::Component*>{&p.status(), &p.renderFloatButton(), &p.renderPcmButton(), &p.exportMidiButton()})
        EXPECT_FALSE(test::shownInEditor(c));
}

TEST_F(ExportPage, LayoutAtMinimumDefaultAndMaximumSize)
{
    struct Case
    {
        int width, height;
        Rect status, firstButton, lastButton, chip, showFiles;
    };
    // Status spans width - 44 (940 -> 896). The three buttons run from x 42 to width - 44 with 52
    // px gaps: at 940, 3 * 250 + 2 * 52 = 854. The chip is width - 206 wide and Show files sits 12
    // px after it, ending 22 px from the right edge (756 + 12 + 150 = 918). All y values stay the
    // same at every height.
    const Case cases[] = {
        {940,
         700,
         {22, 130, 896, 30},
         {42, 320, 250, 44},
         {646, 320, 250, 44},
         {22, 400, 734, 76},
         {768, 416, 150, 44}},
        {1040,
         740,
         {22, 130, 996, 30},
         {42, 320, 284, 44},
         {714, 320, 284, 44},
         {22, 400, 834, 76},
         {868, 416, 150, 44}},
        {1600,
         1100,
         {22, 130, 1556, 30},
         {42, 320, 470, 44},
         {1086, 320, 470, 44},
         {22, 400, 1394, 76},
         {1428, 416, 150, 44}},
    };
    auto& p = page();
    for (const auto& c : cases)
    {
        // Labels each failure with the window size it happened at.
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        editor->setSize(c.width, c.height);
        EXPECT_EQ(test::inEditor(p.status()), c.status);
        EXPECT_EQ(test::inEditor(p.renderFloatButton()), c.firstButton);
        EXPECT_EQ(test::inEditor(p.exportMidiButton()), c.lastButton);
        EXPECT_EQ(test::inEditor(p.chip()), c.chip);
        EXPECT_EQ(test::inEditor(p.showFilesButton()), c.showFiles);
    }
}

// The painted cards: panel, tag in the soft accent and title in ink above each button, the first
// card highlighted.
TEST_F(ExportPage, PaintsThreeCardsWithTagAndTitle)
{
    const auto image = test::paintToImage(*editor);
    test::KeepImageOnFailure keep(image, "export-page");
    auto& p = page();
    for (auto* button : exportButtons())
    {
        // Each card is derived from its button: 20 px wider on each side, at a fixed y of 174 and
        // 210 tall. The tag row starts 18 px in and 20 px down, and the title row 44 px down.
        const Rect card(button->getX() - 20, 174, button->getWidth() + 40, 210);
        const Rect tagRow(card.getX() + 18, card.getY() + 20, card.getWidth() - 40, 16);
        const Rect titleRow(card.getX() + 18, card.getY() + 44, card.getWidth() - 40, 28);
        EXPECT_GT(test::countColour(image, gravlox::theme::hotSoft, tagRow, 24), 10)
            << button->getButtonText();
        EXPECT_GT(test::countColour(image, gravlox::theme::ink, titleRow, 24), 30) << button->getButtonText();
    }
    // The primary button is filled with the accent.
    EXPECT_GT(test::countColour(image, gravlox::theme::hot, test::inEditor(p.renderFloatButton()).reduced(4), 8),
              p.renderFloatButton().getWidth() * 10);
    // Only the first button is filled: no accent pixel may fall inside the PCM button.
    EXPECT_EQ(test::countColour(image, gravlox::theme::hot, test::inEditor(p.renderPcmButton()).reduced(4), 8), 0);
}

// An export disables the buttons while it runs, then offers its files on the chip; a second
// export of the same sound adds numbered files and leaves the first ones alone.
TEST_F(ExportPage, StemExportsFillTheChipAndNeverOverwrite)
{
    auto& p = page();
    p.renderFloatButton().triggerClick();
    test::dispatchPendingMessages();
    // A short render may already have finished by now, so the in-progress checks run only if it is
    // still busy.
    if (editor->exportPage().busy())
    {
        EXPECT_EQ(p.status().getText(), "Rendering four phase-aligned stems...");
        EXPECT_FALSE(buttonsEnabled());
        editor->timerCallback(); // a tick while busy keeps them off
        EXPECT_FALSE(buttonsEnabled());
    }
    // The status, chip and buttons are checked only once the export has reported back.
    ASSERT_TRUE(test::dispatchMessagesUntil([this] { return !editor->exportPage().busy(); }));
    EXPECT_EQ(p.status().getText(), "Four stems rendered.");
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_EQ(p.chip().getTitle(), "Four phase-aligned stems");
    const auto first = p.chip().getFiles();
    ASSERT_EQ(first.size(), 4);
    EXPECT_TRUE(first[0].endsWith("/gravlox-main-32f.wav"));
    EXPECT_TRUE(test::shownInEditor(p.chip()));
    EXPECT_TRUE(test::shownInEditor(p.showFilesButton()));
    // Kept so the second export can be checked against it, and so can the first file after the
    // second export has run.
    const auto firstMain = readFile(first[0]);

    exportWith(p.renderFloatButton());
    const auto second = p.chip().getFiles();
    ASSERT_EQ(second.size(), 4);
    // The same sound exported again gets a "2" after "main" rather than reusing the first name.
    EXPECT_TRUE(second[0].endsWith("/gravlox-main2-32f.wav"));
    EXPECT_EQ(readFile(first[0]), firstMain);
    EXPECT_EQ(readFile(second[0]), firstMain) << "the same sound renders the same stem";
    // 4 + 4 files: the second export added its own four and replaced none.
    EXPECT_EQ(entries(home.exportFolder()).size(), 8u);

    // The chip and Show files belong to the EXPORT page only.
    editor->selectPage(gravlox::editor::kSequencePage);
    EXPECT_FALSE(test::shownInEditor(p.chip()));
    EXPECT_FALSE(test::shownInEditor(p.showFilesButton()));
    editor->selectPage(gravlox::editor::kExportPage);
    EXPECT_TRUE(test::shownInEditor(p.chip()));
}

TEST_F(ExportPage, MidiExportOffersTheOnePatternFile)
{
    auto& p = page();
    exportWith(p.exportMidiButton());
    EXPECT_EQ(p.status().getText(), "MIDI pattern exported.");
    EXPECT_EQ(p.chip().getTitle(), "The 64-step pattern as MIDI");
    ASSERT_EQ(p.chip().getFiles().size(), 1);
    EXPECT_TRUE(p.chip().getFiles()[0].endsWith("/gravlox-pattern.mid"));
    // "MThd" is the header chunk id that every Standard MIDI File starts with.
    EXPECT_EQ(readFile(p.chip().getFiles()[0]).substr(0, 4), "MThd");
    EXPECT_TRUE(buttonsEnabled());
}

// A failed export says so and keeps the files of the last one that succeeded on the chip.
TEST_F(ExportPage, FailedExportKeepsTheChipsFiles)
{
    auto& p = page();
    exportWith(p.exportMidiButton());
    const auto files = p.chip().getFiles();
    ASSERT_EQ(files.size(), 1);

    // The folder's place taken by a file: the next export cannot create it.
    fs::remove_all(home.exportFolder());
    // The temporary ofstream creates a regular file at the folder's path, so creating the
    // directory fails.
    std::ofstream(home.exportFolder()) << "in the way";
    exportWith(p.renderPcmButton());
    EXPECT_EQ(p.status().getText(), "Could not create the export folder.");
    // The chip still lists the MIDI file from the earlier successful export.
    EXPECT_EQ(p.chip().getFiles(), files);
    EXPECT_TRUE(test::shownInEditor(p.chip()));
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(ExportPage, RetainedStateDisablesExportsUntilTheTickAfterRecovery)
{
    const char garbage[] = "not a saved state";
    // sizeof counts the trailing NUL too; the bytes only need to be unreadable as saved state.
    processor->setStateInformation(garbage, static_cast<int>(sizeof garbage));
    ASSERT_TRUE(processor->soundStatus().stateRetained);
    // The button state follows the processor's status only on a timer tick, so one tick is needed
    // before checking.
    editor->timerCallback();
    EXPECT_FALSE(buttonsEnabled());

    // Even called directly, the exports refuse and say why.
    auto& p = page();
    editor->exportPage().exportAudio(ostrel::WaveEncoding::Float32);
    EXPECT_EQ(p.status().getText(), "Recover the retained project state before exporting audio.");
    editor->exportPage().exportMidi();
    EXPECT_EQ(p.status().getText(), "Recover the retained project state before exporting MIDI.");
    // A refused export never starts a job, so busy stays false and no file appears even after
    // messages are dispatched.
    EXPECT_FALSE(editor->exportPage().busy());
    EXPECT_FALSE(buttonsEnabled());
    test::dispatchPendingMessages();
    EXPECT_TRUE(entries(home.exportFolder()).empty());

    // Recovers the retained state by enqueueing the default patch against the current revision.
    ASSERT_TRUE(processor->enqueuePatchState(
        ostrel::PatchState::makeDefault(), nullptr,
        {.recover = true, .notifyHost = true, .expectedRevision = processor->soundStatus().revision}));
    EXPECT_FALSE(buttonsEnabled()) << "not before the next tick";
    editor->timerCallback();
    EXPECT_TRUE(buttonsEnabled());
}

// The host closes the editor while stems render: the export finishes quietly, nothing reaches
// the destroyed editor.
TEST_F(ExportPage, ClosingTheEditorWhileStemsRenderIsQuiet)
{
    // The longest length keeps the render running long enough for the editor to be destroyed
    // mid-export.
    processor->parameterTree().getParameter("synth.length")->setValueNotifyingHost(1.0f); // 12 s
    editor->exportPage().exportAudio(ostrel::WaveEncoding::Float32);
    ASSERT_TRUE(editor->exportPage().busy());
    // Destroys the editor while its export job is still running.
    editor.reset();

    ASSERT_TRUE(test::dispatchMessagesUntil([this] { return processor->exportJobs().runningJobs() == 0; }));
    // Runs any messages left over from the finished job, so a callback aimed at the destroyed
    // editor would run now.
    test::dispatchPendingMessages();
    // The job still writes its four stems after the editor is gone.
    EXPECT_EQ(entries(home.exportFolder()).size(), 4u);
}

// Show files hands the export folder to the desktop's opener as its one argument, no shell.
TEST_F(ExportPage, ShowFilesOpensTheExportFolder)
{
    test::FakeOpener opener(home.root);
    auto& p = page();
    exportWith(p.exportMidiButton());
    p.showFilesButton().triggerClick();
    test::dispatchPendingMessages();
    // The recorded arguments must be exactly the folder path followed by one NUL terminator.
    EXPECT_EQ(opener.nextArguments(), home.exportFolder().string() + '\0');
}

} // namespace
