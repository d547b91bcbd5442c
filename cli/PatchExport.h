#pragma once

#include "Options.h"
#include "model/PatchState.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::cli
{

// The export page's hit length: 0.25 s at the shortest Length, 12 s at the longest.
double defaultDurationSeconds(const PatchState& patch);

// The pattern as it plays: length, rate and swing come from the sequencer parameters.
PatternState patternAsPlayed(const PatchState& patch);

// The files one patch gives in `folder`: the stems and/or the pattern, as the options ask.
std::vector<std::filesystem::path> plannedFiles(const Options& options, const std::filesystem::path& folder);

// Renders and writes the planned files into an existing folder, after checking that none of them
// would replace a file unasked. `written` receives each path as it is written; `notice` names the
// stems that clip in 24-bit, and is empty otherwise.
bool exportPatch(const PatchState& patch, const Options& options, const std::filesystem::path& folder,
                 std::vector<std::filesystem::path>& written, std::string& notice, std::string* error);

} // namespace ostrel::cli
