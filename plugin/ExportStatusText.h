#pragma once

#include <filesystem>
#include <string>

namespace gravlox
{

// A folder's path as a status line shows it: the home folder as "~", and a path longer than
// `maxCharacters` with its middle folders left out ("~/…/exports/Gravlox-Exports"). Bytes that
// are not UTF-8 are shown as they decode; the path itself is never changed.
std::string shortenedPath(const std::filesystem::path& path, std::size_t maxCharacters = 60);

// Why writing a file failed, as the end of a sentence: "the disk is full", "the folder is not
// writable", or the system's own description.
std::string writeFailureReason(int errorCode);

} // namespace gravlox
