/*
 * Checks patches, their audio-thread copies and edits against fixed ranges without allocating, and
 * answers false at the first rule broken. validatePatchState adds schema, engine, provenance and
 * name checks to validRealtimeFields. That function adds residual audio and parameters to
 * validEditedFields, which checks the two curves and the pattern. validateRealtimePatchState and
 * validatePatchEdit enter lower in that chain.
 */
#include "model/Validation.h"

#include "model/PatternFields.h"
#include "model/SoundContract.h"

#include <cmath>
#include <cstdlib>

namespace ostrel
{
namespace
{

bool isFinite(float x) noexcept
{
    return std::isfinite(x);
}

// Both bounds count as inside; NaN and infinities fail before any comparison.
bool inRange(float x, float lo, float hi) noexcept
{
    return isFinite(x) && x >= lo && x <= hi;
}

bool inRange(float x, const FieldRange& range) noexcept
{
    return isFinite(x) && range.contains(x);
}

// A curve passes with 2 to kCapacity points whose times start at 0 or later and never decrease,
// whose values lie in `values` and whose tensions lie in kCurveTensionRange.
bool validCurve(const Curve& curve, const FieldRange& values) noexcept
{
    // The count is checked first, so the loop below reads only filled points.
    if (curve.count < 2 || curve.count > Curve::kCapacity)
        return false;
    float previousTime = 0.0f;
    for (std::size_t i = 0; i < curve.count; ++i)
    {
        const auto& point = curve.points[i];
        if (!isFinite(point.time) || !isFinite(point.value) || !isFinite(point.tension))
            return false;
        // Equal neighbours are allowed: times 0, 0.5, 0.5, 1 pass, while 0, 0.5, 0.4 fails at the
        // third point.
        if (point.time < 0.0f || (i > 0 && point.time < previousTime))
            return false;
        if (!values.contains(point.value) || !kCurveTensionRange.contains(point.tension))
            return false;
        previousTime = point.time;
    }
    return true;
}

// Each StepField index is used both to read the step through stepFieldValue and to pick its entry
// in kStepFieldRanges, so the enum and the range table must stay in the same order.
bool validStep(const PatternStep& step) noexcept
{
    for (std::size_t f = 0; f < kStepFieldCount; ++f)
        if (!inRange(stepFieldValue(step, static_cast<StepField>(f)), kStepFieldRanges[f]))
            return false;
    return true;
}

bool validEditedFields(const Curve& pitchCurve, const Curve& amplitudeCurve,
                       const PatternState& pattern) noexcept
{
    if (!validCurve(pitchCurve, kPitchCurveValueRange))
        return false;
    if (!validCurve(amplitudeCurve, kAmplitudeCurveValueRange))
        return false;
    // Length must be 1..kPatternStepCapacity, and the rate index must name an entry of
    // kStepDurations.
    if (pattern.length < 1 || pattern.length > kPatternStepCapacity ||
        pattern.rateIndex >= kStepDurations.size() || pattern.rootNote > 127)
        return false;
    if (!inRange(pattern.swing, 0.0f, 1.0f))
        return false;
    // Every step of the array is checked, including steps past `length` that do not play.
    for (const auto& step : pattern.steps)
        if (!validStep(step))
            return false;
    return true;
}

// What a whole patch and the audio thread's copy of one have in common: both curves (2 to 16
// nodes, times from 0 not going back, values in the curve's range, tensions in -1..1), the
// pattern (length 1..64, a known rate, a MIDI root note, swing 0..1, every step's fields in
// range), a residual of at most its capacity at 8..768 kHz with samples in -1..1, and every
// parameter in 0..1. Counts are checked before any array is read.
bool validRealtimeFields(const Curve& pitchCurve, const Curve& amplitudeCurve, const PatternState& pattern,
                         const ResidualAudio& residual,
                         const std::array<float, kParameterCount>& parameters) noexcept
{
    if (!validEditedFields(pitchCurve, amplitudeCurve, pattern))
        return false;
    // The count is bounded before the sample loop below uses it as a limit.
    if (residual.sampleCount > kResidualCapacity)
        return false;
    // An empty residual may carry any sample rate.
    if (residual.sampleCount > 0 && (residual.sampleRate < 8000 || residual.sampleRate > 768000))
        return false;
    for (const float value : parameters)
        if (!inRange(value, 0.0f, 1.0f))
            return false;
    for (std::size_t i = 0; i < residual.sampleCount; ++i)
        if (!inRange(residual.samples[i], -1.0f, 1.0f))
            return false;
    return true;
}

} // namespace

bool validatePatchState(const PatchState& patch) noexcept
{
    // Only the current schema version passes.
    if (patch.schemaVersion != kPatchSchemaVersion)
        return false;
    if (findSoundContract(patch.soundEngineId) == nullptr)
        return false;
    if (patch.provenance > kProvenanceMigratedFromSchema2)
        return false;
    // A name longer than 128 as counted by size() is refused.
    if (patch.name.size() > 128)
        return false;
    return validRealtimeFields(patch.pitchCurve, patch.amplitudeCurve, patch.pattern, patch.residual,
                               patch.parameters);
}

bool validateRealtimePatchState(const RealtimePatchState& state) noexcept
{
    return validRealtimeFields(state.pitchCurve, state.amplitudeCurve, state.pattern, state.residual,
                               state.parameters);
}

bool validatePatchEdit(const PatchEdit& edit) noexcept
{
    return validEditedFields(edit.pitchCurve, edit.amplitudeCurve, edit.pattern);
}

} // namespace ostrel
