/*
 * Builds the default patch and copies the fields that PatchState shares with RealtimePatchState in
 * either direction. It also turns the normalised sequencer parameters into a pattern's length,
 * rate index and swing. patternAsPlayed combines those three conversions to override the values
 * stored in a pattern.
 */
#include "model/PatchState.h"

#include "model/PatternFields.h"
#include "model/SoundContract.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrel
{
namespace
{

// Each curve is reset to {} before its four points are written, so every point beyond count stays
// zero, as FixedCurve expects. In both curves the first point sets phaseLock. Only the last pitch
// point sets keytrack.
void setDefaultCurves(PatchState& patch)
{
    patch.pitchCurve = {};
    patch.pitchCurve.points[0] = {0.0f, 24.0f, -0.25f, false, true};
    patch.pitchCurve.points[1] = {0.012f, 7.0f, -0.1f, false, false};
    patch.pitchCurve.points[2] = {0.055f, 0.7f, 0.15f, false, false};
    patch.pitchCurve.points[3] = {0.16f, 0.0f, 0.0f, true, false};
    patch.pitchCurve.count = 4;

    patch.amplitudeCurve = {};
    patch.amplitudeCurve.points[0] = {0.0f, 0.0f, 0.0f, false, true};
    patch.amplitudeCurve.points[1] = {0.0015f, 1.0f, -0.35f, false, false};
    patch.amplitudeCurve.points[2] = {0.08f, 0.72f, 0.2f, false, false};
    patch.amplitudeCurve.points[3] = {1.2f, 0.0f, 0.15f, false, false};
    patch.amplitudeCurve.count = 4;
}

// Steps 1, 5, 9, 12 and 15 (indices 0, 4, 8, 11 and 14) are switched on, and index 8, which is
// step 9, is accented. Every other field keeps its PatternState default, such as length 16 and
// rate index 2.
void setDefaultPattern(PatternState& pattern)
{
    pattern = PatternState{};
    for (const int stepNumber : {1, 5, 9, 12, 15})
        pattern.steps[static_cast<std::size_t>(stepNumber - 1)].active = 1;
    pattern.steps[8].accent = true;
}

// The six fields both patch types share, in either direction.
template <typename From, typename To> void copyRealtimeFields(const From& from, To& to) noexcept
{
    // This works in both directions only because both types use the same member names. A field
    // added to both types but not listed here is not carried across.
    to.randomSeed = from.randomSeed;
    to.parameters = from.parameters;
    to.pitchCurve = from.pitchCurve;
    to.amplitudeCurve = from.amplitudeCurve;
    to.pattern = from.pattern;
    to.residual = from.residual;
}

} // namespace

PatchState PatchState::makeDefault()
{
    // Defaults are applied through resetToDefault, so this function and a reset always produce the
    // same patch.
    PatchState patch;
    patch.resetToDefault();
    return patch;
}

void PatchState::resetToDefault()
{
    // The residual is fully cleared, and its zero contentHash matches the rule that the hash is
    // zero when there is no residual.
    schemaVersion = kPatchSchemaVersion;
    soundEngineId = std::string(baselineSoundContract().id);
    provenance = kProvenanceVerified;
    randomSeed = kDefaultRandomSeed;
    residual.samples.fill(0.0f);
    residual.sampleCount = 0;
    residual.sampleRate = 0;
    residual.contentHash.fill(0);
    name = kInitPatchName;
    // Parameter i takes the default of descriptor i, so kDescriptors must be in parameter index
    // order.
    for (std::size_t i = 0; i < kParameterCount; ++i)
        parameters[i] = kDescriptors[i].defaultValue;
    setDefaultCurves(*this);
    setDefaultPattern(pattern);
}

void copyRealtimePatchState(const PatchState& from, RealtimePatchState& to) noexcept
{
    copyRealtimeFields(from, to);
}

void applyRealtimePatchState(PatchState& to, const RealtimePatchState& from) noexcept
{
    copyRealtimeFields(from, to);
}

double stepDurationInQuarters(std::uint8_t rateIndex) noexcept
{
    // Out-of-range indices are clamped to the last rate: index 9 plays as index 5, which is 1/6 of
    // a quarter (1/16T).
    return kStepDurations[std::min<std::size_t>(rateIndex, kStepDurations.size() - 1)];
}

std::uint8_t patternLengthFromParameter(float normalized) noexcept
{
    // One is added because choice index 0 stands for a one-step pattern.
    return static_cast<std::uint8_t>(choiceIndex(descriptor(ParameterId::SequencerLength), normalized) + 1);
}

std::uint8_t patternRateIndexFromParameter(float normalized) noexcept
{
    return static_cast<std::uint8_t>(choiceIndex(descriptor(ParameterId::SequencerRate), normalized));
}

float patternSwingFromParameter(float normalized) noexcept
{
    // The value is clamped first, so swing never exceeds 0.49, which equals kMaxStepShift. For
    // example, 0.5 gives 0.245.
    return clampNormalized(normalized) * 0.49f;
}

PatternState patternAsPlayed(const PatternState& pattern,
                             const std::array<float, kParameterCount>& parameters) noexcept
{
    const auto value = [&parameters](ParameterId id) { return parameters[parameterIndex(id)]; };
    // The copy keeps steps, rootNote and enabled as stored; only length, rate and swing come from
    // the parameters.
    PatternState played = pattern;
    played.length = patternLengthFromParameter(value(ParameterId::SequencerLength));
    played.rateIndex = patternRateIndexFromParameter(value(ParameterId::SequencerRate));
    played.swing = patternSwingFromParameter(value(ParameterId::SequencerSwing));
    return played;
}

} // namespace ostrel
