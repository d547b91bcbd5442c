#pragma once

#include "Options.h"

#include <cstddef>
#include <string>

namespace ostrel::cli
{

// "001 Clean 01": the preset's number and name, safe as a folder name.
std::string presetFolderName(std::size_t index);

// Renders every factory preset into its own folder inside the output folder, several at a time,
// with a progress line on stderr. Stops at the first failure, after checking up front that no
// file would be replaced unasked.
bool renderAllPresets(const Options& options, std::string* error);

} // namespace ostrel::cli
