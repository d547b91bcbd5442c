#pragma once

#include "plugin/EditorModel.h"
#include "ui/editor/EditHistory.h"
#include "ui/editor/SoundSnapshot.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace gravlox
{

// What the editor's pages share about the patch they edit: the model, the status revision the
// editor last showed, and the undo history of everything the editor changed.
//
// Every change made in the editor becomes one undo step: a step or curve edit submitted here
// (a drag or a gesture bracketed by beginGesture/endGesture is one step), a knob or switch
// moved through a host parameter gesture, and a whole patch chosen in the editor (a preset,
// Init, a user preset). Undo and redo submit through the same routes as the edits they reverse;
// the parameters they change reach the host as gestures. Message thread only.
class EditSession final : private juce::AudioProcessorParameter::Listener
{
  public:
    explicit EditSession(EditorModel& editorModel);
    ~EditSession() override;

    EditorModel& model;

    // The status revision the pages were last brought up to date with. The editor's own edits
    // move it on when nothing else changed the patch meanwhile, so that only changes from
    // elsewhere (a host restore) refresh the pages.
    std::uint64_t syncedRevision = 0;

    // Submits one of the editor's own edits, named as the user would name it ("Step 7 pitch");
    // false with `error` on refusal. Outside a gesture, edits of the same name made within one
    // mouse press (a drag) become one undo step.
    bool submitOwnEdit(const ostrel::PatchEdit& edit, const juce::String& actionName, juce::String& error);

    // The edits submitted between these two calls belong to one gesture (a knob drag, a paint
    // stroke) named `actionName`. Gestures do not nest: a second begin ends the first.
    void beginGesture(const juce::String& actionName);
    void endGesture();
    bool inGesture() const noexcept { return gestureName.isNotEmpty(); }

    // Replaces the whole patch on the user's choice in the editor (a preset, Init, a user
    // preset), as one undo step named `actionName`. A recovery from a retained state clears
    // the history instead: what came before it cannot be brought back.
    bool replacePatch(const ostrel::PatchState& patch, const PatchReplacement& options,
                      const juce::String& actionName, juce::String& error);

    bool canUndo() const noexcept { return history.canUndo(); }
    bool canRedo() const noexcept { return history.canRedo(); }
    // "Undo step 7 pitch", "Redo drive"; "Nothing to undo" when there is nothing.
    juce::String undoDescription() const;
    juce::String redoDescription() const;
    // False with `error` when the step could not be applied (it stays in the history) or
    // while an edit is in progress; false with an empty error when there is nothing to do.
    bool undo(juce::String& error);
    bool redo(juce::String& error);
    // A state from elsewhere (a host restore, another project) replaced the patch.
    void clearHistory();
    const EditHistory& steps() const noexcept { return history; }

    // The sound as it was last loaded or saved, against which the editor marks it as edited.
    void markUnedited();
    // The current sound differs from it (parameters, curves, pattern).
    bool isEdited() const;

    // Compare: switches to the sound as last loaded or saved, and back to the edited sound.
    // Each switch is an undo step ("Compare"), so an edit made while comparing is not lost
    // either. Any other load, save or restore ends the comparison.
    bool toggleCompare(juce::String& error);
    bool comparing() const noexcept { return editedSound.has_value(); }
    // Something to compare: the sound differs from the loaded one, or a comparison runs.
    bool canCompare() const { return comparing() || isEdited(); }

    // The current patch, compactly.
    SoundSnapshot capture() const;

    // The history changed (a step recorded, undone, redone, or the history cleared).
    std::function<void()> onHistoryChanged;
    // Undo or redo changed the patch; `wholePatch` when it replaced the patch (a preset load).
    std::function<void(bool wholePatch)> onRestored;

  private:
    void beginAction(const juce::String& name);
    void endAction();
    bool actionOpen() const noexcept { return !openParameterGestures.empty() || inGesture() || editing; }
    void recordStep(HistoryStep step);
    // Undoes (forward false) or redoes the next step of the history.
    bool travel(bool forward, juce::String& error);
    bool restore(const SoundSnapshot& from, const SoundSnapshot& to, juce::String& error);
    void setParameterAsGesture(int index, float value);
    void historyChanged();

    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    UneditedSound readUnedited() const;

    EditHistory history;
    UneditedSound unedited;
    SoundSnapshot loadedSound;                 // as last loaded or saved, for Compare
    std::optional<SoundSnapshot> editedSound; // while comparing: the sound to go back to

    juce::String gestureName;
    std::set<int> openParameterGestures;
    bool editing = false; // inside submitOwnEdit
    bool applying = false; // undo or redo sets parameters: their gestures are not new steps
    juce::String actionName;
    std::optional<SoundSnapshot> actionBefore;

    // The last own edit outside a gesture, for joining the edits of one drag.
    juce::String lastEditName;
    juce::Time lastEditPress;
    juce::uint32 lastEditMilliseconds = 0;
    bool lastStepJoinable = false;
};

} // namespace gravlox
