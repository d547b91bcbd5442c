#pragma once

#include "model/PatchState.h"

#include <string_view>

// Element readers of the saved-state reader. Strict (schema 3) refuses out-of-range
// numbers; lenient (schemas 1 and 2) clamps them. Both turn numbers into flags and whole
// numbers as the document format defines.
namespace ostrel::json_scan
{

// A curve: an array of up to N points, each an array of exactly five numbers (time, value,
// tension, keytrack, phaseLock). The curve is cleared first and filled point by point.
template <std::size_t N>
bool readCurve(std::string_view text, FixedCurve<N>& curve, float minValue, float maxValue, bool strict);

// One pattern step: an array of exactly eleven numbers in PatternStep field order.
bool readStep(std::string_view text, PatternStep& step, bool strict);

} // namespace ostrel::json_scan
