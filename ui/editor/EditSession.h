#pragma once

#include "plugin/EditorModel.h"

#include <cstdint>

namespace gravlox
{

// What the editor's pages share about the patch they edit: the model, and the status revision
// the editor last showed. The editor's own edits move that revision on when nothing else changed
// the patch meanwhile, so that only changes from elsewhere (a host restore) refresh the pages.
// Message thread only.
class EditSession
{
  public:
    explicit EditSession(EditorModel& editorModel) : model(editorModel) {}

    EditorModel& model;

    // The status revision the pages were last brought up to date with.
    std::uint64_t syncedRevision = 0;

    // Submits one of the editor's own edits, named as the user would name it ("Step 7 pitch");
    // false with `error` on refusal.
    bool submitOwnEdit(const ostrel::PatchEdit& edit, const juce::String& actionName, juce::String& error)
    {
        juce::ignoreUnused(actionName);
        const bool upToDate = model.soundStatus().revision == syncedRevision;
        if (!model.submitEdit(edit, &error))
            return false;
        if (upToDate)
            syncedRevision = model.soundStatus().revision;
        return true;
    }

    // The edits submitted between these two calls belong to one gesture (a knob drag, a paint
    // stroke) named `actionName`. Gestures do not nest: a second begin ends the first.
    void beginGesture(const juce::String& actionName) { gestureName = actionName; }
    void endGesture() { gestureName.clear(); }
    bool inGesture() const noexcept { return gestureName.isNotEmpty(); }

  private:
    juce::String gestureName;
};

} // namespace gravlox
