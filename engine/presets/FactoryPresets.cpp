/*
 * Builds the factory preset list: 128 presets generated from the family tables, followed by the
 * night-circuit presets. Name, category and patch all come from the same index split, with family
 * = index / 8 and variation = index % 8. makeGeneratedPatch starts from the default patch,
 * overwrites macros, modes, tune, glide, tape and level, and then ties the amplitude curve to the
 * resulting length. Indices past the end give empty names and categories.
 */
#include "presets/FactoryPresets.h"

#include "presets/FactoryPresetTables.h"
#include "presets/NightCircuitPresets.h"

#include <cstdint>

namespace ostrel
{
namespace
{

constexpr std::uint64_t kSeedBase = 8421376;
constexpr std::uint64_t kSeedStride = 7919;

constexpr float kModeClassic = 0.0f;
constexpr float kModeModern = 0.5f;
constexpr float kModeHybrid = 1.0f;

void setParameter(PatchState& patch, ParameterId id, float value) noexcept
{
    patch.parameters[parameterIndex(id)] = value;
}

// One variation's value of a macro: its spread offset, scaled, around the family centre.
float spread(std::size_t spreadIndex, float scale, float centre) noexcept
{
    return clampNormalized(kSpread[spreadIndex] * scale + centre);
}

// Each macro reads kSpread at a different rotation of the variation. Variation e = 0 thus sets
// length at offset -1, punch at +1, weight at -0.33, harmonics at 0.1, squeeze at -0.66, tape at
// -0.1 and translation at 0.33.
void applyMacros(PatchState& patch, const FactoryFamily& family, std::size_t variation) noexcept
{
    const std::size_t e = variation;
    setParameter(patch, ParameterId::SynthLength, spread(e, 0.1f, family.length));
    setParameter(patch, ParameterId::SynthPunch, spread(7 - e, 0.08f, family.punch));
    setParameter(patch, ParameterId::SynthWeight, spread((e + 2) % 8, 0.08f, family.weight));
    setParameter(patch, ParameterId::SynthHarmonics, spread((e + 4) % 8, 0.12f, family.harmonics));
    setParameter(patch, ParameterId::DynamicsAmount, spread((e + 1) % 8, 0.1f, family.squeeze));
    setParameter(patch, ParameterId::TapeAmount, spread((e + 3) % 8, 0.09f, family.tape));
    setParameter(patch, ParameterId::TonePhone, spread((e + 5) % 8, 0.11f, family.translation));
}

// The family "Modern" plays the Hybrid engine; "Classic" the Classic one; the rest Modern.
float engineModeFor(const FactoryFamily& family) noexcept
{
    if (family.name == "Classic")
        return kModeClassic;
    if (family.name == "Modern")
        return kModeHybrid;
    return kModeModern;
}

float compressorModeFor(std::size_t variation) noexcept
{
    // Variations 0-2 get 0, 3-5 get 0.5 and 6-7 get 1.
    if (variation <= 2)
        return 0.0f; // Punch
    if (variation <= 5)
        return 0.5f; // Glue
    return 1.0f;     // Smash
}

PatchState makeGeneratedPatch(std::size_t index)
{
    // Preset 27 is family 3 ("Short Punch"), variation 3, named "Short Punch 04".
    const std::size_t variation = index % kVariationsPerFamily;
    const auto& family = kFamilies[index / kVariationsPerFamily];

    PatchState patch = PatchState::makeDefault();
    patch.name = factoryPresetName(index);
    // Preset 27 gets 27 × 7919 + 8421376 = 8,635,189; the nonzero stride gives every generated
    // preset a different seed.
    patch.randomSeed = static_cast<std::uint64_t>(index) * kSeedStride + kSeedBase;

    applyMacros(patch, family, variation);
    // Choice 12, 14, 16 or 18 of 97: MIDI notes 30 to 33.
    setParameter(patch, ParameterId::SynthTune, static_cast<float>(index % 4 + 6) / 48.0f);
    setParameter(patch, ParameterId::SynthMode, engineModeFor(family));
    setParameter(patch, ParameterId::DynamicsMode, compressorModeFor(variation));
    setParameter(patch, ParameterId::SynthGlide,
                 family.name == "Sliding" ? spread(variation, 0.18f, 0.62f) : 0.08f);
    setParameter(patch, ParameterId::SynthSubLock, family.name == "SubLock" ? 1.0f : 0.65f);
    setParameter(patch, ParameterId::TapeWow, 0.0f);
    setParameter(patch, ParameterId::TapeFlutter, 0.0f);
    setParameter(patch, ParameterId::TapeHiss, 0.0f);
    // The level is read at the preset index, so kOutputCalibration must follow family-major order.
    setParameter(patch, ParameterId::OutputLevel, kOutputCalibration[index]);

    // Read back after applyMacros, so the curve follows the clamped length: 0.38 gives a
    // fourth-node time of 0.38 × 2.4 + 0.18 = 1.092.
    const float length = patch.parameters[parameterIndex(ParameterId::SynthLength)];
    patch.amplitudeCurve.points[3].time = length * 2.4f + 0.18f;
    return patch;
}

} // namespace

std::size_t factoryPresetCount() noexcept
{
    return kGeneratedPresetCount + nightCircuitPresetCount();
}

std::string_view factoryPresetCategory(std::size_t index) noexcept
{
    if (index < kGeneratedPresetCount)
        return kFamilies[index / kVariationsPerFamily].name;
    if (index < factoryPresetCount())
        return kNightCircuitCategory;
    return {};
}

std::string factoryPresetName(std::size_t index)
{
    if (index < kGeneratedPresetCount)
    {
        // variation is 0..7, so the suffix runs from "01" to "08".
        const auto variationNumber = static_cast<char>('1' + index % kVariationsPerFamily);
        std::string name(kFamilies[index / kVariationsPerFamily].name);
        name += ' ';
        name += '0';
        name += variationNumber;
        return name;
    }
    if (index < factoryPresetCount())
        return std::string(nightCircuitPresetInfo(index - kGeneratedPresetCount).name);
    return {};
}

FactoryPreset makeFactoryPreset(std::size_t index)
{
    if (index < kGeneratedPresetCount)
        return {factoryPresetCategory(index), makeGeneratedPatch(index)};
    if (index < factoryPresetCount())
        return {kNightCircuitCategory, materializeNightCircuitPreset(index - kGeneratedPresetCount)};
    // Out of range gives an empty category and a value-initialised PatchState, not the default
    // patch that the generated presets start from.
    return {{}, PatchState{}};
}

} // namespace ostrel
