#pragma once

#include "model/PatchState.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel
{

struct UserPresetEntry
{
    std::string name;      // the file name without ".gravlox"
    bool available = true; // false: the file does not read as a patch
    std::string problem;   // why not, when unavailable: the reader's message or the file error
};

// `${XDG_DATA_HOME:-~/.local/share}/Gravlox/Presets`. False when neither XDG_DATA_HOME nor a
// home folder is known.
bool userPresetFolder(std::filesystem::path& folder, std::string* error);

// The user's presets: one saved-state document per file, NAME.gravlox, in one folder. Names are
// checked by normaliseUserPresetName (surrounding spaces are trimmed). Every write goes through
// a temporary file and a rename; the store never removes a file the caller did not name.
class UserPresetStore
{
  public:
    explicit UserPresetStore(std::filesystem::path presetFolder);

    const std::filesystem::path& folder() const noexcept { return root; }

    // Every NAME.gravlox in the folder whose NAME is a valid preset name, sorted by name
    // (letters compared without case). A file that cannot be read as a patch is listed as
    // unavailable. A folder that does not exist yet holds no presets.
    bool list(std::vector<UserPresetEntry>& presets, std::string* error) const;

    bool contains(std::string_view name) const;

    // Reads the preset into `patch` (left as it was on failure); the patch takes the preset's name.
    bool load(std::string_view name, PatchState& patch, std::string* error) const;

    // Writes the patch under the name (which the stored patch takes), creating the folder (0700)
    // when needed. Save As passes `overwrite` false: a preset of that name is then left alone,
    // `nameTaken` (when given) is set and the caller may ask to overwrite or pick another name.
    bool save(std::string_view name, const PatchState& patch, bool overwrite, std::string* error,
              bool* nameTaken = nullptr) const;

    // Gives a preset a new name (the document's name too), with the same collision rule as save.
    bool rename(std::string_view from, std::string_view to, bool overwrite, std::string* error,
                bool* nameTaken = nullptr) const;

    // A name close to `name` that no preset holds yet ("Kick 2", "Kick 3", ...), for a dialog
    // that offers another name after a collision; `name` itself when it is free. Empty when
    // `name` is not a valid name.
    std::string freeNameLike(std::string_view name) const;

    // Deletes the preset's file, whether or not it reads as a patch.
    bool remove(std::string_view name, std::string* error) const;

  private:
    bool fileFor(std::string_view name, std::filesystem::path& file, std::string& checkedName,
                 std::string* error) const;

    std::filesystem::path root;
};

} // namespace ostrel
