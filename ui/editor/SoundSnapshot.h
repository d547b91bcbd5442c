#pragma once

#include "model/PatchState.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gravlox
{

// A whole patch held compactly, for the undo history and for telling whether the sound was
// edited: every field of the patch, with the residual recording cut to its used samples (most
// sounds have none, and a patch keeps room for 65536).
class SoundSnapshot
{
  public:
    SoundSnapshot() = default;
    explicit SoundSnapshot(const ostrel::PatchState& patch);

    // Writes every field of `patch`.
    void restore(ostrel::PatchState& patch) const;

    const std::array<float, ostrel::kParameterCount>& parameters() const noexcept { return values; }
    ostrel::PatchEdit edit() const;
    const std::string& name() const noexcept { return soundName; }

    // Equal but for the parameters, the curves and the pattern: the same sound, edited.
    bool sameSound(const SoundSnapshot& other) const;
    bool operator==(const SoundSnapshot&) const = default;

  private:
    std::uint32_t schemaVersion = ostrel::kPatchSchemaVersion;
    std::string soundEngineId;
    std::uint8_t provenance = ostrel::kProvenanceVerified;
    std::uint64_t randomSeed = ostrel::kDefaultRandomSeed;
    std::array<float, ostrel::kParameterCount> values{};
    ostrel::Curve pitchCurve;
    ostrel::Curve amplitudeCurve;
    ostrel::PatternState pattern;
    std::vector<float> residualSamples;
    std::uint32_t residualRate = 0;
    std::array<std::uint8_t, 32> residualHash{};
    std::string soundName;
};

} // namespace gravlox
