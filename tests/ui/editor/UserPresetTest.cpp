// The user's presets from the header: Save As, Save, Rename and Delete with their dialogs,
// names refused, collisions, a damaged file, and the User submenu with "<" and ">".
#include "plugin/GravloxProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/UserPresetStore.h"
#include "ui/editor/AlertWindows.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace
{

// Unlike the Undo fixture's helper, this one ignores the error text and reports only whether a
// step was undone.
bool undo(GravloxEditor& editor)
{
    juce::String error;
    return editor.editSession().undo(error);
}
namespace test = gravlox::test;
namespace fs = std::filesystem;

const int kPresets = static_cast<int>(ostrel::factoryPresetCount());

class UserPresets : public testing::Test
{
  protected:
    // The folder is emptied before the editor is built, so the editor's user list starts empty.
    UserPresets()
    {
        EXPECT_TRUE(ostrel::userPresetFolder(folder, nullptr));
        fs::remove_all(folder);
        editor = std::make_unique<GravloxEditor>(processor);
    }
    // The editor goes first. Alerts left open are closed and their messages dispatched before the
    // folder is removed.
    ~UserPresets() override
    {
        editor.reset();
        for (auto* alert : test::openAlerts())
            alert->exitModalState(0);
        test::dispatchPendingMessages();
        fs::remove_all(folder);
    }

    gravlox::EditorHeader& header() { return editor->header(); }
    juce::String shown() { return editor->header().presetSelector().getText(); }
    fs::path file(const std::string& name) { return folder / (name + ".gravlox"); }

    // The one open alert's button pressed, after `typed` went into its text field (if any).
    void answer(const juce::String& button, const juce::String& typed = {})
    {
        test::dispatchPendingMessages();
        const auto alerts = test::openAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        if (auto* field = alerts[0]->getTextEditor("name"); field != nullptr && typed.isNotEmpty())
            field->setText(typed);
        auto* b = test::alertButton(*alerts[0], button);
        ASSERT_NE(b, nullptr) << button;
        // The SafePointer turns null once the answered alert is deleted; waiting for that tells a
        // follow-up alert apart from the one just answered.
        const juce::Component::SafePointer<juce::AlertWindow> answered(alerts[0]);
        b->triggerClick();
        // Gone; an alert it leads to may be open by then.
        ASSERT_TRUE(test::dispatchMessagesUntil([&] { return answered == nullptr; }));
        test::dispatchPendingMessages();
    }

    fs::path folder;
    GravloxProcessor processor;
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(UserPresets, SaveAsStoresTheSoundAndLoadingItBringsItBackExactly)
{
    editor->header().presetSelector().setSelectedId(5, juce::sendNotificationSync);
    editor->sequencePage().clickStep(4, false);
    processor.parameterTree().getParameter("tone.drive")->setValueNotifyingHost(0.77f);
    editor->timerCallback();
    ASSERT_TRUE(shown().endsWith(" *"));

    header().askToSaveAs();
    answer("Save", "My Kick");
    ASSERT_TRUE(fs::exists(file("My Kick")));
    editor->timerCallback();
    EXPECT_EQ(shown(), "My Kick") << "saved: no edited mark";
    EXPECT_EQ(header().shownUserPreset(), "My Kick");
    EXPECT_EQ(processor.snapshotForExport().name, "My Kick") << "the sound carries its new name";
    EXPECT_EQ(editor->header().presetSelector().getSelectedId(), gravlox::presetMenu::kFirstUserPresetId);
    // Masking with perms::all keeps only permission bits, so the folder must be exactly read,
    // write and execute for the owner.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    const auto saved = std::make_unique<ostrel::PatchState>(processor.snapshotForExport());

    // Away and back through the User submenu's item.
    editor->header().presetSelector().setSelectedId(1, juce::sendNotificationSync);
    ASSERT_NE(processor.snapshotForExport(), *saved);
    editor->header().presetSelector().setSelectedId(gravlox::presetMenu::kFirstUserPresetId,
                                                  juce::sendNotificationSync);
    // Choosing the user item again loads the saved patch exactly.
    EXPECT_EQ(processor.snapshotForExport(), *saved);
    editor->timerCallback();
    EXPECT_EQ(shown(), "My Kick");
    // The load is a step like a preset choice.
    ASSERT_TRUE(undo(*editor));
    EXPECT_EQ(processor.snapshotForExport().name, "Init 808");
}

TEST_F(UserPresets, ATakenNameIsReplacedOnlyWhenTheUserSaysSoOrAnotherNameIsOffered)
{
    ASSERT_TRUE(header().saveUserPreset("Sub", false));
    // The write time proves "Sub" is left untouched when another name is chosen.
    const auto first = fs::last_write_time(file("Sub"));
    editor->sequencePage().clickStep(1, false);

    header().askToSaveAs();
    answer("Save", "Sub");
    // Asked: replace, or use "Sub 2".
    test::dispatchPendingMessages();
    auto alerts = test::openAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // The offer uses the next free name, "Sub 2".
    EXPECT_EQ(test::alertButtonTexts(*alerts[0]),
              (std::vector<juce::String>{"Replace", "Use \"Sub 2\"", "Cancel"}));
    answer("Use \"Sub 2\"");
    EXPECT_TRUE(fs::exists(file("Sub 2")));
    EXPECT_EQ(fs::last_write_time(file("Sub")), first);

    header().askToSaveAs();
    answer("Save", "Sub");
    // Replace overwrites "Sub", so the stored pattern now matches the current one.
    answer("Replace");
    ostrel::PatchState patch;
    ASSERT_TRUE(ostrel::UserPresetStore(folder).load("Sub", patch, nullptr));
    EXPECT_EQ(patch.pattern, processor.snapshotForExport().pattern);
}

TEST_F(UserPresets, NamesThatCannotNameAFileAreRefusedWithTheReason)
{
    // Empty, spaces only, a slash, a backslash, a leading dot and a tab are each refused.
    for (const auto* name : {"", "   ", "a/b", "back\\slash", ".hidden", "tab\there"})
    {
        SCOPED_TRACE(name);
        header().expireRefusal();
        EXPECT_FALSE(header().saveUserPreset(juce::String::fromUTF8(name), false));
        editor->timerCallback();
        // A refusal replaces the status line's usual text with the reason.
        EXPECT_NE(editor->header().soundStatus().getText(), "Sound v1 / PROTECTED") << "the reason is shown";
    }
    // Nothing was written: the folder is either absent or empty.
    EXPECT_FALSE(fs::exists(folder) && !fs::is_empty(folder));
}

TEST_F(UserPresets, ADamagedFileIsListedUnavailableKeptAndSkippedByTheArrows)
{
    ASSERT_TRUE(header().saveUserPreset("Alpha", false));
    // Truncated JSON written directly to a file; by name it sorts between Alpha and Zulu, at index
    // 1.
    std::ofstream(file("Broken")) << "{\"schemaVersion\": 3, \"name\": \"cut off";
    ASSERT_TRUE(header().saveUserPreset("Zulu", false));
    header().reloadUserPresets();

    const auto& list = header().userPresetList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[1].available);
    const auto* item = [&]() -> const juce::PopupMenu::Item*
    {
        // The menu is searched into its submenus for the second user item's id, the one for
        // Broken.
        for (juce::PopupMenu::MenuItemIterator it(*editor->header().presetSelector().getRootMenu(), true); it.next();)
            if (it.getItem().itemID == gravlox::presetMenu::kFirstUserPresetId + 1)
                return &it.getItem();
        return nullptr;
    }();
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled);
    EXPECT_TRUE(item->text.startsWith("Broken (unavailable: ")) << item->text;

    // ">" from the last factory preset: Alpha, Zulu (Broken skipped), then the first factory.
    editor->header().presetSelector().setSelectedId(kPresets + 1, juce::sendNotificationSync);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
    {
        editor->header().nextPresetButton().triggerClick();
        test::dispatchPendingMessages();
        names.push_back(processor.snapshotForExport().name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Zulu", ostrel::factoryPresetName(0)}));
    // "<" from the first factory preset goes back past the user presets to Zulu, the last one
    // available.
    editor->header().previousPresetButton().triggerClick();
    test::dispatchPendingMessages();
    EXPECT_EQ(processor.snapshotForExport().name, "Zulu");
    EXPECT_TRUE(fs::exists(file("Broken"))) << "never deleted";
}

TEST_F(UserPresets, RenameAndDeleteActOnTheShownPresetAfterConfirmation)
{
    ASSERT_TRUE(header().saveUserPreset("Old", false));
    header().askToRename();
    answer("Rename", "New");
    EXPECT_FALSE(fs::exists(file("Old")));
    EXPECT_TRUE(fs::exists(file("New")));
    editor->timerCallback();
    EXPECT_EQ(shown(), "New");

    header().askToDelete();
    answer("Cancel");
    EXPECT_TRUE(fs::exists(file("New")));
    header().askToDelete();
    answer("Delete");
    EXPECT_FALSE(fs::exists(file("New")));
    editor->timerCallback();
    // Deleting the file leaves the loaded sound and its name in place, but it is no longer shown
    // as a user preset.
    EXPECT_EQ(shown(), "New") << "the sound plays on under its name";
    EXPECT_TRUE(header().shownUserPreset().isEmpty());
}

} // namespace
