#pragma once

#include "export/WaveEncoder.h"
#include "model/PatchState.h"
#include "synth/OfflineRender.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::testing
{

inline const std::array<std::string, 4> kStemFileStems = {"gravlox-main", "gravlox-clean-sub",
                                                          "gravlox-character", "gravlox-transient"};

// The stem file names for an encoding, in the renderer's order.
std::array<std::string, 4> stemFileNames(WaveEncoding encoding);

// A request with the renderer's defaults for this patch: 48 kHz, note 36, velocity 1, accent,
// Ultra, and the duration the export page derives from the patch's Length.
std::unique_ptr<OfflineRenderRequest> defaultRequest(const PatchState& patch);

// What the four stem files must hold, made straight from the library.
std::array<std::vector<std::uint8_t>, 4> expectedStemFiles(const OfflineRenderRequest& request,
                                                           WaveEncoding encoding);

// The pattern file for a patch: its pattern with length, rate and swing taken from the sequencer
// parameters, as the plug-in plays it.
std::vector<std::uint8_t> expectedPatternFile(const PatchState& patch, double bpm);

// Header fields of a two-channel WAV file as written by the encoder (44-byte header).
struct WaveHeader
{
    std::uint16_t format = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t dataBytes = 0;
};
bool readWaveHeader(const std::vector<std::uint8_t>& file, WaveHeader& header);

} // namespace ostrel::testing
