#pragma once

#include "model/PatchState.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::cli
{

// Presets are numbered from 1 on the command line; the engine counts from 0.
std::size_t presetNumber(std::size_t index);

// `text` is a preset number as --list-presets prints it, or a preset's exact name. Gives the
// engine's index of the preset.
bool findFactoryPreset(std::string_view text, std::size_t& index, std::string* error);

// Reads a saved-state document and restores it into `patch` (left as it was on failure).
bool loadStateFile(const std::string& path, PatchState& patch, std::string* error);

} // namespace ostrel::cli
