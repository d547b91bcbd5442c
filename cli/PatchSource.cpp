/*
 * Resolves where a patch comes from: a factory preset by 1-based number or exact name, a user
 * preset in the user's preset folder, or a saved-state file. loadPreset tries the factory list
 * first and consults the user store only when that lookup fails. When neither source has the
 * preset, it reports the factory lookup's message. State files are read whole, in 64 KiB chunks up
 * to a 16 MiB ceiling, before restoreSavedState parses them.
 */
#include "PatchSource.h"

#include "presets/FactoryPresets.h"
#include "presets/UserPresetStore.h"
#include "state/PatchReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace ostrel::cli
{
namespace
{

// Far above any real document (a full-length residual takes well under a megabyte), and low
// enough that a wrong file name never reads gigabytes.
constexpr std::uintmax_t kMaxStateFileBytes = 16u * 1024u * 1024u;

bool fail(std::string* error, std::string message)
{
    if (error != nullptr)
        *error = std::move(message);
    return false;
}

bool isAllDigits(std::string_view text)
{
    // An empty string counts as not digits, so "" goes on to the name lookup.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool readWholeFile(const std::string& path, std::string& contents, std::string* error)
{
    const std::string prefix = "cannot read the state file '" + path + "': ";
    std::error_code status;
    // The error_code overload does not throw; a missing path gives false and is left for fopen to
    // report through errno.
    if (std::filesystem::is_directory(path, status))
        return fail(error, prefix + "it is a folder");

    // FileCloser closes the file on every return path, the size-limit failure included.
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return fail(error, prefix + std::strerror(errno));
    char buffer[65536];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    {
        contents.append(buffer, read);
        // Checked after each append, so reading stops on the first chunk past the limit: a 20 MiB
        // file fails on chunk 257, since 256 chunks are exactly 16 MiB.
        if (contents.size() > kMaxStateFileBytes)
            return fail(error, prefix + "it is larger than 16 MiB, too large for a saved state");
    }
    // fread returning 0 means either end of file or an error; ferror tells them apart.
    if (std::ferror(file.get()))
        return fail(error, prefix + std::strerror(errno));
    return true;
}

} // namespace

std::size_t presetNumber(std::size_t index)
{
    return index + 1;
}

bool findFactoryPreset(std::string_view text, std::size_t& index, std::string* error)
{
    const std::size_t count = factoryPresetCount();
    if (isAllDigits(text))
    {
        std::size_t number = 0;
        const auto [next, status] = std::from_chars(text.data(), text.data() + text.size(), number);
        // An overlong digit string makes from_chars fail and is reported like any other bad
        // number; "0" and count+1 are both rejected here.
        if (status != std::errc() || number < 1 || number > count)
            return fail(error, "there is no preset number " + std::string(text) +
                                   ": presets are numbered 1 to " + std::to_string(count) +
                                   " (see --list-presets)");
        index = number - 1;
        return true;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        if (factoryPresetName(i) == text)
        {
            index = i;
            return true;
        }
    }
    // The message also names user presets because loadPreset passes it on once the user store has
    // missed too.
    return fail(error, "no factory or user preset is named '" + std::string(text) +
                           "' (names are exact and case-sensitive; see --list-presets)");
}

bool loadPreset(std::string_view text, PatchState& patch, std::string* error)
{
    std::size_t index = 0;
    std::string factoryProblem;
    // A factory preset wins over a user preset of the same name, and valid digits always select a
    // factory number.
    if (findFactoryPreset(text, index, &factoryProblem))
    {
        patch = makeFactoryPreset(index).patch;
        return true;
    }
    std::filesystem::path folder;
    // Having no user preset folder is not an error here, so its message is discarded.
    if (userPresetFolder(folder, nullptr))
    {
        const UserPresetStore store(folder);
        if (store.contains(text))
        {
            std::string problem;
            if (store.load(text, patch, &problem))
                return true;
            return fail(error, problem + " (in '" + folder.string() + "')");
        }
    }
    // The factory message is also used when the user store exists but lacks the name.
    return fail(error, factoryProblem);
}

bool listUserPresets(std::vector<UserPresetEntry>& presets, std::string* error)
{
    presets.clear();
    std::filesystem::path folder;
    if (!userPresetFolder(folder, nullptr))
        return true; // no home folder: no user presets
    return UserPresetStore(folder).list(presets, error);
}

bool loadStateFile(const std::string& path, PatchState& patch, std::string* error)
{
    std::string document;
    if (!readWholeFile(path, document, error))
        return false;
    const StateRestoreResult result = restoreSavedState(document, patch);
    if (result.status != StateRestoreStatus::ok)
        return fail(error, "cannot use the state file '" + path + "': " + result.message);
    return true;
}

} // namespace ostrel::cli
