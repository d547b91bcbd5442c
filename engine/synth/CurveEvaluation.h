#pragma once

#include "model/PatchState.h"

#include <algorithm>
#include <cmath>

namespace ostrel
{

// Where a normalised time falls on a curve: between `from` and `to` at the shaped fraction
// `shaped`, or on `from` alone (before the first point, after the last) when `to` is null.
// An empty curve has neither.
struct CurveSegment
{
    const CurvePoint* from = nullptr;
    const CurvePoint* to = nullptr;
    float shaped = 0.0f;
};

// Segments are shaped by the mean tension of their two ends: towards a smoothstep for
// positive tension, towards a square root for negative.
inline CurveSegment findCurveSegment(const Curve& curve, float t) noexcept
{
    const std::size_t count = std::min<std::size_t>(curve.count, Curve::kCapacity);
    if (count == 0)
        return {};
    const auto& points = curve.points;
    if (t <= points[0].time)
        return {&points[0], nullptr, 0.0f};

    std::size_t j = 1;
    while (j < count && !(t <= points[j].time))
        ++j;
    if (j == count)
        return {&points[count - 1], nullptr, 0.0f};

    const CurvePoint& from = points[j - 1];
    const CurvePoint& to = points[j];
    float u = (t - from.time) / std::max(to.time - from.time, 0.000001f);
    u = std::clamp(u, 0.0f, 1.0f);
    float tension = (from.tension + to.tension) / 2.0f;
    float w = 0.0f;
    if (tension >= 0.0f)
    {
        w = (3.0f - 2.0f * u) * (u * u); // smoothstep
    }
    else
    {
        w = std::sqrt(u);
        tension = -tension;
    }
    return {&from, &to, (w - u) * tension + u};
}

// A point flagged `keytrack` counts as value + keytrackOffset.
inline float curveSegmentValue(const CurveSegment& segment, float keytrackOffset) noexcept
{
    const auto counted = [keytrackOffset](const CurvePoint& p)
    { return p.keytrack ? p.value + keytrackOffset : p.value; };
    if (segment.from == nullptr)
        return 0.0f;
    const float y0 = counted(*segment.from);
    if (segment.to == nullptr)
        return y0;
    const float y1 = counted(*segment.to);
    return y0 + (y1 - y0) * segment.shaped;
}

// Value of a curve at normalised time t (0 for a curve without points).
inline float evaluateCurve(const Curve& curve, float t, float keytrackOffset) noexcept
{
    return curveSegmentValue(findCurveSegment(curve, t), keytrackOffset);
}

} // namespace ostrel
