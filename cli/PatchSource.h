#pragma once

#include "model/PatchState.h"
#include "presets/UserPresetStore.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::cli
{

// Presets are numbered from 1 on the command line; the engine counts from 0.
std::size_t presetNumber(std::size_t index);

// `text` is a preset number as --list-presets prints it, or a preset's exact name. Gives the
// engine's index of the preset.
bool findFactoryPreset(std::string_view text, std::size_t& index, std::string* error);

// A factory preset by number or exact name, else the user preset of that name.
bool loadPreset(std::string_view text, PatchState& patch, std::string* error);

// The user's presets (none when there is no home folder or no preset folder yet).
bool listUserPresets(std::vector<UserPresetEntry>& presets, std::string* error);

// Reads a saved-state document and restores it into `patch` (left as it was on failure).
bool loadStateFile(const std::string& path, PatchState& patch, std::string* error);

} // namespace ostrel::cli
