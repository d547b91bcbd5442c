/*
 * Converts the number arrays of a saved document into curve points and pattern steps. readNumbers
 * pulls a fixed count of floats from a flat array. readPoint and readStep check those floats
 * against ranges when strict. Otherwise they coerce them by clamping, rounding whole-numbered
 * fields and reading a flag as true from 0.5 up. readCurve collects points one at a time into a
 * fixed-capacity curve and refuses the curve on the first bad point.
 */
#include "state/PatchFieldReaders.h"

#include "model/PatternFields.h"
#include "state/JsonScanner.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrel::json_scan
{
namespace
{

// Exactly `Count` numbers in an array; one more refuses it before it is read.
template <std::size_t Count> bool readNumbers(std::string_view text, std::array<float, Count>& numbers)
{
    std::size_t count = 0;
    const bool read = parseFlatArray(text, [&](std::string_view piece)
                                     { return count < Count && parseFloat(piece, numbers[count++]); });
    // Too few elements parse without error but leave count short, so they are refused here.
    return read && count == Count;
}

bool isFlag(float x) noexcept
{
    return x == 0.0f || x == 1.0f;
}

bool isWhole(float x) noexcept
{
    return x == std::trunc(x);
}

bool flagValue(float x) noexcept
{
    // In lenient documents any value reads as a flag: 0.7 becomes true and 0.3 false.
    return x >= 0.5f;
}

// Clamped first, then rounded half away from zero; the bounds are whole numbers.
float roundedWithin(float x, float lo, float hi) noexcept
{
    return std::round(std::clamp(x, lo, hi));
}

bool readPoint(std::string_view text, CurvePoint& point, float minValue, float maxValue, bool strict)
{
    std::array<float, 5> n{};
    if (!readNumbers(text, n))
        return false;
    const auto [time, value, tension, keytrack, phaseLock] = n;
    if (strict && (time < 0.0f || value < minValue || value > maxValue || std::fabs(tension) > 1.0f ||
                   !isFlag(keytrack) || !isFlag(phaseLock)))
        return false;
    // In lenient mode a negative time becomes 0 and tension is clamped to -1..1, so -3 becomes -1.
    point.time = time > 0.0f ? time : 0.0f;
    point.value = value; // range left to validation in lenient documents
    point.tension = std::clamp(tension, -1.0f, 1.0f);
    point.keytrack = flagValue(keytrack);
    point.phaseLock = flagValue(phaseLock);
    return true;
}

} // namespace

template <std::size_t N>
bool readCurve(std::string_view text, FixedCurve<N>& curve, float minValue, float maxValue, bool strict)
{
    curve = FixedCurve<N>{};
    return parseFlatArray(text,
                          [&](std::string_view piece)
                          {
                              // A point beyond N refuses the whole curve instead of being dropped;
                              // curve.count then holds only the points already read.
                              if (curve.count >= N)
                                  return false;
                              if (!readPoint(piece, curve.points[curve.count], minValue, maxValue, strict))
                                  return false;
                              ++curve.count;
                              return true;
                          });
}

// Only this capacity is instantiated, so other files can call readCurve with Curve alone.
template bool readCurve<kCurvePointCapacity>(std::string_view, Curve&, float, float, bool);

bool readStep(std::string_view text, PatternStep& step, bool strict)
{
    std::array<float, 11> n{};
    if (!readNumbers(text, n))
        return false;
    const auto [active, pitch, velocity, length, chance, timing, decayLock, driveLock, repeats, accent,
                slide] = n;
    // These are the eight numbers between active and the accent and slide flags, in StepField
    // order, so index f matches kStepFieldRanges[f] and setStepField.
    const std::array<float, kStepFieldCount> fields{pitch,  velocity,  length,    chance,
                                                    timing, decayLock, driveLock, repeats};
    if (strict)
    {
        bool inRange = isFlag(active) && isFlag(accent) && isFlag(slide);
        for (std::size_t f = 0; f < kStepFieldCount; ++f)
            inRange = inRange && kStepFieldRanges[f].contains(fields[f]) &&
                      (!kStepFieldRanges[f].whole || isWhole(fields[f]));
        if (!inRange)
            return false;
    }
    step.active = flagValue(active) ? 1 : 0;
    for (std::size_t f = 0; f < kStepFieldCount; ++f)
    {
        const auto& range = kStepFieldRanges[f];
        // Whole-numbered fields are clamped and then rounded, so a lenient 2.5 becomes 3 if the
        // range allows it. Other fields are only clamped.
        setStepField(step, static_cast<StepField>(f),
                     range.whole ? roundedWithin(fields[f], range.minimum, range.maximum)
                                 : std::clamp(fields[f], range.minimum, range.maximum));
    }
    step.accent = flagValue(accent);
    step.slide = flagValue(slide);
    return true;
}

} // namespace ostrel::json_scan
