#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gravlox
{

// Where exports go: "Gravlox-Exports" in the user's own cache folder ($XDG_CACHE_HOME when it is
// an absolute path in UTF-8, else ~/.cache). Empty when neither that nor a home folder in UTF-8
// is known.
std::filesystem::path exportFolderPath();

// The export folder, held open: files are created inside the directory that was checked, even if
// its path is swapped for something else afterwards. Plain POSIX, usable on any thread.
class ExportFolder
{
  public:
    // Creates the folder (and missing parents) readable by the owner only, opens it and checks that
    // it belongs to the current user; a link there must belong to the user too. On failure
    // `statusText` holds a sentence for the user.
    static std::optional<ExportFolder> open(const std::filesystem::path& folder, std::string* statusText);

    ExportFolder(ExportFolder&& other) noexcept;
    ExportFolder& operator=(ExportFolder&&) = delete;
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;
    ~ExportFolder();

    const std::filesystem::path& path() const noexcept { return folderPath; }

    // Writes `bytes` as a new file named prefix + suffix, or prefix + N + suffix with the first N
    // from 2 whose name is free. No existing file is ever replaced, also when another process
    // takes a name at the same moment, and the file appears complete or not at all. Gives the
    // file's full path.
    std::optional<std::filesystem::path> writeNewFile(std::string_view prefix, std::string_view suffix,
                                                      std::span<const std::uint8_t> bytes,
                                                      std::string* error) const;

    // One file of a set: named prefix + suffix, or prefix + N + suffix.
    struct NewFile
    {
        std::string_view prefix;
        std::string_view suffix;
        std::span<const std::uint8_t> bytes;
    };

    // Writes the files as one set, all of them or none: each is written whole under a hidden name
    // first, then all are named with one number the set shares (none for the first set, else the
    // first N from 2 for which every name of the set is free). Nothing is ever replaced. On failure
    // every file this call created is removed again and `errorCode` holds the errno of the step
    // that failed (ENOSPC for a full disk, EACCES for a folder that cannot be written, ...).
    std::optional<std::vector<std::filesystem::path>> writeNewSet(std::span<const NewFile> files,
                                                                  int* errorCode) const;

  private:
    ExportFolder(int directory, std::filesystem::path path) noexcept;

    int descriptor = -1;
    std::filesystem::path folderPath;
};

} // namespace gravlox
