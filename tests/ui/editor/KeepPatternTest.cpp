// Keep pattern: loading a sound with the toggle on keeps the pattern and the sequencer's
// settings; the toggle is the user's setting, remembered for the next editor.
#include "plugin/GravloxProcessor.h"
#include "presets/FactoryPresets.h"
#include "ui/editor/EditorSettings.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Discards the undo error text and returns only whether the undo succeeded.
bool undo(GravloxEditor& editor)
{
    juce::String error;
    return editor.editSession().undo(error);
}
namespace test = gravlox::test;
using ostrel::ParameterId;

// The order here sets the order of the array that sequencerSettings returns.
constexpr ParameterId kSequencerSettings[] = {ParameterId::SequencerEnabled, ParameterId::SequencerSwing,
                                              ParameterId::SequencerRate, ParameterId::SequencerLength};

class KeepPattern : public testing::Test
{
  protected:
    KeepPattern() : editor(std::make_unique<GravloxEditor>(processor)) { editor->selectPage(2); }
    // The toggle is stored in an editor settings file that outlives the editor, so it is reset
    // here to keep it from carrying into later tests.
    ~KeepPattern() override { gravlox::editorSettings::setKeepPattern(false); }

    // A pattern and sequencer settings of the user's own.
    void programPattern()
    {
        editor->sequencePage().clickStep(2, false);
        editor->sequencePage().clickStep(6, true);
        processor.parameterTree().getParameter("sequencer.swing")->setValueNotifyingHost(0.4f);
        processor.parameterTree().getParameter("sequencer.length")->setValueNotifyingHost(11.0f / 63.0f);
        processor.parameterTree().getParameter("sequencer.enabled")->setValueNotifyingHost(1.0f);
    }
    std::array<float, 4> sequencerSettings()
    {
        const auto patch = processor.snapshotForExport();
        std::array<float, 4> values{};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = patch.parameters[ostrel::parameterIndex(kSequencerSettings[i])];
        return values;
    }

    // Declared before the editor, so the editor is destroyed first.
    GravloxProcessor processor;
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(KeepPattern, OffTheNextPresetBringsItsOwnPatternOnItKeepsTheUsers)
{
    auto& toggle = editor->keepPatternToggle();
    EXPECT_TRUE(toggle.isShowing() || toggle.isVisible()) << "shown on the SEQUENCE page";
    EXPECT_FALSE(toggle.getToggleState());
    programPattern();
    const auto mine = processor.snapshotForExport().pattern;
    const auto settings = sequencerSettings();

    // With the toggle off, loading the first factory preset replaces the user's pattern.
    editor->header().nextPresetButton().triggerClick();
    test::dispatchPendingMessages();
    const auto first = ostrel::makeFactoryPreset(0).patch;
    EXPECT_EQ(processor.snapshotForExport().pattern, first.pattern);

    toggle.triggerClick();
    test::dispatchPendingMessages();
    ASSERT_TRUE(editor->header().keepsPattern());
    // Undoing the preset load brings back the user's pattern before the toggle is tried.
    ASSERT_TRUE(undo(*editor));
    ASSERT_EQ(processor.snapshotForExport().pattern, mine);

    for (int press = 0; press < 3; ++press)
    {
        SCOPED_TRACE(press);
        editor->header().nextPresetButton().triggerClick();
        test::dispatchPendingMessages();
        const auto loaded = processor.snapshotForExport();
        // After the undo, press n is expected to load factory preset n, so presets 0, 1 and 2 are
        // loaded in turn.
        const auto preset = ostrel::makeFactoryPreset(static_cast<std::size_t>(press)).patch;
        EXPECT_EQ(loaded.name, preset.name);
        EXPECT_EQ(loaded.pattern.steps, mine.steps);
        EXPECT_EQ(sequencerSettings(), settings);
        EXPECT_EQ(loaded.pitchCurve, preset.pitchCurve) << "the sound is the preset's";
        // The first parameter stands in for the rest of the sound's settings, which come from the
        // preset.
        EXPECT_EQ(loaded.parameters[0], preset.parameters[0]);
    }

    // Init keeps it too.
    editor->header().presetSelector().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(processor.snapshotForExport().pattern.steps, mine.steps);
}

TEST_F(KeepPattern, TheSettingIsRememberedForTheNextEditor)
{
    editor->keepPatternToggle().triggerClick();
    test::dispatchPendingMessages();
    // Turning the toggle on writes the settings file at once, before the editor closes.
    EXPECT_TRUE(gravlox::editorSettings::file().existsAsFile());
    editor.reset();
    editor = std::make_unique<GravloxEditor>(processor);
    EXPECT_TRUE(editor->header().keepsPattern());
    EXPECT_TRUE(editor->keepPatternToggle().getToggleState());
    // Not part of the sound: the host state does not carry it.
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    // A case-insensitive search for "keep" in the host state shows that the setting is not saved
    // with the sound.
    EXPECT_FALSE(state.toString().containsIgnoreCase("keep"));
}

} // namespace
