#pragma once

#include "model/PatchState.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel
{

struct FactoryPreset
{
    std::string_view category; // static text; empty for an index out of range
    PatchState patch;
};

// 128 generated presets (16 families of 8) followed by the Zarur Edazuzo collection.
std::size_t factoryPresetCount() noexcept;

// Family name, kNightCircuitCategory, or empty past the last preset.
std::string_view factoryPresetCategory(std::size_t index) noexcept;

// "Clean 01" .. "Knock 08", then the collection's names; empty past the last preset.
std::string factoryPresetName(std::size_t index);

// The preset computed afresh, bit for bit the same on every call. Past the last
// preset: an empty category and a patch that validatePatchState rejects.
FactoryPreset makeFactoryPreset(std::size_t index);

} // namespace ostrel
