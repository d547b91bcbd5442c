/*
 * Turns each recipe of the hand-designed collection into a full patch.
 * materializeNightCircuitPreset starts from the default patch, names it, derives its random seed
 * from the index, writes the 32-step pattern and then the synth, effect and sequencer parameters,
 * and finally stretches the amplitude curve by the recipe's length. The two other entry points
 * read the recipe table directly. Any index at or past the table's end gives an empty result
 * instead of reading out of range.
 */
#include "presets/NightCircuitPresets.h"

namespace ostrel
{
namespace
{

constexpr std::uint64_t kSeedBase = 1313013761;
constexpr std::uint64_t kSeedStride = 9973;

// Steps on the quarter beats (0, 4, 8, ...) get the louder velocity.
constexpr float kOnBeatVelocity = 103.0f / 127.0f;
constexpr float kOffBeatVelocity = 85.0f / 127.0f;
constexpr float kLongStepLength = 0.85f;
constexpr float kShortStepLength = 0.5791667f;
// Soft Current (0.74) and Copper Tail (0.67) get 0.85-long steps, while Grain Floor (0.48) gets
// 0.5791667.
constexpr float kLongRecipeThreshold = 0.65f; // recipes above this length hold their steps longer

void setParameter(PatchState& patch, ParameterId id, float value) noexcept
{
    patch.parameters[parameterIndex(id)] = value;
}

void applyRecipeParameters(PatchState& patch, const NightCircuitRecipe& recipe) noexcept
{
    setParameter(patch, ParameterId::SynthTune, 0.25f); // MIDI note 36
    setParameter(patch, ParameterId::SynthLength, recipe.length);
    setParameter(patch, ParameterId::SynthPunch, recipe.punch);
    setParameter(patch, ParameterId::SynthWeight, recipe.weight);
    setParameter(patch, ParameterId::SynthHarmonics, recipe.harmonics);
    setParameter(patch, ParameterId::TapeAmount, recipe.tape);
    setParameter(patch, ParameterId::ToneDrive, recipe.drive);
    setParameter(patch, ParameterId::TransientLevel, recipe.transient);
    setParameter(patch, ParameterId::DynamicsAmount, 0.24f);
    setParameter(patch, ParameterId::OutputLevel, 0.4f);
    setParameter(patch, ParameterId::SequencerEnabled, 0.0f);
    setParameter(patch, ParameterId::SequencerRate, 0.4f);         // 1/16
    setParameter(patch, ParameterId::SequencerLength, 0.4920635f); // 31/63: 32 steps
}

void writePattern(PatternState& pattern, const NightCircuitRecipe& recipe) noexcept
{
    // Each step is cleared first, so no field of the default pattern survives.
    for (auto& step : pattern.steps)
        step = PatternStep{};
    pattern.length = static_cast<std::uint8_t>(kNightCircuitPatternLength);
    pattern.rateIndex = 2;
    pattern.rootNote = 36;
    pattern.swing = 0.0f;
    // The pattern is written disabled, matching the SequencerEnabled value of 0 that
    // applyRecipeParameters sets.
    pattern.enabled = false;

    const float stepLength = recipe.length > kLongRecipeThreshold ? kLongStepLength : kShortStepLength;
    // Each step takes offset number activeSoFar modulo 8. In Soft Current, steps 0 and 6 take 0
    // and 0, step 10 takes 7, and rests 7 to 9 already hold 7.
    std::size_t activeSoFar = 0;
    for (std::size_t i = 0; i < kNightCircuitPatternLength; ++i)
    {
        auto& step = pattern.steps[i];
        const bool active = recipe.pattern[i] == 'x';
        step.active = active ? 1 : 0;
        // A rest carries the offset the next active step plays, so switching it on keeps the phrase.
        step.pitch = recipe.pitchOffsets[activeSoFar % recipe.pitchOffsets.size()];
        step.velocity = i % 4 == 0 ? kOnBeatVelocity : kOffBeatVelocity;
        step.length = stepLength;
        if (active)
            ++activeSoFar;
    }
}

} // namespace

std::size_t nightCircuitPresetCount() noexcept
{
    return kRecipes.size();
}

NightCircuitPresetInfo nightCircuitPresetInfo(std::size_t index) noexcept
{
    if (index >= kRecipes.size())
        return {};
    const auto& recipe = kRecipes[index];
    return {recipe.id, recipe.name, recipe.character, recipe.tempo, recipe.microsecondsPerBeat};
}

PatchState materializeNightCircuitPreset(std::size_t index)
{
    if (index >= kRecipes.size())
        return PatchState{};

    const auto& recipe = kRecipes[index];
    PatchState patch = PatchState::makeDefault();
    patch.name = std::string(recipe.name);
    // Index 0 gets kSeedBase itself, and index 2 gets 2 * 9973 + 1313013761 = 1313033707, so each
    // recipe keeps its own fixed seed.
    patch.randomSeed = static_cast<std::uint64_t>(index) * kSeedStride + kSeedBase;
    writePattern(patch.pattern, recipe);
    applyRecipeParameters(patch, recipe);
    // Overwrites the time of the default amplitude curve's fourth point: Soft Current's length of
    // 0.74 gives 0.74 * 2.1 + 0.18 = 1.734.
    patch.amplitudeCurve.points[3].time = recipe.length * 2.1f + 0.18f;
    return patch;
}

} // namespace ostrel
