#pragma once

// The presets a host lists in its own preset menu: Init and the factory presets, by the
// names the editor's selector shows, each as the state the plug-in itself saves for that
// sound and pattern. The build writes them into the LV2 bundle and as VST3 preset files
// (WriteHostPresets.cpp). No JUCE here.
#include "model/PatchState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gravlox::hostpresets
{

struct HostPreset
{
    int factoryIndex = -1;  // -1 for Init
    std::string name;       // "Init 808", "Clean 01", ...
    std::string collection; // the factory category; empty for Init
    std::string slug;       // "init-808", "clean-01": file and URI name
};

// Init first, then the factory presets in index order.
std::vector<HostPreset> hostPresets();

// The patch the editor's selector applies for this entry.
std::unique_ptr<ostrel::PatchState> patchOf(const HostPreset& preset);

// "Clean" gives "clean", "Zarur Edazuzo" gives "zarur-edazuzo".
std::string slugOf(const std::string& text);

// An LV2 control port's value for each parameter, as the wrapper exchanges it: the choice
// index for choice parameters, the normalised value for the others.
std::array<float, ostrel::kParameterCount> portValues(const ostrel::PatchState& patch);

// The LV2 port symbol of a parameter key ("synth.mode" gives "synth_mode").
std::string portSymbol(std::string_view key);

// The Turtle entries the bundle's manifest.ttl gets: the collections as banks and one entry
// per preset naming its file, "presets/<slug>.ttl".
std::string lv2ManifestEntries(const std::string& pluginUri, const std::vector<HostPreset>& presets);

// One preset's file: label, comment, bank, port values and the plug-in's state.
std::string lv2PresetFile(const std::string& pluginUri, const HostPreset& preset, const ostrel::PatchState& patch);

// A VST3 preset file ("VST3" header with the component's class ID as 32 hex digits, the
// component state chunk holding the plug-in's saved state, and the chunk list).
std::string vst3PresetFile(const std::string& classIdHex, const std::string& componentState);

// The class ID the framework gives the plug-in's VST3 component, from the four-character
// manufacturer and plug-in codes.
std::string vst3ComponentClassId(const std::string& manufacturerCode, const std::string& pluginCode);

} // namespace gravlox::hostpresets
