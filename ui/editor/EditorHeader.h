#pragma once

#include "ui/controls/LevelMeter.h"
#include "ui/editor/EditSession.h"
#include "ui/editor/PresetMenu.h"
#include "ui/editor/PresetSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace gravlox
{

// The header shared by all pages: the wordmark, the preset block (selector, "<" and ">", undo and
// redo), the sound status line and the output meter; and the recovery from a project state the
// processor could not read.
class EditorHeader final : public juce::Component
{
  public:
    explicit EditorHeader(EditSession& session);
    ~EditorHeader() override;

    // The selector shows the current patch's factory preset, or the sound's own name ("Untitled"
    // when it has none), marked " *" once edited; nothing while the processor keeps a project
    // state it could not read.
    void syncPresetSelector();
    // The selector's change handler: `index` is the factory preset chosen, -1 for Init.
    void requestPresetSelection(int index);
    // The same with a selector item id: Init, a factory preset or a user preset.
    void requestSelection(int id);
    void applySelection(int id, bool confirmed, std::uint64_t token);
    // Submits Init (-1) or a factory preset. `confirmed` with the status revision the user's
    // confirmation was opened with replaces a retained project state.
    void applyPresetSelection(int index, bool confirmed, std::uint64_t token);
    // The status line, the selector and the recovery alert, from the processor's sound status;
    // tells the pages through the callbacks below. Every timer tick.
    void refreshSoundStatus();
    // The meter and its peak readout. Every timer tick.
    void updateMeter();
    // Nothing here would change at the next tick unless something new arrives: the meter and
    // its readout at rest, no refused choice on show.
    bool atRest() const noexcept;
    // Undo (false) or redo (true) the next step; a refusal shows in the status line.
    void stepHistory(bool forward);
    // The name in the selector with its edited mark, and the undo and redo buttons.
    void refreshShownName();
    void refreshHistoryButtons();
    // What the selector shows: "Trap 01", "Trap 01 *", "Untitled".
    juce::String shownName() const;

    // Loading a preset, Init or a user preset keeps the current pattern and the sequencer's
    // settings (Sequencer, Swing, Rate, Steps). Remembered for the user, off at first.
    bool keepsPattern() const noexcept { return keepPattern; }
    void setKeepPattern(bool keep);
    std::function<void(bool)> onKeepPatternChanged;

    // A preset chosen here replaced the patch.
    std::function<void()> onPatchReplaced;
    // The host replaced the patch (a restore), or the editor left a retained state.
    std::function<void()> onPatchChangedElsewhere;
    // Whether a retained state is kept, and the engine it needs (empty when unknown).
    std::function<void(bool retained, const juce::String& requiredEngineId)> onRetainedState;
    // A refused preset choice, with its text.
    std::function<void(const juce::String&)> onRefused;

    PresetSelector& presetSelector() noexcept { return selector; }
    juce::TextButton& previousPresetButton() noexcept { return previousButton; }
    juce::TextButton& nextPresetButton() noexcept { return nextButton; }
    juce::TextButton& undoHistoryButton() noexcept { return undoButton; }
    juce::TextButton& redoHistoryButton() noexcept { return redoButton; }
    juce::Label& soundStatus() noexcept { return soundStatusLabel; }
    LevelMeter& meter() noexcept { return outputMeter; }
    juce::Label& peakReadout() noexcept { return peakLabel; }
    juce::Label& outputCaptionLabel() noexcept { return outputCaption; }
    // The user presets the selector lists, read again after each save, rename or delete.
    void reloadUserPresets();
    const std::vector<ostrel::UserPresetEntry>& userPresetList() const noexcept { return userPresets; }
    // The name of the user preset shown, empty when none.
    const juce::String& shownUserPreset() const noexcept { return shownUser; }
    juce::TextButton& presetActionsButton() noexcept { return presetsButton; }
    juce::TextButton& compareToggle() noexcept { return compareButton; }
    // Save (over the user preset shown) and Save As (under `name`); `overwrite` replaces a
    // preset of that name. False with the reason shown in the status line; `nameTaken` set when
    // the name is held and `overwrite` was false.
    bool saveUserPreset(const juce::String& name, bool overwrite, bool* nameTaken = nullptr);
    bool renameUserPreset(const juce::String& to, bool overwrite, bool* nameTaken = nullptr);
    bool deleteUserPreset();
    // The search over every preset name (the selector's first item, or Ctrl+F in the editor),
    // in a call-out under the selector; the one open, if any.
    void openSearch();
    void closeSearch();
    PresetSearch* openedSearch() const;
    // The PRESET button's menu, and the dialogs its items open (asynchronous alerts).
    void showPresetActions();
    void askToSaveAs();
    void askToRename();
    void askToDelete();

    // -1 nothing (a retained state, or a sound of its own name), 0 Init, i + 1 factory preset i.
    int shownPreset() const noexcept { return presetShown; }
    // Ends the few seconds in which the status line shows a refused preset choice.
    void expireRefusal() noexcept { refusalUntil = juce::Time::getMillisecondCounter(); }

    void resized() override;
    void paint(juce::Graphics& g) override;

  private:
    void stepPreset(int direction);
    void keepCurrentPattern(ostrel::PatchState& patch) const;
    int shownId() const;
    void renamePlayingSound(const std::string& name);
    // After a save or rename: the playing sound carries the user preset's name, and the
    // selector lists the presets again with that one shown.
    void nameSoundAfterUserPreset(const std::string& name);
    void showUserPresetInSelector();
    void askToReplace(const juce::String& name, bool renaming);
    void showRefusal(const juce::String& text);
    juce::Component* alertOwner();

    EditSession& session;
    EditorModel& model;
    juce::TextButton previousButton{"<"};
    juce::TextButton nextButton{">"};
    juce::TextButton undoButton{"UNDO"};
    juce::TextButton redoButton{"REDO"};
    juce::TextButton presetsButton{"PRESET"};
    juce::TextButton compareButton{"A/B"};
    PresetSelector selector;
    juce::Label soundStatusLabel;
    LevelMeter outputMeter;
    juce::Label peakLabel;
    juce::Label outputCaption;

    float displayPeak = 0.0f;
    int presetShown = 0;
    juce::String soundName; // the current patch's own name, read when the selector is synced
    bool shownEdited = false;
    bool keepPattern = false;
    std::optional<ostrel::UserPresetStore> userStore;
    std::vector<ostrel::UserPresetEntry> userPresets;
    juce::String shownUser;
    juce::Component::SafePointer<juce::CallOutBox> searchBox;
    bool wasRetained = false;
    bool recoveryAlertShown = false;
    // A refused preset choice, shown in the status line until the given time (milliseconds).
    juce::String refusal;
    juce::uint32 refusalUntil = 0;
};

} // namespace gravlox
