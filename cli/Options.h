#pragma once

#include "dsp/Quality.h"
#include "export/WaveEncoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::cli
{

enum class Mode : std::uint8_t
{
    Help,
    ListPresets,
    RenderPreset,
    RenderState,
    RenderAllPresets,
};

// How one hit is rendered and how its files are written.
struct RenderSettings
{
    std::int16_t note = 36;
    float velocity = 1.0f;
    bool accent = true;
    std::uint32_t sampleRate = 48000;
    std::optional<double> durationSeconds; // none: from the patch's Length, as the export page does
    Quality quality = Quality::Ultra;
    WaveEncoding encoding = WaveEncoding::Float32;
    double tempo = 120.0; // of the MIDI file
};

struct Options
{
    Mode mode = Mode::Help;
    std::string preset;    // RenderPreset: a number from --list-presets or an exact name
    std::string stateFile; // RenderState
    std::string outputFolder;
    bool writeStems = true;
    bool writeMidi = false;
    bool overwrite = false;
    unsigned jobs = 0; // RenderAllPresets: presets rendered at the same time; 0 = one per processor
    RenderSettings render;
};

inline constexpr unsigned kMaxJobs = 64;

// Reads the arguments that follow the program name. False, with a one-line reason, on bad usage.
bool parseCommandLine(std::span<const std::string_view> arguments, Options& options, std::string* error);

} // namespace ostrel::cli
