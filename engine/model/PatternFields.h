#pragma once

#include "model/PatchState.h"

#include <array>
#include <cstddef>

namespace ostrel
{

// The tempo range of the standalone application's own clock, in BPM.
inline constexpr float kMinimumTempo = 20.0f;
inline constexpr float kMaximumTempo = 400.0f;

// Step duration in quarter notes of each pattern rate: 1/4, 1/8, 1/16, 1/32, 1/8T, 1/16T.
inline constexpr std::array<double, 6> kStepDurations{1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0};

// The largest shift of a step from its grid line by swing or its own timing, in steps.
inline constexpr float kMaxStepShift = 0.49f;

// An inclusive range of a stored field; `whole` fields hold whole numbers only.
struct FieldRange
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    bool whole = false;

    constexpr bool contains(float x) const noexcept { return x >= minimum && x <= maximum; }
};

// The numeric fields of a pattern step, in the order the document stores them after `active`.
enum class StepField : std::size_t
{
    Pitch,
    Velocity,
    Length,
    Chance,
    Timing,
    DecayLock,
    DriveLock,
    Repeats,
};
inline constexpr std::size_t kStepFieldCount = 8;

// Row i is the range of StepField i. Locks are negative when off.
inline constexpr std::array<FieldRange, kStepFieldCount> kStepFieldRanges{{
    {-48.0f, 48.0f, true},                  // pitch, semitones above the root
    {0.0f, 1.0f, false},                    // velocity
    {0.01f, 4.0f, false},                   // length, in steps
    {0.0f, 1.0f, false},                    // chance
    {-kMaxStepShift, kMaxStepShift, false}, // timing, in steps
    {-1.0f, 1.0f, false},                   // decay lock
    {-1.0f, 1.0f, false},                   // drive lock
    {1.0f, 8.0f, true},                     // repeats
}};

constexpr const FieldRange& stepFieldRange(StepField field) noexcept
{
    return kStepFieldRanges[static_cast<std::size_t>(field)];
}

// The value range of each curve's nodes, and of every node's tension.
inline constexpr FieldRange kPitchCurveValueRange{-48.0f, 48.0f, false};
inline constexpr FieldRange kAmplitudeCurveValueRange{0.0f, 1.0f, false};
inline constexpr FieldRange kCurveTensionRange{-1.0f, 1.0f, false};

// A step's field as a number, and the field set from one (rounded for whole fields, not clamped).
float stepFieldValue(const PatternStep& step, StepField field) noexcept;
void setStepField(PatternStep& step, StepField field, float value) noexcept;

} // namespace ostrel
