#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel
{

// A user preset's name is also its file name (NAME.gravlox) and the patch's name, which the
// saved-state reader limits to 128 bytes.
inline constexpr std::size_t kMaxUserPresetNameCharacters = 64;
inline constexpr std::size_t kMaxUserPresetNameBytes = 128;
inline constexpr std::string_view kUserPresetExtension = ".gravlox";

// Trims white space at both ends of a typed name and checks that what is left can name a
// preset file: valid UTF-8, not empty, within the limits above, no "/" or "\", no control
// characters, and no leading dot (so never "." or ".." and never a hidden file). On success
// `name` holds the trimmed name; on failure it is left as it was.
bool normaliseUserPresetName(std::string_view typed, std::string& name, std::string* error);

} // namespace ostrel
