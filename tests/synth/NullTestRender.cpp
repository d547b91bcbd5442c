// Compiled twice: as is, and inside the exact-maths copy of the engine, where `ostrel` names
// another namespace and NULL_TEST_RENDER names renderWithExactMath.
#include "NullTestRender.h"

#include "presets/FactoryPresets.h"
#include "synth/OfflineRender.h"

#include <memory>

#ifndef NULL_TEST_RENDER
// Unless the exact-maths build has already named the function, this build defines
// renderWithFastMath and also the patch names, so patchCount and patchName exist only once.
#define NULL_TEST_RENDER renderWithFastMath
#define NULL_TEST_NAMES
#endif

namespace null_test
{

#ifdef NULL_TEST_NAMES
std::size_t patchCount()
{
    // One more than the presets: the last index is the default patch.
    return ostrel::factoryPresetCount() + 1;
}

std::string patchName(std::size_t patch)
{
    return patch < ostrel::factoryPresetCount() ? ostrel::factoryPresetName(patch) : "default patch";
}
#endif

Stems NULL_TEST_RENDER(std::size_t patch, int quality, double seconds)
{
    auto request = std::make_unique<ostrel::OfflineRenderRequest>();
    // An index past the presets leaves the request's own patch, the default one.
    if (patch < ostrel::factoryPresetCount())
        request->patch = ostrel::makeFactoryPreset(patch).patch;
    request->quality = static_cast<ostrel::Quality>(quality);
    request->durationSeconds = seconds;
    ostrel::RenderedStems stems;
    Stems out;
    // A failed render returns empty stems, which the null test stops on.
    if (!ostrel::renderOffline(*request, stems, nullptr))
        return out;
    out.main = std::move(stems.main);
    out.cleanSub = std::move(stems.cleanSub);
    out.character = std::move(stems.character);
    out.transient = std::move(stems.transient);
    return out;
}

} // namespace null_test
