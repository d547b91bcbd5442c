/*
 * Checks the factory preset collection: its count, category and name at each family's edges, that
 * every preset carries its own name and category, chosen generated parameter values including
 * clamped ones, seeds and amplitude tail times, that generated presets differ from the default
 * patch only in known fields, validity and repeatability, and the empty patch given past the last
 * index. The helpers build each preset on the heap and read one parameter by id.
 */
#include "presets/FactoryPresets.h"

#include "model/Validation.h"
#include "presets/NightCircuitRecipes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ostrel;

namespace
{

// Patches are large: keep them off the test's stack.
std::unique_ptr<FactoryPreset> preset(std::size_t index)
{
    return std::make_unique<FactoryPreset>(makeFactoryPreset(index));
}

float parameter(const PatchState& patch, ParameterId id)
{
    return patch.parameters[parameterIndex(id)];
}

} // namespace

TEST(FactoryPresets, CountsGeneratedFamiliesAndTheCollection)
{
    // 128 generated presets (sixteen families of eight) plus the twelve collection entries at 128
    // to 139.
    EXPECT_EQ(factoryPresetCount(), 140u);
}

TEST(FactoryPresets, NamesAndCategoriesAtTheBoundaries)
{
    struct Case
    {
        std::size_t index;
        const char* category;
        const char* name;
    };
    // Below 128, index i is variation i % 8 + 1 of family i / 8, so 39 gives the fifth family's
    // eighth, "Sliding 08". From 128 the collection follows in order. Every index from 140 up,
    // including the largest size_t, gives empty strings.
    const Case cases[] = {
        {0, "Clean", "Clean 01"},
        {7, "Clean", "Clean 08"},
        {8, "Deep", "Deep 01"},
        {39, "Sliding", "Sliding 08"},
        {63, "Phone Ready", "Phone Ready 08"},
        {96, "Classic", "Classic 01"},
        {104, "Modern", "Modern 01"},
        {127, "Knock", "Knock 08"},
        {128, "Zarur Edazuzo", "Soft Current"},
        {135, "Zarur Edazuzo", "Stone Kick"},
        {139, "Zarur Edazuzo", "Last Light"},
        {140, "", ""},
        {500, "", ""},
        {static_cast<std::size_t>(-1), "", ""},
    };
    for (const auto& c : cases)
    {
        // Adds the index to any failure reported in this iteration.
        SCOPED_TRACE(c.index);
        EXPECT_EQ(factoryPresetCategory(c.index), c.category);
        EXPECT_EQ(factoryPresetName(c.index), c.name);
    }
}

TEST(FactoryPresets, PresetCarriesItsNameAndCategory)
{
    for (std::size_t i = 0; i < factoryPresetCount(); ++i)
    {
        const auto p = preset(i);
        EXPECT_EQ(p->category, factoryPresetCategory(i)) << i;
        EXPECT_EQ(p->patch.name, factoryPresetName(i)) << i;
    }
}

// The expected values are the single-precision results of spread * scale +
// centre. Where that is not the float nearest the decimal result, the decimal
// is given in a comment: the float inputs are not the decimals.
TEST(FactoryPresets, GeneratedPresetValues)
{
    struct Case
    {
        std::size_t index;
        ParameterId id;
        float expected;
    };
    // Tune steps by 1/48 between the first variations: index 0 gives 0.125 (6/48), index 1 7/48,
    // index 2 8/48.
    const Case cases[] = {
        {0, ParameterId::SynthLength, 0.38f},
        {0, ParameterId::SynthPunch, 0.5f},
        {0, ParameterId::SynthWeight, 0.6536f},
        {0, ParameterId::SynthHarmonics, 0.132f},
        {0, ParameterId::DynamicsAmount, 0.0939999893f}, // 0.094
        {0, ParameterId::TapeAmount, 0.031f},
        {0, ParameterId::TonePhone, 0.1563f},
        {0, ParameterId::SynthTune, 0.125f},
        {0, ParameterId::SynthMode, 0.5f},
        {0, ParameterId::DynamicsMode, 0.0f},
        {0, ParameterId::SynthGlide, 0.08f},
        {0, ParameterId::SynthSubLock, 0.65f},
        {0, ParameterId::OutputLevel, 0.637054f},

        {39, ParameterId::SynthLength, 0.8f},
        {39, ParameterId::SynthPunch, 0.38f},
        {39, ParameterId::SynthWeight, 0.7272f},
        {39, ParameterId::SynthHarmonics, 0.288000017f}, // 0.288
        {39, ParameterId::DynamicsAmount, 0.22f},
        {39, ParameterId::TapeAmount, 0.1103f},
        {39, ParameterId::TonePhone, 0.271f},
        {39, ParameterId::SynthGlide, 0.8f},
        {39, ParameterId::DynamicsMode, 1.0f},
        {39, ParameterId::SynthTune, 0.1875f},
        {39, ParameterId::OutputLevel, 0.524579f},

        // Variation number and family decide the discrete settings.
        {1, ParameterId::SynthTune, 7.0f / 48.0f},
        {2, ParameterId::SynthTune, 8.0f / 48.0f},
        {3, ParameterId::DynamicsMode, 0.5f},
        {5, ParameterId::DynamicsMode, 0.5f},
        {6, ParameterId::DynamicsMode, 1.0f},
        {96, ParameterId::SynthMode, 0.0f},  // "Classic" plays Classic
        {104, ParameterId::SynthMode, 1.0f}, // "Modern" plays Hybrid
        {112, ParameterId::SynthMode, 0.5f},
        {112, ParameterId::SynthSubLock, 1.0f},
        {32, ParameterId::SynthGlide, 0.44f}, // Sliding 01: -1 * 0.18 + 0.62
        {40, ParameterId::SynthGlide, 0.08f},

        // Spreads past either end are clamped.
        {5, ParameterId::TapeAmount, 0.0f},    // Clean 06: 0.04 - 0.09
        {58, ParameterId::TonePhone, 1.0f},    // Phone Ready 03: 0.94 + 0.11
        {117, ParameterId::SynthWeight, 1.0f}, // SubLock 06: 0.96 + 0.08
        {23, ParameterId::SynthLength, 1.0f},  // Long Tail 08: 0.9 + 0.1 meets the end exactly
    };
    for (const auto& c : cases)
    {
        const auto p = preset(c.index);
        // Exact float equality on purpose; the message names the preset and the parameter's key.
        EXPECT_EQ(parameter(p->patch, c.id), c.expected)
            << factoryPresetName(c.index) << " " << kDescriptors[parameterIndex(c.id)].key;
    }
}

TEST(FactoryPresets, SeedsAndAmplitudeTail)
{
    struct Case
    {
        std::size_t index;
        std::uint64_t seed;
        float tailTime;
    };
    // Seed is 8421376 + index * 7919, so index 23 gives 8421376 + 182137 = 8603513. The tail time
    // is that of amplitude point 3.
    const Case cases[] = {
        {0, 8421376, 1.092f},
        {39, 8421376 + 39 * 7919, 2.10000014f},   // 2.1
        {23, 8421376 + 23 * 7919, 2.58000016f},   // 2.58
        {127, 8421376 + 127 * 7919, 1.38000011f}, // 1.38
    };
    for (const auto& c : cases)
    {
        const auto p = preset(c.index);
        EXPECT_EQ(p->patch.randomSeed, c.seed) << c.index;
        EXPECT_EQ(p->patch.amplitudeCurve.points[3].time, c.tailTime) << c.index;
    }
}

// Only the listed parameters and the amplitude tail move; the curves' other
// points, the pattern, the residual and the identity stay those of the default patch.
TEST(FactoryPresets, GeneratedPresetsKeepTheRestOfTheDefaultPatch)
{
    const auto defaults = std::make_unique<PatchState>(PatchState::makeDefault());
    // The tape wow, flutter and hiss entries are checked as zero first, then reset with the rest.
    const ParameterId changed[] = {
        ParameterId::SynthLength,    ParameterId::SynthPunch,     ParameterId::SynthWeight,
        ParameterId::SynthHarmonics, ParameterId::DynamicsAmount, ParameterId::TapeAmount,
        ParameterId::TonePhone,      ParameterId::SynthTune,      ParameterId::SynthMode,
        ParameterId::DynamicsMode,   ParameterId::SynthGlide,     ParameterId::SynthSubLock,
        ParameterId::TapeWow,        ParameterId::TapeFlutter,    ParameterId::TapeHiss,
        ParameterId::OutputLevel,
    };
    // Only the 128 generated presets; the collection entries come from other recipes.
    for (std::size_t i = 0; i < 128; ++i)
    {
        SCOPED_TRACE(factoryPresetName(i));
        auto p = preset(i);
        auto& patch = p->patch;
        EXPECT_EQ(parameter(patch, ParameterId::TapeWow), 0.0f);
        EXPECT_EQ(parameter(patch, ParameterId::TapeFlutter), 0.0f);
        EXPECT_EQ(parameter(patch, ParameterId::TapeHiss), 0.0f);

        // Copying the default's values back over every changed field lets the whole-patch
        // comparison cover everything else at once: pitch curve, other amplitude points, pattern
        // and residual.
        for (const auto id : changed)
            patch.parameters[parameterIndex(id)] = defaults->parameters[parameterIndex(id)];
        patch.amplitudeCurve.points[3].time = defaults->amplitudeCurve.points[3].time;
        patch.name = defaults->name;
        patch.randomSeed = defaults->randomSeed;
        EXPECT_TRUE(patch == *defaults);
    }
}

TEST(FactoryPresets, EveryPresetIsValidAndTheSameOnEveryCall)
{
    for (std::size_t i = 0; i < factoryPresetCount(); ++i)
    {
        // Two separate calls must agree, so generation may depend on nothing but the index.
        const auto first = preset(i);
        const auto second = preset(i);
        EXPECT_TRUE(validatePatchState(first->patch)) << factoryPresetName(i);
        EXPECT_TRUE(first->patch == second->patch) << factoryPresetName(i);
    }
}

TEST(FactoryPresets, IndexPastTheLastGivesARejectedPatch)
{
    // 140 is the first index past the end.
    for (const std::size_t index : {std::size_t{140}, std::size_t{141}, std::size_t{100000}})
    {
        const auto p = preset(index);
        EXPECT_TRUE(p->category.empty()) << index;
        EXPECT_TRUE(p->patch.name.empty()) << index;
        EXPECT_EQ(p->patch.pitchCurve.count, 0) << index;
        EXPECT_EQ(p->patch.amplitudeCurve.count, 0) << index;
        // Every parameter zero and both curves empty, so validation refuses the patch.
        for (const float value : p->patch.parameters)
            EXPECT_EQ(value, 0.0f);
        EXPECT_FALSE(validatePatchState(p->patch)) << index;
    }
}
