#pragma once

#include "export/WaveEncoder.h"
#include "model/PatchState.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel
{

// The stems as their file names call them, in the renderer's order: main, clean sub, character,
// transient.
inline constexpr std::array<std::string_view, 4> kStemNames{"main", "clean-sub", "character", "transient"};

// What an export is asked to write.
struct ExportChoice
{
    bool stems = true;
    bool pattern = false;
    WaveEncoding encoding = WaveEncoding::Float32; // of the stems
};

// One file of an export. Its name is `base` + `suffix` ("gravlox-main" + "-32f.wav"); where that
// name is taken and nothing may be replaced, a number goes between the two.
struct ExportFile
{
    std::optional<std::size_t> stem; // index into kStemNames; none for the pattern's MIDI file
    std::string base;
    std::string suffix;

    std::string name() const { return base + suffix; }
};

// How long the exported hit is and which files an export writes.
struct ExportPlan
{
    double hitSeconds = 0.0;       // from the patch's Length: 0.25 s at the shortest, 12 s at the longest
    std::vector<ExportFile> files; // the stems in the renderer's order, then the pattern
};

ExportPlan planExport(const PatchState& patch, const ExportChoice& choice);

// The plan's parts, for callers that need one before the other: the files do not depend on the
// patch, the hit's length not on the choice.
std::vector<ExportFile> exportFiles(const ExportChoice& choice);
double exportHitSeconds(const PatchState& patch);

} // namespace ostrel
