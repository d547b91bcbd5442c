#include "model/Validation.h"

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

bool inRange(float x, float lo, float hi) noexcept
{
    return isFinite(x) && x >= lo && x <= hi;
}

bool validCurve(const Curve& curve, float minValue, float maxValue) noexcept
{
    if (curve.count < 2 || curve.count > Curve::kCapacity)
        return false;
    float previousTime = 0.0f;
    for (std::size_t i = 0; i < curve.count; ++i)
    {
        const auto& point = curve.points[i];
        if (!isFinite(point.time) || !isFinite(point.value) || !isFinite(point.tension))
            return false;
        if (point.time < 0.0f || (i > 0 && point.time < previousTime))
            return false;
        if (point.value < minValue || point.value > maxValue)
            return false;
        if (std::fabs(point.tension) > 1.0f)
            return false;
        previousTime = point.time;
    }
    return true;
}

bool validStep(const PatternStep& step) noexcept
{
    return step.pitch >= -48 && step.pitch <= 48 && inRange(step.velocity, 0.0f, 1.0f) &&
           inRange(step.length, 0.01f, 4.0f) && inRange(step.chance, 0.0f, 1.0f) &&
           inRange(step.timing, -0.49f, 0.49f) && inRange(step.decayLock, -1.0f, 1.0f) &&
           inRange(step.driveLock, -1.0f, 1.0f) && step.repeats >= 1 && step.repeats <= 8;
}

bool validEditedFields(const Curve& pitchCurve, const Curve& amplitudeCurve, const PatternState& pattern) noexcept
{
    if (!validCurve(pitchCurve, -48.0f, 48.0f))
        return false;
    if (!validCurve(amplitudeCurve, 0.0f, 1.0f))
        return false;
    if (pattern.length < 1 || pattern.length > kPatternStepCapacity || pattern.rateIndex > 5 || pattern.rootNote > 127)
        return false;
    if (!inRange(pattern.swing, 0.0f, 1.0f))
        return false;
    for (const auto& step : pattern.steps)
        if (!validStep(step))
            return false;
    return true;
}

// Rules 5..12, shared by both checks; the counts are checked before any array is read.
bool validRealtimeFields(const Curve& pitchCurve, const Curve& amplitudeCurve, const PatternState& pattern,
                         const ResidualAudio& residual, const std::array<float, kParameterCount>& parameters) noexcept
{
    if (!validEditedFields(pitchCurve, amplitudeCurve, pattern))
        return false;
    if (residual.sampleCount > kResidualCapacity)
        return false;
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
    if (patch.schemaVersion != kPatchSchemaVersion)
        return false;
    if (findSoundContract(patch.soundEngineId) == nullptr)
        return false;
    if (patch.provenance > kProvenanceMigratedFromSchema2)
        return false;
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
