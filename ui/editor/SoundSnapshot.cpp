/*
 * Captures a PatchState into a snapshot and writes it back whole, keeping only the used residual
 * samples. edit() gives just the curves and the pattern. sameSound compares every field except the
 * parameters, the curves and the pattern, so an edited sound still counts as the same sound.
 */
#include "ui/editor/SoundSnapshot.h"

#include <algorithm>

namespace gravlox
{

SoundSnapshot::SoundSnapshot(const ostrel::PatchState& patch)
    : schemaVersion(patch.schemaVersion), soundEngineId(patch.soundEngineId), provenance(patch.provenance),
      randomSeed(patch.randomSeed), values(patch.parameters), pitchCurve(patch.pitchCurve),
      amplitudeCurve(patch.amplitudeCurve), pattern(patch.pattern), residualRate(patch.residual.sampleRate),
      residualHash(patch.residual.contentHash), soundName(patch.name)
{
    // The count is capped at the buffer's capacity so the copy never reads past it. A count of 0
    // leaves the vector empty.
    const auto count = std::min<std::size_t>(patch.residual.sampleCount, ostrel::kResidualCapacity);
    residualSamples.assign(patch.residual.samples.begin(),
                           patch.residual.samples.begin() + static_cast<std::ptrdiff_t>(count));
}

void SoundSnapshot::restore(ostrel::PatchState& patch) const
{
    patch.schemaVersion = schemaVersion;
    patch.soundEngineId = soundEngineId;
    patch.provenance = provenance;
    patch.randomSeed = randomSeed;
    patch.parameters = values;
    patch.pitchCurve = pitchCurve;
    patch.amplitudeCurve = amplitudeCurve;
    patch.pattern = pattern;
    auto& residual = patch.residual;
    // After the copy, the rest of the buffer is zeroed. Restoring 100 samples into a patch that
    // held 500 clears samples 100 onwards.
    std::fill(std::copy(residualSamples.begin(), residualSamples.end(), residual.samples.begin()),
              residual.samples.end(), 0.0f);
    residual.sampleCount = static_cast<std::uint32_t>(residualSamples.size());
    residual.sampleRate = residualRate;
    residual.contentHash = residualHash;
    patch.name = soundName;
}

ostrel::PatchEdit SoundSnapshot::edit() const
{
    // Only the curves and the pattern are set; every other PatchEdit field keeps its default.
    ostrel::PatchEdit edit;
    edit.pitchCurve = pitchCurve;
    edit.amplitudeCurve = amplitudeCurve;
    edit.pattern = pattern;
    return edit;
}

bool SoundSnapshot::sameSound(const SoundSnapshot& other) const
{
    return schemaVersion == other.schemaVersion && soundEngineId == other.soundEngineId &&
           provenance == other.provenance && randomSeed == other.randomSeed &&
           residualSamples == other.residualSamples && residualRate == other.residualRate &&
           residualHash == other.residualHash && soundName == other.soundName;
}

} // namespace gravlox
