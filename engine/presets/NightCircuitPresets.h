#pragma once

#include "model/PatchState.h"
#include "presets/NightCircuitRecipes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel
{

struct NightCircuitPresetInfo
{
    std::string_view id;
    std::string_view name;
    std::string_view character;
    std::uint32_t tempo = 0;
    std::uint32_t microsecondsPerBeat = 0;
};

std::size_t nightCircuitPresetCount() noexcept;

// Empty views and zero numbers past the last recipe.
NightCircuitPresetInfo nightCircuitPresetInfo(std::size_t index) noexcept;

// The patch of recipe `index`, computed afresh. Past the last recipe: a patch
// with zeroed parameters and no curves, which validatePatchState rejects.
PatchState materializeNightCircuitPreset(std::size_t index);

} // namespace ostrel
