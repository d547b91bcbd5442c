#include "ui/controls/CurveView.h"

#include "synth/CurveEvaluation.h"

#include <algorithm>
#include <cmath>

namespace gravlox
{
namespace
{

constexpr float kPlotLeft = 56.0f;
constexpr float kPlotTop = 34.0f;
constexpr float kHitRadius = 14.0f;
constexpr float kMinTimeSpan = 0.05f;
constexpr float kMaxNodeTime = 12.0f;

struct ValueRange
{
    float minimum;
    float maximum;
    float gridStep;
    const char* caption;

    float span() const noexcept { return maximum - minimum; }
};

constexpr ValueRange kAmplitudeRange{0.0f, 1.0f, 0.25f, "GAIN"};
constexpr ValueRange kPitchRange{-12.0f, 48.0f, 12.0f, "SEMITONES"};

const ValueRange& rangeOf(bool amplitude) noexcept
{
    return amplitude ? kAmplitudeRange : kPitchRange;
}

} // namespace

CurveView::~CurveView() = default;

int CurveView::nodeCount() const noexcept
{
    return std::min<int>(curve.count, static_cast<int>(ostrel::Curve::kCapacity));
}

float CurveView::timeSpan() const noexcept
{
    if (dragTimeSpan > 0.0f)
        return dragTimeSpan;
    const int count = nodeCount();
    const float last = count > 0 ? curve.points[static_cast<std::size_t>(count - 1)].time : 0.0f;
    return std::max(last, kMinTimeSpan);
}

juce::Rectangle<float> CurveView::plotArea() const noexcept
{
    const float width = std::max(std::max(static_cast<float>(getWidth()) - 44.0f, 0.0f) - 34.0f, 0.0f);
    const float height = std::max(std::max(static_cast<float>(getHeight()) - 40.0f, 0.0f) - 14.0f, 0.0f);
    return {kPlotLeft, kPlotTop, width, height};
}

juce::Point<float> CurveView::nodePosition(int index) const noexcept
{
    const auto& point = curve.points[static_cast<std::size_t>(index)];
    const auto plot = plotArea();
    const auto& range = rangeOf(amplitude);
    const float value = std::clamp(point.value, range.minimum, range.maximum);
    return {kPlotLeft + point.time * plot.getWidth() / timeSpan(),
            kPlotTop + plot.getHeight() - (value - range.minimum) / range.span() * plot.getHeight()};
}

int CurveView::nodeAt(juce::Point<float> position) const noexcept
{
    int nearest = -1;
    float nearestDistance = kHitRadius;
    for (int i = 0; i < nodeCount(); ++i)
    {
        const float distance = nodePosition(i).getDistanceFrom(position);
        if (distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

juce::String CurveView::timeSpanCaption() const
{
    return juce::String(timeSpan(), 2) + " S";
}

void CurveView::mouseMove(const juce::MouseEvent& e)
{
    setMouseCursor(nodeAt(e.position) >= 0 ? juce::MouseCursor::DraggingHandCursor
                                           : juce::MouseCursor::NormalCursor);
}

void CurveView::mouseDown(const juce::MouseEvent& e)
{
    dragNode = nodeAt(e.position);
    if (dragNode < 0)
        return;
    dragTimeSpan = timeSpan();
    if (onNodeSelected)
        onNodeSelected(dragNode);
}

void CurveView::mouseDrag(const juce::MouseEvent& e)
{
    const int count = nodeCount();
    const auto plot = plotArea();
    // A plot without area maps every pointer position to infinity or NaN: no edit then.
    if (dragNode < 0 || dragNode >= count || plot.isEmpty())
        return;

    const auto index = static_cast<std::size_t>(dragNode);
    const float earliest = dragNode > 0 ? curve.points[index - 1].time : 0.0f;
    const float latest = dragNode < count - 1 ? curve.points[index + 1].time : kMaxNodeTime;
    const float time =
        std::min(std::max((e.position.x - kPlotLeft) / plot.getWidth() * timeSpan(), earliest), latest);

    const auto& range = rangeOf(amplitude);
    const float fraction =
        std::clamp((kPlotTop + plot.getHeight() - e.position.y) / plot.getHeight(), 0.0f, 1.0f);
    float value = fraction * range.span() + range.minimum;
    if (!amplitude && !e.mods.isShiftDown())
        value = std::round(value * 2.0f) / 2.0f; // half semitones, halves away from zero

    curve.points[index].time = time;
    curve.points[index].value = value;
    repaint();
    if (onNodeMoved)
        onNodeMoved(dragNode, time, value);
}

void CurveView::mouseUp(const juce::MouseEvent&)
{
    dragNode = -1;
    dragTimeSpan = 0.0f;
    repaint();
}

void CurveView::paint(juce::Graphics&) {}

} // namespace gravlox
