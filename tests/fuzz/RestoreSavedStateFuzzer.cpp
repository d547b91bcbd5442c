// libFuzzer target: any bytes a host may hand back as saved state.
//
// Besides the sanitizers, it checks the reader's promises: a refusal leaves the caller's
// patch untouched and names its reason; an accepted patch is valid, and writing it gives a
// document that restores to a patch that writes the very same document again.

#include "model/Validation.h"
#include "state/PatchReader.h"
#include "state/PatchWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

void require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "restoreSavedState property failed: %s\n", what);
        std::abort();
    }
}

// Equality, with the big sample array compared as bytes (much faster under the sanitizers).
bool unchanged(const ostrel::PatchState& a, const ostrel::PatchState& b)
{
    return a.schemaVersion == b.schemaVersion && a.soundEngineId == b.soundEngineId &&
           a.provenance == b.provenance && a.randomSeed == b.randomSeed && a.parameters == b.parameters &&
           a.pitchCurve == b.pitchCurve && a.amplitudeCurve == b.amplitudeCurve && a.pattern == b.pattern &&
           a.name == b.name && a.residual.sampleCount == b.residual.sampleCount &&
           a.residual.sampleRate == b.residual.sampleRate &&
           a.residual.contentHash == b.residual.contentHash &&
           std::memcmp(a.residual.samples.data(), b.residual.samples.data(), sizeof a.residual.samples) == 0;
}

struct Patches
{
    Patches()
    {
        sentinel.resetToDefault();
        sentinel.name = "fuzz sentinel";
        sentinel.randomSeed = 99;
    }
    ostrel::PatchState sentinel;
    ostrel::PatchState patch;
    ostrel::PatchState again;
    bool patchChanged = true;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using ostrel::StateRestoreStatus;
    static auto* patches = new Patches; // large: kept off the stack and reused
    if (patches->patchChanged)
        patches->patch = patches->sentinel;
    patches->patchChanged = false;

    const std::string_view document(reinterpret_cast<const char*>(data), size);
    const ostrel::StateRestoreResult result = ostrel::restoreSavedState(document, patches->patch);
    if (result.status != StateRestoreStatus::ok)
    {
        require(unchanged(patches->patch, patches->sentinel), "a refusal changed the caller's patch");
        require(!result.message.empty(), "a refusal without a message");
        require(result.requiredEngineId.empty() == (result.status != StateRestoreStatus::missingEngine),
                "requiredEngineId set exactly for missingEngine");
        return 0;
    }

    patches->patchChanged = true;
    require(result.message.empty() && result.requiredEngineId.empty(), "success with a message");
    require(ostrel::validatePatchState(patches->patch), "an accepted patch fails validation");
    const std::string written = ostrel::serializeState(patches->patch);
    const ostrel::StateRestoreResult reread = ostrel::restoreSavedState(written, patches->again);
    require(reread.status == StateRestoreStatus::ok, "a written document does not restore");
    require(ostrel::serializeState(patches->again) == written, "writing is not stable after one round trip");
    return 0;
}
