#pragma once

#include "export/WaveEncoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::cli
{

// In the order the renderer returns them: main, clean sub, character, transient.
inline constexpr std::array<std::string_view, 4> kStemNames{"main", "clean-sub", "character", "transient"};

// The names the plug-in's export page gives its files.
std::string stemFileName(std::string_view stemName, WaveEncoding encoding);
std::string patternFileName();

// Creates the folder and any missing parents; an existing folder is fine.
bool createOutputFolder(const std::filesystem::path& folder, std::string* error);

// Refuses a file that exists already unless overwriting was asked for.
bool checkWritable(const std::filesystem::path& file, bool overwrite, std::string* error);

// Writes the whole file or nothing: a failed write leaves no partial file behind. Without
// `overwrite` an existing file is never replaced, even one that appeared a moment ago.
bool writeOutputFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, bool overwrite,
                     std::string* error);

} // namespace ostrel::cli
