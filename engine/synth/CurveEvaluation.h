#pragma once

#include "model/PatchState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// The shape of the segment between two points. Segments are shaped by the mean tension of their
// two ends: towards a smoothstep for positive tension, towards a square root for negative.
struct SegmentShape
{
    float start = 0.0f;
    float span = 1.0f;
    float tension = 0.0f;

    SegmentShape(const CurvePoint& from, const CurvePoint& to) noexcept
        : start(from.time), span(std::max(to.time - from.time, 0.000001f)),
          tension((from.tension + to.tension) / 2.0f)
    {
    }

    // The shaped fraction 0..1 of the segment at time t.
    float at(float t) const noexcept
    {
        const float u = std::clamp((t - start) / span, 0.0f, 1.0f);
        if (tension >= 0.0f)
            return ((3.0f - 2.0f * u) * (u * u) - u) * tension + u; // smoothstep
        return (std::sqrt(u) - u) * -tension + u;
    }
};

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
    return {&points[j - 1], &points[j], SegmentShape(points[j - 1], points[j]).at(t)};
}

// A point flagged `keytrack` counts as value + keytrackOffset.
inline float countedValue(const CurvePoint& point, float keytrackOffset) noexcept
{
    return point.keytrack ? point.value + keytrackOffset : point.value;
}

inline float curveSegmentValue(const CurveSegment& segment, float keytrackOffset) noexcept
{
    if (segment.from == nullptr)
        return 0.0f;
    const float y0 = countedValue(*segment.from, keytrackOffset);
    if (segment.to == nullptr)
        return y0;
    const float y1 = countedValue(*segment.to, keytrackOffset);
    return y0 + (y1 - y0) * segment.shaped;
}

// Value of a curve at normalised time t (0 for a curve without points).
inline float evaluateCurve(const Curve& curve, float t, float keytrackOffset) noexcept
{
    return curveSegmentValue(findCurveSegment(curve, t), keytrackOffset);
}

// The values of a curve at the times t[0..count), which must not decrease: the values
// evaluateCurve gives for each time alone, with one segment search per stretch of times that
// share a segment instead of one per time.
inline void evaluateCurveRun(const Curve& curve, const float* t, std::uint32_t count, float keytrackOffset,
                             float* values) noexcept
{
    const std::size_t pointCount = std::min<std::size_t>(curve.count, Curve::kCapacity);
    if (pointCount == 0)
    {
        std::fill(values, values + count, 0.0f);
        return;
    }
    const auto& points = curve.points;
    std::uint32_t r = 0;
    while (r < count && t[r] <= points[0].time)
        values[r++] = countedValue(points[0], keytrackOffset);
    // For non-decreasing times the segment the search above finds never moves back, so each
    // search goes on from the previous segment.
    std::size_t j = 1;
    while (r < count)
    {
        while (j < pointCount && !(t[r] <= points[j].time))
            ++j;
        if (j == pointCount)
        {
            std::fill(values + r, values + count, countedValue(points[pointCount - 1], keytrackOffset));
            return;
        }
        // The times on this segment are a run from r on; counted without a branch per time.
        const float endTime = points[j].time;
        std::uint32_t end = r + 1;
        for (std::uint32_t k = r + 1; k < count; ++k)
            end += t[k] <= endTime ? 1u : 0u;
        const SegmentShape shape(points[j - 1], points[j]);
        const float y0 = countedValue(points[j - 1], keytrackOffset);
        const float y1 = countedValue(points[j], keytrackOffset);
        for (; r < end; ++r)
            values[r] = y0 + (y1 - y0) * shape.at(t[r]);
    }
}

} // namespace ostrel
