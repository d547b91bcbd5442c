/*
 * Gives a curve's value at a normalised time. It finds the first point at or after t and blends
 * between that point and the one before it; before the first point and after the last, the end
 * value is held.
 */
#include "synth/CurveEvaluation.h"

#include <algorithm>
#include <cmath>

namespace ostrel
{
namespace
{

float countedValue(const CurvePoint& point, float keytrackOffset) noexcept
{
    return point.keytrack ? point.value + keytrackOffset : point.value;
}

} // namespace

float evaluateCurve(const Curve& curve, float t, float keytrackOffset) noexcept
{
    const std::size_t count = std::min<std::size_t>(curve.count, Curve::kCapacity);
    if (count == 0)
        return 0.0f;
    const auto& points = curve.points;
    if (t <= points[0].time)
        return countedValue(points[0], keytrackOffset);

    std::size_t j = 1;
    while (j < count && !(t <= points[j].time))
        ++j;
    if (j == count)
        return countedValue(points[count - 1], keytrackOffset);

    const CurvePoint& from = points[j - 1];
    const CurvePoint& to = points[j];
    // The minimum span avoids dividing by zero when two points share a time.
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
    // Tension blends linearly toward the shape. At u = 0.25 and tension 1, smoothstep gives
    // 0.15625; at tension -1, the square root gives 0.5; tension 0 stays linear.
    const float shaped = (w - u) * tension + u;
    const float y0 = countedValue(from, keytrackOffset);
    const float y1 = countedValue(to, keytrackOffset);
    return y0 + (y1 - y0) * shaped;
}

} // namespace ostrel
