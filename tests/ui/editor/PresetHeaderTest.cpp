// The header's preset selector, "<" and ">", the sound status line, and recovering from a
// project state the processor could not read, with the alerts opened and answered as windows.
#include "plugin/GravloxProcessor.h"
#include "presets/FactoryPresets.h"
#include "ui/controls/Theme.h"
#include "ui/editor/AlertWindows.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

namespace test = gravlox::test;
namespace theme = gravlox::theme;

// Number of factory presets. Menu ids put Init at 1 and factory preset index i at i + 2.
const int kPresets = static_cast<int>(ostrel::factoryPresetCount());
// Menu id of the last factory preset: index kPresets - 1 plus 2. "<" lands here when it wraps from
// the first preset or from Init.
const int kLastId = kPresets + 1;
// An unterminated JSON fragment that setStateInformation cannot read. The processor keeps these
// bytes and plays nothing. While the state stays retained, getStateInformation hands the bytes
// back unchanged, which the savedBytes comparisons rely on.
const std::string kDamaged = "{\"schemaVersion\": 3, \"name\": \"half a patch";

// Takes a factory index, not a menu id: menu id 5 is presetName(3). The name is read as UTF-8 so
// it compares with the selector's text and the snapshot's name.
juce::String presetName(int index)
{
    return juce::String::fromUTF8(ostrel::factoryPresetName(static_cast<std::size_t>(index)).c_str());
}

// Each test builds a fresh processor with an editor on it. The helpers drive the header and the
// alert windows it opens, then read back what the processor now plays.
class PresetHeader : public testing::Test
{
  protected:
    // The processor member is declared before the editor, so it is built first and destroyed last.
    PresetHeader() : editor(std::make_unique<GravloxEditor>(processor)) {}

    ~PresetHeader() override
    {
        // The editor is destroyed before any alert is closed. Calling reset on a pointer that is
        // already empty does nothing; one test leaves it empty after closing the editor itself.
        editor.reset();
        // Nothing a test left open outlives it.
        for (auto* alert : test::openAlerts())
            alert->exitModalState(0);
        // exitModalState closes each alert left open, with result 0. Dispatching lets the closing,
        // and any callbacks it runs, finish before the processor member is destroyed after this
        // body.
        test::dispatchPendingMessages();
    }

    void retainDamagedState()
    {
        // Feeds kDamaged as a host restore would. The assertion proves the processor kept the
        // bytes instead of playing them; every recovery test starts from this.
        processor.setStateInformation(kDamaged.data(), static_cast<int>(kDamaged.size()));
        ASSERT_TRUE(processor.soundStatus().stateRetained);
    }

    // A good patch as the host's restore submits it.
    void restore(const ostrel::PatchState& patch)
    {
        juce::String error;
        // recover = true lets a good patch end a retained episode. expectedRevision = nullopt
        // submits whatever the current revision is. error carries the processor's reason into the
        // failure message.
        ASSERT_TRUE(processor.enqueuePatchState(
            patch, &error, {.recover = true, .notifyHost = true, .expectedRevision = std::nullopt}))
            << error;
        // After a good restore nothing is retained. Later tests use this to start a second,
        // separate recovery episode.
        ASSERT_FALSE(processor.soundStatus().stateRetained);
    }

    // The bytes a host would save now. While a state is retained they equal kDamaged exactly;
    // after a recovery they differ.
    std::string savedBytes()
    {
        juce::MemoryBlock bytes;
        processor.getStateInformation(bytes);
        return bytes.toString().toStdString();
    }

    // The single alert that is open, checked for its title and buttons.
    juce::AlertWindow* theAlert(const juce::String& title, const std::vector<juce::String>& buttons)
    {
        // Pending messages are dispatched first, so an alert the editor has just asked for is open
        // before the alerts are counted.
        test::dispatchPendingMessages();
        const auto alerts = test::openAlerts();
        EXPECT_EQ(alerts.size(), 1u);
        // Returns nullptr unless exactly one alert is open. press then stops the test on its fatal
        // assertion.
        if (alerts.size() != 1)
            return nullptr;
        EXPECT_EQ(alerts[0]->getName(), title);
        EXPECT_EQ(test::alertButtonTexts(*alerts[0]), buttons);
        // isOnDesktop shows the alert is a real window, not only a component.
        EXPECT_TRUE(alerts[0]->isOnDesktop());
        return alerts[0];
    }

    // Presses the alert's button and lets the alert close and its callback run.
    static void press(juce::AlertWindow* alert, const juce::String& button)
    {
        ASSERT_NE(alert, nullptr);
        auto* b = test::alertButton(*alert, button);
        ASSERT_NE(b, nullptr) << button;
        // triggerClick acts through the message loop. The wait below fails the test if any alert
        // stays open.
        b->triggerClick();
        ASSERT_TRUE(test::dispatchMessagesUntil([] { return test::openAlerts().empty(); }));
        // A last dispatch runs whatever the answer's callback posted before the test reads the
        // result.
        test::dispatchPendingMessages();
    }

    void dismissRecoveryAlert()
    {
        // A single timer tick raises the recovery alert for a retained state. Answering it leaves
        // the confirmation alerts as the only ones the tests then see.
        editor->timerCallback();
        press(theAlert("Project sound unavailable", {"Keep state protected"}), "Keep state protected");
    }

    juce::ComboBox& selector() { return editor->header().presetSelector(); }
    juce::Label& status() { return editor->header().soundStatus(); }
    // The SEQUENCE page's pads and the curve editor (showing the amplitude curve) show the patch
    // that plays.
    void expectPagesShowThePlayingPatch()
    {
        // The export snapshot is the patch the processor plays, so the pages are compared against
        // it.
        const auto patch = processor.snapshotForExport();
        int differing = 0;
        // Mismatching pads are counted rather than failed one by one, so a single expectation
        // reports the whole grid. Any non-zero active value counts as a playing step.
        for (int i = 0; i < static_cast<int>(patch.pattern.steps.size()); ++i)
            if (editor->sequencePage().stepPad(i).active !=
                (patch.pattern.steps[static_cast<size_t>(i)].active != 0))
                ++differing;
        EXPECT_EQ(differing, 0) << "step pads that do not show the pattern";
        // The curve view is compared with the amplitude curve only, so the callers first pick it
        // with curveSelector id 2.
        EXPECT_EQ(editor->sculptPage().curves().view().curve, patch.amplitudeCurve);
    }

    bool exportButtonsEnabled()
    {
        auto& page = editor->exportPage();
        // True only when all three export buttons are enabled. The recovery tests expect them all
        // off while a state is retained.
        return page.renderFloatButton().isEnabled() && page.renderPcmButton().isEnabled() && page.exportMidiButton().isEnabled();
    }

    GravloxProcessor processor;
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(PresetHeader, SelectorListsInitThenEveryCollectionAsASubmenuThenTheUsersPresets)
{
    auto& box = selector();
    EXPECT_EQ(box.getComponentID(), "preset-selector");
    EXPECT_EQ(box.getTitle(), "Factory preset");
    EXPECT_EQ(box.getDescription(), "Browse factory patches by collection, then edit the sound and pattern");
    EXPECT_EQ(box.getTextWhenNothingSelected(), "Choose a replacement sound");
    EXPECT_EQ(editor->header().previousPresetButton().getTitle(), "Previous preset");
    EXPECT_EQ(editor->header().nextPresetButton().getTitle(), "Next preset");

    // The count covers the search entry, Init, and one item per factory preset. The user section's
    // "No presets saved yet" is a section header and adds no item.
    ASSERT_EQ(box.getNumItems(), kPresets + 2);
    EXPECT_EQ(box.getItemText(0), "Search presets...");
    // The item at index 1, right after the search entry, is Init with id 1.
    EXPECT_EQ(box.getItemId(1), 1);
    EXPECT_EQ(box.getItemText(1), "Init 808");

    // Init, then one submenu per collection with its presets in order, then the user's
    // presets (none in a fresh folder).
    std::vector<juce::String> expected{"Search presets...", "Init 808"};
    std::string_view category;
    for (int i = 0; i < kPresets; ++i)
    {
        const auto c = ostrel::factoryPresetCategory(static_cast<std::size_t>(i));
        ASSERT_FALSE(c.empty());
        // A change of category opens a new submenu entry, so the expected list assumes each
        // collection's presets have consecutive indices.
        if (c != category)
            expected.push_back("> " + juce::String(std::string(c)));
        category = c;
        // A preset appears as "id name" with id = index + 2. For example, index 0 appears as "2 "
        // followed by its name.
        expected.push_back(juce::String(i + 2) + " " + presetName(i));
    }
    expected.push_back("> User");
    expected.push_back("# No presets saved yet");
    std::vector<juce::String> menu;
    // With its second argument true, the iterator walks into submenus, so submenu headings and
    // their items come out in menu order. Separators are skipped because the expected list leaves
    // them out.
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        // Uses the same encoding as the expected list: "> " for a submenu, "# " for a section
        // header, bare text for the search entry and Init, and "id text" for everything else.
        menu.push_back(item.subMenu != nullptr ? "> " + item.text
                       : item.itemID == gravlox::presetMenu::kSearchId ? item.text
                       : item.isSectionHeader  ? "# " + item.text
                       : item.itemID == 1      ? item.text
                                               : juce::String(item.itemID) + " " + item.text);
    }
    EXPECT_EQ(menu, expected);
}

TEST_F(PresetHeader, ChoosingAPresetAppliesItAndChoosingTheShownOneDoesNothing)
{
    EXPECT_EQ(selector().getSelectedId(), 1); // the default patch is Init
    // Counting previews first shows that a new pick asks for exactly one preview.
    const auto previews = editor->makePage().previewRequests();

    // Id 5 is factory index 3. shownPreset is the menu id minus 1, so it reads 4 here and 0 for
    // Init.
    selector().setSelectedId(5, juce::sendNotificationSync);
    EXPECT_EQ(juce::String(processor.snapshotForExport().name), presetName(3));
    EXPECT_EQ(editor->header().shownPreset(), 4);
    EXPECT_EQ(selector().getSelectedId(), 5);
    EXPECT_EQ(editor->makePage().previewRequests(), previews + 1);

    // The handler again for the preset that is shown: no resubmission, no preview.
    const auto revision = processor.soundStatus().revision;
    // requestPresetSelection takes the factory index: 3 is the preset now shown. The unchanged
    // revision proves nothing was submitted.
    editor->header().requestPresetSelection(3);
    EXPECT_EQ(processor.soundStatus().revision, revision);
    EXPECT_EQ(editor->makePage().previewRequests(), previews + 1);

    // Init is a choice like any other.
    selector().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(processor.snapshotForExport().name, "Init 808");
    // Init is the default patch: its engine id and pitch curve match makeDefault.
    EXPECT_EQ(processor.snapshotForExport().soundEngineId, "gravlox-engine-baseline-v1");
    EXPECT_EQ(processor.snapshotForExport().pitchCurve, ostrel::PatchState::makeDefault().pitchCurve);
    EXPECT_EQ(editor->header().shownPreset(), 0);
}

// A chosen preset brings its own pattern and curves, and the pages show them at once.
TEST_F(PresetHeader, ChosenPresetShowsItsPatternAndCurves)
{
    editor->sculptPage().curves().curveSelector().setSelectedId(2, juce::sendNotificationSync); // amplitude
    const int index = kPresets - 1; // its pattern and amplitude curve are not Init's
    const auto preset = ostrel::makeFactoryPreset(static_cast<std::size_t>(index)).patch;
    const auto init = ostrel::PatchState::makeDefault();
    ASSERT_NE(preset.pattern, init.pattern);
    ASSERT_NE(preset.amplitudeCurve, init.amplitudeCurve);

    // index + 2 is the menu id of the last factory preset.
    selector().setSelectedId(index + 2, juce::sendNotificationSync);
    ASSERT_EQ(juce::String(processor.snapshotForExport().name), presetName(index));
    expectPagesShowThePlayingPatch();
    selector().setSelectedId(1, juce::sendNotificationSync);
    // Going back to Init checks that the pages follow a second change as well.
    expectPagesShowThePlayingPatch();
}

// "<" and ">" and the arrow keys of the focused selector, from where the selector stands.
TEST_F(PresetHeader, PreviousNextAndArrowKeysWrapAtBothEnds)
{
    // The two header buttons and the four arrow keys sent to the selector.
    enum class Input
    {
        previousButton,
        nextButton,
        upKey,
        downKey,
        leftKey,
        rightKey
    };
    // From Init, "<" goes to the last factory preset and ">" to the first. At either end the
    // stepping wraps past Init, so stepping never reaches id 1. Up and Left act as "<"; Down and
    // Right act as ">".
    struct Case
    {
        const char* name;
        int fromId;
        Input input;
        int expectedId;
    } const cases[] = {
        {"< from Init", 1, Input::previousButton, kLastId},
        {"> from Init", 1, Input::nextButton, 2},
        {"> from the last", kLastId, Input::nextButton, 2},
        {"< from the first", 2, Input::previousButton, kLastId},
        {"< in the middle", 6, Input::previousButton, 5},
        {"> in the middle", 6, Input::nextButton, 7},
        {"Up from Init", 1, Input::upKey, kLastId},
        {"Down from the last", kLastId, Input::downKey, 2},
        {"Left in the middle", 6, Input::leftKey, 5},
        {"Right from Init", 1, Input::rightKey, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The start is set through the selector with a synchronous notification, so each case
        // begins from a preset that plays, as a user's pick would leave it.
        selector().setSelectedId(c.fromId, juce::sendNotificationSync);
        // shownPreset is the menu id minus 1, so this checks that the start really took.
        ASSERT_EQ(editor->header().shownPreset(), c.fromId - 1);
        switch (c.input)
        {
        case Input::previousButton:
            // Calls the button's handler directly, so no message dispatch is needed before
            // checking.
            editor->header().previousPresetButton().onClick();
            break;
        case Input::nextButton:
            editor->header().nextPresetButton().onClick();
            break;
        case Input::upKey:
            selector().keyPressed(juce::KeyPress(juce::KeyPress::upKey));
            break;
        case Input::downKey:
            selector().keyPressed(juce::KeyPress(juce::KeyPress::downKey));
            break;
        case Input::leftKey:
            selector().keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
            break;
        case Input::rightKey:
            selector().keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
            break;
        }
        EXPECT_EQ(selector().getSelectedId(), c.expectedId);
        // expectedId - 2 turns the menu id back into a factory index. Every expected id in the
        // table is a factory preset.
        EXPECT_EQ(juce::String(processor.snapshotForExport().name), presetName(c.expectedId - 2));
    }
}

// The selector never names a sound that is not playing: a sound no item stands for selects
// nothing and shows its own name, or "Untitled".
TEST_F(PresetHeader, SelectorFollowsTheRestoredPatchAndShowsOtherSoundsByTheirOwnName)
{
    // The selector matches by name alone. A default patch renamed "Clean 03" selects id 4. A name
    // no item has selects 0 and shows that name, and an empty name shows "Untitled".
    struct Case
    {
        const char* name;
        int expectedId;
        const char* shown;
    } const cases[] = {
        {"Init 808", 1, "Init 808"},
        {"My edited bass", 0, "My edited bass"},
        {"", 0, "Untitled"},
        {"Clean 03", 4, "Clean 03"},
    };
    // Guards the table: "Clean 03" must be factory index 2, which is menu id 4.
    ASSERT_EQ(presetName(2), "Clean 03");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto patch = std::make_unique<ostrel::PatchState>(ostrel::PatchState::makeDefault());
        patch->name = c.name;
        restore(*patch);
        // The editor picks up a restored state on its timer, so a tick comes before the selector
        // is checked.
        editor->timerCallback();
        EXPECT_EQ(selector().getSelectedId(), c.expectedId);
        EXPECT_EQ(selector().getText(), juce::String(c.shown));
    }

    // From a sound of its own, ">" goes to the first preset, "<" to the last, and Init can be
    // chosen.
    auto own = std::make_unique<ostrel::PatchState>(ostrel::PatchState::makeDefault());
    own->name = "Mine";
    // With no item selected, ">" goes to id 2 and "<" goes to kLastId.
    for (const auto& [button, id] : {std::pair{&editor->header().nextPresetButton(), 2},
                                     std::pair{&editor->header().previousPresetButton(), kLastId}})
    {
        // Each pass restores the own sound again, because the previous pass left a preset playing.
        restore(*own);
        editor->timerCallback();
        button->triggerClick();
        // triggerClick acts through the message loop, so messages are dispatched before checking.
        test::dispatchPendingMessages();
        EXPECT_EQ(selector().getSelectedId(), id);
    }
    restore(*own);
    editor->timerCallback();
    // Init can be chosen even though the selector showed no item.
    selector().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(processor.snapshotForExport().name, "Init 808");
}

// A project state the host restores while the editor is open (an undo, another project): the
// pages and the preview follow it. The editor's own step click is not such a change: it asks
// for no new preview.
TEST_F(PresetHeader, PagesAndPreviewFollowAPatchTheHostRestores)
{
    editor->sculptPage().curves().curveSelector().setSelectedId(2, juce::sendNotificationSync); // amplitude
    // A tick settles the editor on the default patch before the restore, so the preview count
    // below reflects only the restore.
    editor->timerCallback();
    const auto preset = std::make_unique<ostrel::PatchState>(
        ostrel::makeFactoryPreset(static_cast<std::size_t>(kPresets - 1)).patch);
    ASSERT_NE(preset->pattern, ostrel::PatchState::makeDefault().pattern);

    const auto requests = editor->makePage().previewRequests();
    restore(*preset);
    editor->timerCallback();
    expectPagesShowThePlayingPatch();
    // A host restore asks for at least one new preview.
    EXPECT_GT(editor->makePage().previewRequests(), requests);

    const auto afterRestore = editor->makePage().previewRequests();
    // clickStep is the editor's own edit. The pages must still match the patch, but no preview is
    // requested.
    editor->sequencePage().clickStep(5, false);
    editor->timerCallback();
    expectPagesShowThePlayingPatch();
    EXPECT_EQ(editor->makePage().previewRequests(), afterRestore);
}

TEST_F(PresetHeader, StatusLineTextTooltipAndColour)
{
    editor->timerCallback();
    // The default patch shows "Sound v1 / PROTECTED" in the muted colour, and its tooltip explains
    // the word.
    EXPECT_EQ(status().getText(), "Sound v1 / PROTECTED");
    EXPECT_TRUE(status().getTooltip().contains("PROTECTED: a project state this build cannot play is kept"))
        << "the plain line explains itself";
    EXPECT_EQ(status().findColour(juce::Label::textColourId), theme::muted);

    auto legacy = std::make_unique<ostrel::PatchState>(ostrel::PatchState::makeDefault());
    // Marking the provenance as migrated from schema 1 is enough to get the legacy line. It is
    // drawn in hotSoft, with the processor's message as its tooltip.
    legacy->provenance = ostrel::kProvenanceMigratedFromSchema1;
    restore(*legacy);
    editor->timerCallback();
    EXPECT_EQ(status().getText(), "Sound v1 / Legacy source unverified");
    EXPECT_EQ(status().getTooltip(), juce::String(processor.soundStatus().message));
    EXPECT_TRUE(status().getTooltip().startsWith("Legacy project state restored through Sound v1."));
    EXPECT_EQ(status().findColour(juce::Label::textColourId), theme::hotSoft);

    retainDamagedState();
    editor->timerCallback();
    // A retained state turns the line hot, disables the preview button and spells out the next
    // steps in the button's description.
    EXPECT_EQ(status().getText(), "Saved sound unavailable");
    EXPECT_EQ(status().getTooltip(), juce::String(processor.soundStatus().message));
    EXPECT_EQ(status().findColour(juce::Label::textColourId), theme::hot);
    EXPECT_FALSE(editor->makePage().preview().isEnabled());
    EXPECT_EQ(editor->makePage().preview().getDescription(),
              "Saved sound unavailable. Original state kept and output is silent. Save a project copy, then "
              "install a compatible version or choose a factory replacement sound.");
}

TEST_F(PresetHeader, EveryHeaderControlExplainsItselfOnHover)
{
    editor->timerCallback();
    auto& header = editor->header();
    ASSERT_GT(header.getNumChildComponents(), 0);
    for (auto* child : header.getChildren())
    {
        // The name used in failure messages: the title, or the component ID when there is no
        // title.
        const auto name = child->getTitle().isNotEmpty() ? child->getTitle() : child->getComponentID();
        // The cast fails for a child that cannot carry a tooltip, and that fails the test.
        auto* client = dynamic_cast<juce::TooltipClient*>(child);
        ASSERT_NE(client, nullptr) << name.toStdString() << " cannot show a tooltip";
        // A tooltip of only whitespace counts as missing.
        EXPECT_TRUE(client->getTooltip().trim().isNotEmpty()) << name.toStdString() << " has no tooltip";
    }
}

TEST_F(PresetHeader, RecoveryAlertOncePerRetainedEpisode)
{
    retainDamagedState();
    editor->timerCallback();
    // While a state is retained, the selector selects nothing, shows empty text, and shownPreset
    // is -1.
    EXPECT_EQ(selector().getSelectedId(), 0);
    EXPECT_EQ(selector().getText(), "");
    EXPECT_EQ(editor->header().shownPreset(), -1);

    // Five ticks still leave exactly one alert, which theAlert checks: repeated ticks do not stack
    // alerts.
    for (int tick = 0; tick < 5; ++tick)
        editor->timerCallback();
    auto* alert = theAlert("Project sound unavailable", {"Keep state protected"});
    press(alert, "Keep state protected");
    // After the answer, more ticks open none.
    for (int tick = 0; tick < 5; ++tick)
        editor->timerCallback();
    EXPECT_TRUE(test::openAlerts().empty());

    // Another failed restore in the same episode: still no second alert.
    retainDamagedState();
    editor->timerCallback();
    EXPECT_TRUE(test::openAlerts().empty());

    // The host restores good data, then damaged data again: a new episode alerts again.
    restore(ostrel::PatchState::makeDefault());
    editor->timerCallback();
    EXPECT_EQ(selector().getSelectedId(), 1);
    // Damaged data after that starts a new episode, which alerts once more.
    retainDamagedState();
    editor->timerCallback();
    press(theAlert("Project sound unavailable", {"Keep state protected"}), "Keep state protected");
}

TEST_F(PresetHeader, ConfirmationKeepLeavesTheRetainedStateAndReplaceRecovers)
{
    retainDamagedState();
    dismissRecoveryAlert();
    // Previews are counted now, so that "Keep" is seen to ask for none and "Replace" for exactly
    // one.
    const auto previews = editor->makePage().previewRequests();

    // ">" while a state is retained submits nothing; it opens a confirmation alert instead.
    editor->header().nextPresetButton().onClick();
    EXPECT_EQ(selector().getSelectedId(), 0) << "the selector snaps back until confirmed";
    auto* confirm = theAlert("Replace retained project state?", {"Replace state", "Keep retained state"});
    press(confirm, "Keep retained state");
    editor->timerCallback();
    EXPECT_TRUE(processor.soundStatus().stateRetained);
    // Keeping leaves the saved bytes identical to the damaged input, the status unchanged and the
    // export buttons off.
    EXPECT_EQ(savedBytes(), kDamaged);
    EXPECT_EQ(selector().getSelectedId(), 0);
    EXPECT_EQ(status().getText(), "Saved sound unavailable");
    EXPECT_EQ(editor->makePage().previewRequests(), previews);
    EXPECT_FALSE(exportButtonsEnabled());

    // Choosing from the list asks the same question; this time the answer is yes.
    selector().setSelectedId(4, juce::sendNotificationSync);
    EXPECT_EQ(selector().getSelectedId(), 0);
    press(theAlert("Replace retained project state?", {"Replace state", "Keep retained state"}),
          "Replace state");
    // Replacing recovers: the chosen preset plays, the selector shows it, and exactly one preview
    // is requested.
    EXPECT_FALSE(processor.soundStatus().stateRetained);
    EXPECT_EQ(juce::String(processor.snapshotForExport().name), presetName(2));
    EXPECT_EQ(selector().getSelectedId(), 4);
    EXPECT_EQ(editor->makePage().previewRequests(), previews + 1);
    editor->timerCallback();
    // After a tick the status line returns to the normal text, preview and export are enabled
    // again, and the saved bytes are now the new patch.
    EXPECT_EQ(status().getText(), "Sound v1 / PROTECTED");
    EXPECT_EQ(selector().getSelectedId(), 4);
    EXPECT_TRUE(editor->makePage().preview().isEnabled());
    EXPECT_TRUE(exportButtonsEnabled());
    EXPECT_NE(savedBytes(), kDamaged);
}

TEST_F(PresetHeader, ConfirmingInitRecoversToTheInitPatch)
{
    retainDamagedState();
    dismissRecoveryAlert();
    // Init is reached through the same confirmation as any preset.
    selector().setSelectedId(1, juce::sendNotificationSync);
    press(theAlert("Replace retained project state?", {"Replace state", "Keep retained state"}),
          "Replace state");
    EXPECT_FALSE(processor.soundStatus().stateRetained);
    EXPECT_EQ(processor.snapshotForExport().name, "Init 808");
    EXPECT_EQ(selector().getSelectedId(), 1);
}

// A refusal reaches the status line for a while, leaves the selector on what plays, and the
// status rules take the line back afterwards.
TEST_F(PresetHeader, ConfirmationMadeStaleByAnotherFailedRestoreIsRefused)
{
    retainDamagedState();
    dismissRecoveryAlert();
    editor->header().previousPresetButton().onClick();
    auto* confirm = theAlert("Replace retained project state?", {"Replace state", "Keep retained state"});

    retainDamagedState(); // the host reloads while the question is open
    // The confirmation's token belongs to the revision before the reload, so "Replace state" is
    // refused with the stale message.
    press(confirm, "Replace state");
    EXPECT_TRUE(processor.soundStatus().stateRetained);
    EXPECT_EQ(savedBytes(), kDamaged);
    EXPECT_EQ(selector().getSelectedId(), 0);
    EXPECT_EQ(status().getText(), "Project state changed while confirmation was open; review it again");
    EXPECT_EQ(status().findColour(juce::Label::textColourId), theme::hot);
    // The refusal message survives a tick.
    editor->timerCallback();
    EXPECT_EQ(status().getText(), "Project state changed while confirmation was open; review it again");

    // expireRefusal ends the refusal early, and the next tick restores the retained-state line.
    editor->header().expireRefusal();
    editor->timerCallback();
    EXPECT_EQ(status().getText(), "Saved sound unavailable");
}

TEST_F(PresetHeader, RefusedSelectionsKeepTheSelectorOnWhatPlays)
{
    // index is a factory index: -1 is Init and kPresets is one past the last preset. A token of 0
    // is what the case names call no token; 1 belongs to an earlier revision. error is the
    // expected status text.
    struct Case
    {
        const char* name;
        bool retained;
        int index;
        bool confirmed;
        std::uint64_t token;
        const char* error;
    } const cases[] = {
        {"confirmed without a token", true, 2, true, 0, "Recovery confirmation is missing or stale"},
        {"confirmed Init without a token", true, -1, true, 0, "Recovery confirmation is missing or stale"},
        {"index past the last preset", false, kPresets, false, 0, "Factory preset index is out of range"},
        {"unconfirmed while retained", true, 2, false, 0,
         "Choose Init or a factory preset to recover the unread project state"},
        {"token of an earlier revision", true, 2, true, 1,
         "Project state changed while confirmation was open; review it again"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from Init playing, so the unretained case must end on id 1 and the
        // retained ones on 0.
        restore(ostrel::PatchState::makeDefault());
        editor->timerCallback();
        if (c.retained)
        {
            retainDamagedState();
            dismissRecoveryAlert();
        }
        const auto revision = processor.soundStatus().revision;
        // Calls the selection path directly with the given index, confirmation flag and token,
        // without any alert.
        editor->header().applyPresetSelection(c.index, c.confirmed, c.token);
        // The unchanged revision shows that no case submits anything.
        EXPECT_EQ(processor.soundStatus().revision, revision);
        EXPECT_EQ(selector().getSelectedId(), c.retained ? 0 : 1);
        EXPECT_EQ(status().getText(), c.error);
        // Clears the refusal so the next case's status check does not read this message.
        editor->header().expireRefusal();
    }
}

TEST_F(PresetHeader, ConfirmationAnsweredAfterTheEditorClosedDoesNothing)
{
    retainDamagedState();
    dismissRecoveryAlert();
    editor->header().nextPresetButton().onClick();
    auto* confirm = theAlert("Replace retained project state?", {"Replace state", "Keep retained state"});
    // The editor is destroyed while its alert is still open. Answering afterwards leaves the
    // retained state and its bytes as they were.
    editor.reset();
    press(confirm, "Replace state");
    EXPECT_TRUE(processor.soundStatus().stateRetained);
    EXPECT_EQ(savedBytes(), kDamaged);
}

} // namespace

namespace
{

TEST_F(PresetHeader, SearchFiltersByNameAndCollectionAndLoadsTheChosenPreset)
{
    // The menu's first item opens the search and selects nothing itself.
    selector().setSelectedId(gravlox::presetMenu::kSearchId, juce::sendNotificationSync);
    // Choosing the search item opens the search. The selector stays on Init, the default patch.
    auto* search = editor->header().openedSearch();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(selector().getSelectedId(), 1);
    // Before any typing the search shows kPresets + 1 ids: Init plus every factory preset.
    EXPECT_EQ(static_cast<int>(search->shownIds().size()), kPresets + 1) << "everything before typing";

    search->setQuery("clean 0");
    std::vector<int> expected;
    // The expected ids use the same rule, a case-insensitive match on name or collection, written
    // as menu ids index + 2.
    for (int i = 0; i < kPresets; ++i)
        if (presetName(i).containsIgnoreCase("clean 0") ||
            juce::String(std::string(ostrel::factoryPresetCategory(static_cast<std::size_t>(i))))
                .containsIgnoreCase("clean 0"))
            expected.push_back(i + 2);
    // Guards the query: it must match at least one preset.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(search->shownIds(), expected);

    search->setQuery("no such sound");
    EXPECT_TRUE(search->shownIds().empty());
    // With nothing shown, chooseHighlighted returns false and loads nothing.
    EXPECT_FALSE(search->chooseHighlighted());

    // Matching ignores case, so "CLEAN 03" leaves only id 4.
    search->setQuery("CLEAN 03");
    ASSERT_EQ(search->shownIds(), std::vector<int>{4});
    EXPECT_TRUE(search->chooseHighlighted());
    EXPECT_EQ(processor.snapshotForExport().name, "Clean 03");
    EXPECT_EQ(editor->header().shownPreset(), 3);
    // Dispatching lets the search close after a preset is chosen.
    test::dispatchPendingMessages();
    EXPECT_EQ(editor->header().openedSearch(), nullptr) << "closed once chosen";
}

} // namespace
