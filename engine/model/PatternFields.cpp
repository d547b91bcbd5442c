/*
 * Reads and writes a PatternStep member chosen by a StepField, so callers can loop over the
 * numeric fields by index instead of naming each member.
 */
#include "model/PatternFields.h"

#include <cmath>
#include <cstdint>

namespace ostrel
{

float stepFieldValue(const PatternStep& step, StepField field) noexcept
{
    // If a value is outside the enum's cases, no case matches and 0 is returned.
    switch (field)
    {
    case StepField::Pitch:
        return static_cast<float>(step.pitch);
    case StepField::Velocity:
        return step.velocity;
    case StepField::Length:
        return step.length;
    case StepField::Chance:
        return step.chance;
    case StepField::Timing:
        return step.timing;
    case StepField::DecayLock:
        return step.decayLock;
    case StepField::DriveLock:
        return step.driveLock;
    case StepField::Repeats:
        return static_cast<float>(step.repeats);
    }
    return 0.0f;
}

void setStepField(PatternStep& step, StepField field, float value) noexcept
{
    switch (field)
    {
    case StepField::Pitch:
        // The two whole-number fields are rounded to the nearest integer, for example 2.5 becomes
        // 3. The value is not clamped, so callers must range-check it first.
        step.pitch = static_cast<std::int8_t>(std::lround(value));
        return;
    case StepField::Velocity:
        // The float fields are stored exactly as given, without any range check.
        step.velocity = value;
        return;
    case StepField::Length:
        step.length = value;
        return;
    case StepField::Chance:
        step.chance = value;
        return;
    case StepField::Timing:
        step.timing = value;
        return;
    case StepField::DecayLock:
        step.decayLock = value;
        return;
    case StepField::DriveLock:
        step.driveLock = value;
        return;
    case StepField::Repeats:
        step.repeats = static_cast<std::uint8_t>(std::lround(value));
        return;
    }
}

} // namespace ostrel
