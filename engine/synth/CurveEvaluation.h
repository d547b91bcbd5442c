#pragma once

#include "model/PatchState.h"

namespace ostrel
{

// Value of a curve at normalised time t. A point flagged `keytrack` counts as
// value + keytrackOffset. Segments are shaped by the mean tension of their two ends:
// towards a smoothstep for positive tension, towards a square root for negative.
float evaluateCurve(const Curve& curve, float t, float keytrackOffset) noexcept;

} // namespace ostrel
