/*
 * Checks the twelve collection presets: their info rows, the recipe table's own consistency, one
 * fully built patch and its pattern, parameters taken from recipes, agreement between the
 * sequencer parameters and the pattern, step lengths, and that each pattern follows its recipe
 * string and pitch offsets. Indices past the last give empty info and an empty patch that
 * validation refuses. materialize builds each patch on the heap. activeSteps lists active step
 * indices across the full step capacity.
 */
#include "presets/NightCircuitPresets.h"

#include "model/Validation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace ostrel;

namespace
{

// Patches are large: keep them off the test's stack.
std::unique_ptr<PatchState> materialize(std::size_t index)
{
    return std::make_unique<PatchState>(materializeNightCircuitPreset(index));
}

float parameter(const PatchState& patch, ParameterId id)
{
    return patch.parameters[parameterIndex(id)];
}

std::vector<std::size_t> activeSteps(const PatternState& pattern)
{
    std::vector<std::size_t> active;
    // Scans the whole capacity, not just the pattern length, so an active step past the length
    // would still show.
    for (std::size_t i = 0; i < kPatternStepCapacity; ++i)
        if (pattern.steps[i].active == 1)
            active.push_back(i);
    return active;
}

} // namespace

TEST(NightCircuitPresets, InfoRows)
{
    struct Case
    {
        std::size_t index;
        const char* id;
        const char* name;
        const char* character;
        std::uint32_t tempo;
        std::uint32_t microsecondsPerBeat;
    };
    // microsecondsPerBeat is 60000000 / tempo rounded: 108 bpm gives 555555.6, so 555556, and 110
    // bpm gives 545454.5, so 545455.
    const Case cases[] = {
        {0, "01-soft-current", "Soft Current", "rounded", 108, 555556},
        {6, "07-copper-tail", "Copper Tail", "harmonic", 110, 545455},
        {7, "08-stone-kick", "Stone Kick", "weight", 132, 454545},
        {11, "12-last-light", "Last Light", "open", 88, 681818},
        {12, "", "", "", 0, 0},
        {1000, "", "", "", 0, 0},
    };
    // Twelve, matching the factory collection's indices 128 to 139, where Stone Kick sits at 128 +
    // 7.
    EXPECT_EQ(nightCircuitPresetCount(), 12u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        const auto info = nightCircuitPresetInfo(c.index);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.character, c.character);
        EXPECT_EQ(info.tempo, c.tempo);
        EXPECT_EQ(info.microsecondsPerBeat, c.microsecondsPerBeat);
    }
}

TEST(NightCircuitPresets, RecipeRowsAreConsistent)
{
    for (std::size_t i = 0; i < kRecipes.size(); ++i)
    {
        const auto& r = kRecipes[i];
        SCOPED_TRACE(r.name);
        // std::lround rounds halves away from zero before the cast to uint32.
        EXPECT_EQ(r.microsecondsPerBeat, static_cast<std::uint32_t>(std::lround(60000000.0 / r.tempo)));
        // "NN-" numbered from 01, then the name in lower case with hyphens.
        std::string expectedId = std::to_string(i + 1);
        // Index 6, "Copper Tail", gives "7", padded to "07", then "07-copper-tail". From index 9
        // the number already has two digits, as in "12-last-light".
        if (expectedId.size() < 2)
            expectedId.insert(expectedId.begin(), '0');
        expectedId += '-';
        for (const char c : r.name)
            expectedId += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(r.id, expectedId);
    }
}

TEST(NightCircuitPresets, SoftCurrent)
{
    const auto patch = materialize(0);
    EXPECT_EQ(patch->name, "Soft Current");
    // The base seed: Stone Kick, index 7, adds 7 * 9973.
    EXPECT_EQ(patch->randomSeed, 1313013761u);
    EXPECT_EQ(patch->amplitudeCurve.points[3].time, 1.734f);

    const auto& pattern = patch->pattern;
    EXPECT_EQ(pattern.length, 32);
    EXPECT_EQ(pattern.rateIndex, 2);
    EXPECT_EQ(pattern.rootNote, 36);
    EXPECT_EQ(pattern.swing, 0.0f);
    EXPECT_FALSE(pattern.enabled);
    EXPECT_EQ(activeSteps(pattern), (std::vector<std::size_t>{0, 6, 10, 16, 20, 26, 29}));

    // Offsets 0, 0, 7, 0, 3, 0, 7, 10 advance after each active step; rests take the next one.
    const int pitches[32] = {0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0,  0,
                             0, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 7, 7, 7, 10, 10};
    for (std::size_t i = 0; i < 32; ++i)
    {
        const auto& step = pattern.steps[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(step.pitch, pitches[i]);
        // Steps on every fourth position get the higher velocity, active or not.
        EXPECT_EQ(step.velocity, i % 4 == 0 ? 0.8110236f : 0.6692913f);
        EXPECT_EQ(step.length, 0.85f);
        EXPECT_EQ(step.chance, 1.0f);
        EXPECT_EQ(step.timing, 0.0f);
        EXPECT_EQ(step.decayLock, -1.0f);
        EXPECT_EQ(step.driveLock, -1.0f);
        EXPECT_EQ(step.repeats, 1);
        EXPECT_FALSE(step.accent);
        EXPECT_FALSE(step.slide);
    }
}

TEST(NightCircuitPresets, ParametersFromTheRecipe)
{
    struct Case
    {
        std::size_t index;
        ParameterId id;
        float expected;
    };
    // Index 0 is Soft Current, 9 is the tenth recipe and 11 is Last Light.
    const Case cases[] = {
        {0, ParameterId::SynthTune, 0.25f},
        {0, ParameterId::SynthLength, 0.74f},
        {0, ParameterId::SynthPunch, 0.28f},
        {0, ParameterId::SynthWeight, 0.9f},
        {0, ParameterId::SynthHarmonics, 0.12f},
        {0, ParameterId::TapeAmount, 0.1f},
        {0, ParameterId::ToneDrive, 0.08f},
        {0, ParameterId::TransientLevel, 0.12f},
        {0, ParameterId::DynamicsAmount, 0.24f},
        {0, ParameterId::OutputLevel, 0.4f},
        {0, ParameterId::SequencerEnabled, 0.0f},
        {0, ParameterId::SequencerRate, 0.4f},
        {0, ParameterId::SequencerLength, 0.4920635f},
        {9, ParameterId::SynthHarmonics, 0.91f},
        {9, ParameterId::ToneDrive, 0.76f},
        {9, ParameterId::TransientLevel, 0.46f},
        {11, ParameterId::TapeAmount, 0.33f},
        // Untouched parameters keep their defaults.
        {0, ParameterId::SynthMode, 0.5f},
        {0, ParameterId::SynthGlide, 0.08f},
        {0, ParameterId::DynamicsMode, 0.0f},
        {0, ParameterId::TonePhone, 0.28f},
    };
    for (const auto& c : cases)
    {
        const auto patch = materialize(c.index);
        EXPECT_EQ(parameter(*patch, c.id), c.expected)
            << c.index << " " << kDescriptors[parameterIndex(c.id)].key;
    }
}

TEST(NightCircuitPresets, SequencerParametersAgreeWithThePattern)
{
    for (std::size_t i = 0; i < nightCircuitPresetCount(); ++i)
    {
        const auto patch = materialize(i);
        // The stored pattern and the host-visible parameters must describe the same length and
        // rate, or a parameter change would disagree with the pattern.
        EXPECT_EQ(patternLengthFromParameter(parameter(*patch, ParameterId::SequencerLength)),
                  patch->pattern.length);
        EXPECT_EQ(patternRateIndexFromParameter(parameter(*patch, ParameterId::SequencerRate)),
                  patch->pattern.rateIndex);
    }
}

TEST(NightCircuitPresets, StepLengthFollowsTheRecipeLength)
{
    struct Case
    {
        std::size_t index;
        float stepLength;
    };
    // In these rows, recipe lengths of 0.67 and up give 0.85 per step, and 0.48 or below give
    // 0.5791667.
    const Case cases[] = {
        {0, 0.85f},      // 0.74
        {6, 0.85f},      // 0.67
        {2, 0.5791667f}, // 0.48
        {7, 0.5791667f}, // Stone Kick, 0.23
        {11, 0.85f},     // 0.8
    };
    for (const auto& c : cases)
    {
        const auto patch = materialize(c.index);
        // Only the first kNightCircuitPatternLength steps; the rest are checked elsewhere to stay
        // at defaults.
        for (std::size_t s = 0; s < kNightCircuitPatternLength; ++s)
            EXPECT_EQ(patch->pattern.steps[s].length, c.stepLength) << c.index << " step " << s;
    }
}

TEST(NightCircuitPresets, StoneKickStaysOnTheRoot)
{
    const auto patch = materialize(7);
    EXPECT_EQ(patch->name, "Stone Kick");
    // 7 * 9973 = 69811, so the seed is 1313083572.
    EXPECT_EQ(patch->randomSeed, 7u * 9973u + 1313013761u);
    EXPECT_EQ(activeSteps(patch->pattern), (std::vector<std::size_t>{0, 4, 8, 12, 16, 20, 24, 28, 30}));
    for (std::size_t s = 0; s < kNightCircuitPatternLength; ++s)
        EXPECT_EQ(patch->pattern.steps[s].pitch, 0) << s;
}

TEST(NightCircuitPresets, PatternsFollowTheirRecipes)
{
    // The value-initialised step is what every step past the recipe's length must equal.
    const PatternStep defaultStep{};
    for (std::size_t i = 0; i < nightCircuitPresetCount(); ++i)
    {
        const auto& recipe = kRecipes[i];
        SCOPED_TRACE(recipe.name);
        const auto patch = materialize(i);
        std::size_t activeSoFar = 0;
        for (std::size_t s = 0; s < kNightCircuitPatternLength; ++s)
        {
            const auto& step = patch->pattern.steps[s];
            EXPECT_EQ(step.active, recipe.pattern[s] == 'x' ? 1 : 0) << s;
            // The offset index counts the active steps before s, modulo 8. A rest takes the offset
            // the next hit will play, and the eight offsets repeat after eight hits.
            EXPECT_EQ(step.pitch, recipe.pitchOffsets[activeSoFar % 8]) << s;
            // active is 0 or 1, as the check above requires, so this counts hits.
            activeSoFar += step.active;
        }
        for (std::size_t s = kNightCircuitPatternLength; s < kPatternStepCapacity; ++s)
            EXPECT_TRUE(patch->pattern.steps[s] == defaultStep) << s;
    }
}

TEST(NightCircuitPresets, EveryPresetIsValidAndIndicesPastTheLastAreRejected)
{
    for (std::size_t i = 0; i < nightCircuitPresetCount(); ++i)
        EXPECT_TRUE(validatePatchState(*materialize(i))) << kRecipes[i].name;

    // 12 is the first index past the end.
    for (const std::size_t index : {std::size_t{12}, std::size_t{13}, std::size_t{4096}})
    {
        const auto patch = materialize(index);
        EXPECT_TRUE(patch->name.empty());
        EXPECT_EQ(patch->amplitudeCurve.count, 0);
        EXPECT_FALSE(validatePatchState(*patch)) << index;
    }
}
