#pragma once

#include "Options.h"
#include "model/PatchState.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::cli
{

// The files one patch gives in `folder`: the stems and/or the pattern, as the options ask.
std::vector<std::filesystem::path> plannedFiles(const Options& options, const std::filesystem::path& folder);

// Renders and writes the planned files into an existing folder, after checking that none of them
// would replace a file unasked. `written` receives each path as it is written; `notice` names the
// stems that clip in 24-bit, and is empty otherwise.
bool exportPatch(const PatchState& patch, const Options& options, const std::filesystem::path& folder,
                 std::vector<std::filesystem::path>& written, std::string& notice, std::string* error);

} // namespace ostrel::cli
