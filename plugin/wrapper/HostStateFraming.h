#pragma once

// How the framework's VST3 and LV2 wrappers frame the processor's state in the host's
// project, taken apart without trusting any size the bytes give. The patched wrappers
// (see PatchedWrappers.cmake) call these instead of their own parsing. No JUCE here: the
// fuzz targets build these functions alone.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace gravlox::wrapper
{

// VST3 component state as the framework writes it:
//   [processor bytes][8 zero bytes][private data][private size: 8 bytes, little-endian]["JUCEPrivateData"]
// A state without the marker, or whose private size does not fit in the bytes present, is
// the processor's alone.
struct Vst3ComponentState
{
    std::size_t processorSize = 0;
    std::size_t privateOffset = 0;
    std::size_t privateSize = 0;
    bool hasPrivateData = false;
};

Vst3ComponentState splitVst3ComponentState(const void* data, std::size_t size) noexcept;

// The "Bypass" property of the framework's private data (a serialised tree: type name,
// properties, children). Absent or unreadable gives false, as the framework's own reader does.
bool privateDataBypass(const void* data, std::size_t size) noexcept;

// LV2 state text as the framework writes it: the byte count in decimal, '.', then the bytes
// in the framework's base64 (its own alphabet, 6 bits per character filled from each byte's
// lowest bit; characters outside '+'..'z' are skipped). Returns the bytes only when the
// count is plain decimal digits, fits an int, and is backed by the characters present;
// otherwise nothing, and nothing is allocated.
std::optional<std::vector<char>> decodeLv2StateText(const char* text, std::size_t length);

// The same framing written: what the framework's LV2 wrapper stores for these bytes (the
// build writes factory presets with it).
std::string encodeLv2StateText(const void* data, std::size_t size);

} // namespace gravlox::wrapper
