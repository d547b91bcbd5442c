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

    // Submits one of the editor's own edits; false with `error` on refusal.
    bool submitOwnEdit(const ostrel::PatchEdit& edit, juce::String& error)
    {
        const bool upToDate = model.soundStatus().revision == syncedRevision;
        if (!model.submitEdit(edit, &error))
            return false;
        if (upToDate)
            syncedRevision = model.soundStatus().revision;
        return true;
    }
};

} // namespace gravlox
