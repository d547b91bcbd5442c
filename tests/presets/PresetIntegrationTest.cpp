#include "presets/FactoryPresets.h"
#include "state/PatchReader.h"
#include "state/PatchWriter.h"
#include "synth/OfflineRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ostrel;

namespace
{

// A hit peaks within its first 50 ms; the sanitizer build renders less of the tail to stay quick.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kRenderSeconds = 0.08;
#else
constexpr double kRenderSeconds = 0.25;
#endif

// -40 dBFS: far below any preset's hit, far above what a broken voice or a muted chain leaves.
constexpr float kAudiblePeak = 0.01f;

std::size_t firstNonFinite(const std::vector<float>& samples)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (!std::isfinite(samples[i]))
            return i;
    return samples.size();
}

float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float x : samples)
        peak = std::fmax(peak, std::fabs(x));
    return peak;
}

} // namespace

// Presets carry no residual and verified provenance, so the writer's recomputed hash (all zero
// for an empty asset) and the provenance text read back to exactly what the preset holds.
TEST(PresetIntegration, EveryPresetSurvivesTheSavedStateUnchanged)
{
    auto restored = std::make_unique<PatchState>(PatchState::makeDefault());
    for (std::size_t i = 0; i < factoryPresetCount(); ++i)
    {
        SCOPED_TRACE(factoryPresetName(i));
        const auto preset = std::make_unique<FactoryPreset>(makeFactoryPreset(i));
        const std::string document = serializeState(preset->patch);

        const auto result = restoreSavedState(document, *restored);
        ASSERT_EQ(result.status, StateRestoreStatus::ok) << result.message;
        EXPECT_TRUE(*restored == preset->patch);
        // Byte equality of the documents also tells -0 from 0, which == does not.
        EXPECT_EQ(serializeState(*restored), document);
    }
}

TEST(PresetIntegration, EveryPresetRendersAFiniteAudibleHit)
{
    auto request = std::make_unique<OfflineRenderRequest>();
    request->sampleRate = 48000.0;
    request->durationSeconds = kRenderSeconds;
    request->quality = Quality::Preview;
    RenderedStems stems;
    for (std::size_t i = 0; i < factoryPresetCount(); ++i)
    {
        SCOPED_TRACE(factoryPresetName(i));
        request->patch = makeFactoryPreset(i).patch;
        std::string error;
        ASSERT_TRUE(renderOffline(*request, stems, &error)) << error;

        const std::pair<const char*, const std::vector<float>*> outputs[] = {
            {"main", &stems.main},
            {"clean sub", &stems.cleanSub},
            {"character", &stems.character},
            {"transient", &stems.transient},
        };
        for (const auto& [stem, samples] : outputs)
        {
            ASSERT_FALSE(samples->empty()) << stem;
            EXPECT_EQ(firstNonFinite(*samples), samples->size()) << stem << " has a non-finite sample";
        }
        EXPECT_GT(peakOf(stems.main), kAudiblePeak);
    }
}
