#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel
{

// Creates the folder and any missing parents, each new one readable by its owner only (0700).
// Folders that exist already keep their permissions.
bool createPrivateFolders(const std::filesystem::path& folder, std::string* error);

// Writes `contents` to a new temporary file (0600) in the target's folder, flushes it to the
// disk and renames it over the target, so a reader sees the old file or the new one, never a
// part. Without `replace`, an existing target is left alone and `targetExists` is set. Any
// failure removes the temporary file and leaves the target as it was.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view contents, bool replace,
                         bool& targetExists, std::string* error);

// Reads a whole regular file of at most `maxBytes` bytes.
bool readSmallFile(const std::filesystem::path& file, std::uintmax_t maxBytes, std::string& contents,
                   std::string* error);

// Flushes a folder's entries (a rename or removal in it) to the disk.
bool syncFolder(const std::filesystem::path& folder, std::string* error);

} // namespace ostrel
