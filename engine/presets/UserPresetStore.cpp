/*
 * Stores each user preset as one serialized patch file, NAME.gravlox, in a single folder found
 * from XDG_DATA_HOME or the home folder. Every public method first passes the name through
 * fileFor, which validates and trims it before joining it to the folder. Reads go through
 * readSmallFile and restoreSavedState, and writes go through serializeState and
 * writeFileAtomically. The loaded or saved patch takes the file's name. rename is built from load
 * and save followed by removing the old file, and freeNameLike probes numbered names with
 * contains.
 */
#include "presets/UserPresetStore.h"

#include "presets/PresetFiles.h"
#include "presets/UserPresetNames.h"
#include "state/PatchReader.h"
#include "state/PatchWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace ostrel
{
namespace
{

// Far above any real document (a full-length residual takes well under a megabyte), and low
// enough that a stray large file in the folder is never read whole.
constexpr std::uintmax_t kMaxPresetFileBytes = 16u * 1024u * 1024u;

bool fail(std::string* error, std::string message)
{
    if (error != nullptr)
        *error = std::move(message);
    return false;
}

std::string inQuotes(std::string_view name)
{
    std::string text;
    text.reserve(name.size() + 2);
    text.push_back('"');
    text.append(name);
    text.push_back('"');
    return text;
}

std::filesystem::path homeFolder()
{
    // An unset or relative HOME is ignored, and the password database is asked instead.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf can return -1 when it gives no size, hence the 16384-byte fallback.
    std::string buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384u, '\0');
    passwd entry = {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

bool lessByName(const UserPresetEntry& a, const UserPresetEntry& b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const bool before =
        std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                     [&](char x, char y) { return lower(x) < lower(y); });
    const bool after =
        std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(),
                                     [&](char x, char y) { return lower(x) < lower(y); });
    // Letters are compared without ASCII case first. Names that are equal that way fall back to
    // byte order, which keeps the sort order strict: "Kick" sorts before "kick" because 'K' is
    // below 'k'.
    return before || (!after && a.name < b.name);
}

// The preset named by a directory entry, or false for anything else in the folder (hidden and
// temporary files, other extensions, names that could not have been saved).
bool presetNameOf(const std::filesystem::directory_entry& entry, std::string& name)
{
    const std::string fileName = entry.path().filename().string();
    // The stem must be non-empty, so a file called just ".gravlox" is skipped.
    if (fileName.size() <= kUserPresetExtension.size() || !fileName.ends_with(kUserPresetExtension))
        return false;
    const std::string stem = fileName.substr(0, fileName.size() - kUserPresetExtension.size());
    std::string checked;
    // A stem that trimming would change, such as " Kick", is skipped, since load could never reach
    // it by that name.
    if (!normaliseUserPresetName(stem, checked, nullptr) || checked != stem)
        return false;
    std::error_code status;
    // The error_code form keeps a failing status query from throwing; such an entry is skipped.
    if (!entry.is_regular_file(status))
        return false;
    name = stem;
    return true;
}

bool readPreset(const std::filesystem::path& file, std::string_view name, PatchState& patch,
                std::string* error)
{
    std::string document;
    if (!readSmallFile(file, kMaxPresetFileBytes, document, error))
        return false;
    const StateRestoreResult result = restoreSavedState(document, patch);
    if (result.status != StateRestoreStatus::ok)
        return fail(error, result.message);
    // The name comes from the file name, not from the name stored in the document.
    patch.name.assign(name);
    return true;
}

} // namespace

bool userPresetFolder(std::filesystem::path& folder, std::string* error)
{
    // Relative values are to be ignored, as the base-directory convention says.
    std::filesystem::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        data = xdg;
    else if (const std::filesystem::path home = homeFolder(); !home.empty())
        data = home / ".local" / "share";
    else
        return fail(error,
                    "There is no folder for user presets: neither XDG_DATA_HOME nor a home folder is set.");
    // With HOME=/home/u and no XDG_DATA_HOME, this gives /home/u/.local/share/Gravlox/Presets.
    folder = data / "Gravlox" / "Presets";
    return true;
}

UserPresetStore::UserPresetStore(std::filesystem::path presetFolder) : root(std::move(presetFolder)) {}

bool UserPresetStore::fileFor(std::string_view name, std::filesystem::path& file, std::string& checkedName,
                              std::string* error) const
{
    if (!normaliseUserPresetName(name, checkedName, error))
        return false;
    // The path is built from the checked name, so it never holds a slash from the name or the
    // surrounding spaces.
    file = root / (checkedName + std::string(kUserPresetExtension));
    return true;
}

bool UserPresetStore::list(std::vector<UserPresetEntry>& presets, std::string* error) const
{
    presets.clear();
    std::error_code status;
    // A missing folder means no presets and success; only save creates the folder.
    if (!std::filesystem::exists(root, status))
        return true;
    std::filesystem::directory_iterator entries(root, status);
    if (status)
        return fail(error, "Cannot read the preset folder '" + root.string() + "': " + status.message());

    // Advanced with an error code: the range form throws when a step fails.
    auto patch = std::make_unique<PatchState>();
    for (; entries != std::filesystem::directory_iterator(); entries.increment(status))
    {
        UserPresetEntry preset;
        if (!presetNameOf(*entries, preset.name))
            continue;
        // An unreadable preset is still listed, with available false and the reason in problem.
        preset.available = readPreset(entries->path(), preset.name, *patch, &preset.problem);
        presets.push_back(std::move(preset));
    }
    // An error while advancing ends the loop and is reported here; presets then holds the unsorted
    // entries read so far.
    if (status)
        return fail(error, "Cannot read the preset folder '" + root.string() + "': " + status.message());
    std::sort(presets.begin(), presets.end(), lessByName);
    return true;
}

bool UserPresetStore::contains(std::string_view name) const
{
    std::filesystem::path file;
    std::string checked;
    std::error_code status;
    return fileFor(name, file, checked, nullptr) && std::filesystem::is_regular_file(file, status);
}

bool UserPresetStore::load(std::string_view name, PatchState& patch, std::string* error) const
{
    std::filesystem::path file;
    std::string checked;
    if (!fileFor(name, file, checked, error))
        return false;
    std::error_code status;
    // Checked separately so that a missing preset gets a plainer message than a read error would
    // give.
    if (!std::filesystem::exists(file, status))
        return fail(error, "There is no user preset named " + inQuotes(checked) + ".");
    std::string problem;
    if (!readPreset(file, checked, patch, &problem))
        return fail(error, "The user preset " + inQuotes(checked) + " cannot be used: " + problem);
    return true;
}

bool UserPresetStore::save(std::string_view name, const PatchState& patch, bool overwrite, std::string* error,
                           bool* nameTaken) const
{
    // Reset first so the caller sees true only for a collision in this call.
    if (nameTaken != nullptr)
        *nameTaken = false;
    std::filesystem::path file;
    std::string checked;
    // The name is checked before the folder is created, so an invalid name leaves the disk
    // untouched.
    if (!fileFor(name, file, checked, error) || !createPrivateFolders(root, error))
        return false;

    // The copy carries the checked name into the document, while the caller's patch stays as
    // given.
    auto named = std::make_unique<PatchState>(patch);
    named->name = checked;
    bool exists = false;
    if (writeFileAtomically(file, serializeState(*named), overwrite, exists, error))
        return true;
    if (exists)
    {
        if (nameTaken != nullptr)
            *nameTaken = true;
        return fail(error, "A user preset named " + inQuotes(checked) + " exists already.");
    }
    return false;
}

bool UserPresetStore::rename(std::string_view from, std::string_view to, bool overwrite, std::string* error,
                             bool* nameTaken) const
{
    if (nameTaken != nullptr)
        *nameTaken = false;
    std::filesystem::path oldFile;
    std::filesystem::path newFile;
    std::string oldName;
    std::string newName;
    if (!fileFor(from, oldFile, oldName, error) || !fileFor(to, newFile, newName, error))
        return false;
    auto patch = std::make_unique<PatchState>();
    // Loading first means a file that does not read as a patch cannot be renamed, and it supplies
    // the document to write under the new name.
    if (!load(oldName, *patch, error))
        return false;
    // Names that trim to the same text, such as "Kick" and " Kick ", need no work.
    if (newName == oldName)
        return true;
    // The new file is written before the old one is removed, so a failure never leaves neither
    // file on disk.
    if (!save(newName, *patch, overwrite, error, nameTaken))
        return false;
    // A failure here leaves both files in place, and the message says so.
    if (::unlink(oldFile.c_str()) != 0)
        return fail(error, "The preset was saved as " + inQuotes(newName) + ", but " + inQuotes(oldName) +
                               " could not be removed: " + std::strerror(errno));
    return syncFolder(root, error);
}

std::string UserPresetStore::freeNameLike(std::string_view name) const
{
    std::string base;
    if (!normaliseUserPresetName(name, base, nullptr))
        return {};
    if (!contains(base))
        return base;
    for (unsigned number = 2;; ++number)
    {
        std::string suffix = std::to_string(number);
        // Numbers start at 2, giving "Kick 2", "Kick 3" and so on.
        suffix.insert(suffix.begin(), ' ');
        std::string candidate;
        // Shorten the base until the numbered name is valid again (limits, a cut UTF-8 sequence).
        for (std::size_t keep = base.size(); keep > 0; --keep)
            if (normaliseUserPresetName(base.substr(0, keep) + suffix, candidate, nullptr))
                break;
        // candidate stays empty when no shortening passed, and the loop then tries the next
        // number.
        if (!candidate.empty() && !contains(candidate))
            return candidate;
    }
}

bool UserPresetStore::remove(std::string_view name, std::string* error) const
{
    std::filesystem::path file;
    std::string checked;
    if (!fileFor(name, file, checked, error))
        return false;
    // The file is removed without being read, and ENOENT gets its own message.
    if (::unlink(file.c_str()) != 0)
    {
        if (errno == ENOENT)
            return fail(error, "There is no user preset named " + inQuotes(checked) + ".");
        return fail(error,
                    "Cannot delete the user preset " + inQuotes(checked) + ": " + std::strerror(errno));
    }
    return syncFolder(root, error);
}

} // namespace ostrel
