#include "ui/controls/CurveView.h"

#include "synth/CurveEvaluation.h"
#include "ui/controls/Theme.h"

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
constexpr int kCurveSamples = 240;
constexpr float kCaptionKerning = 0.16f;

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
    return {kPlotLeft + point.time * plotArea().getWidth() / timeSpan(), valueY(point.value)};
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

float CurveView::valueY(float value) const noexcept
{
    const auto& range = rangeOf(amplitude);
    const auto plot = plotArea();
    return kPlotTop + plot.getHeight() -
           (std::clamp(value, range.minimum, range.maximum) - range.minimum) / range.span() *
               plot.getHeight();
}

void CurveView::paint(juce::Graphics& g)
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    g.setColour(theme::sunk);
    g.fillRoundedRectangle(0.0f, 0.0f, width, height, 4.0f);
    g.setColour(theme::line);
    g.drawRoundedRectangle(0.5f, 0.5f, width - 1.0f, height - 1.0f, 4.0f, 1.0f);
    const int count = nodeCount();
    if (count == 0)
        return;

    const auto& range = rangeOf(amplitude);
    const auto plot = plotArea();
    const auto captionFont = theme::font(9.0f, true).withExtraKerningFactor(kCaptionKerning);

    // Grid lines from 0 upwards; nothing below 0 is labelled.
    g.setFont(captionFont);
    for (int step = 0;; ++step)
    {
        const float value = static_cast<float>(step) * range.gridStep;
        if (value > range.maximum + 0.001f)
            break;
        const int y = juce::roundToInt(valueY(value));
        if (plot.getWidth() > 0.0f)
        {
            g.setColour(step == 0 ? theme::line : theme::line.withAlpha(static_cast<juce::uint8>(140)));
            g.fillRect(juce::Rectangle<float>(kPlotLeft, static_cast<float>(y), plot.getWidth(), 1.0f));
        }
        const juce::String label = amplitude
                                       ? juce::String(static_cast<int>(std::nearbyint(value * 100.0f))) + "%"
                                       : (value > 0.0f ? "+" : "") + juce::String(juce::roundToInt(value));
        g.setColour(theme::dim);
        g.drawText(label, 6, y - 7, 36, 14, juce::Justification::centredRight, false);
    }

    const float span = timeSpan();
    juce::Path line;
    juce::Path fill;
    const float baseline = valueY(0.0f);
    for (int i = 0; i < kCurveSamples; ++i)
    {
        const float t = static_cast<float>(i) * span / static_cast<float>(kCurveSamples - 1);
        const juce::Point<float> point{kPlotLeft + t * plot.getWidth() / span,
                                       valueY(ostrel::evaluateCurve(curve, t, 0.0f))};
        if (i == 0)
        {
            line.startNewSubPath(point);
            fill.startNewSubPath(point.x, baseline);
        }
        else
        {
            line.lineTo(point);
        }
        fill.lineTo(point);
    }
    fill.lineTo(line.getCurrentPosition().x, baseline);
    fill.closeSubPath();
    g.setGradientFill(juce::ColourGradient(theme::hot.withAlpha(static_cast<juce::uint8>(0x38)), 0.0f,
                                           kPlotTop, theme::hot.withAlpha(static_cast<juce::uint8>(0x05)),
                                           0.0f, baseline, false));
    g.fillPath(fill);
    g.setColour(theme::hot);
    g.strokePath(line,
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    for (int i = 0; i < count; ++i)
    {
        const bool selected = i == selectedNode;
        const float diameter = selected ? 13.0f : 10.0f;
        const auto node = juce::Rectangle<float>(diameter, diameter).withCentre(nodePosition(i));
        g.setColour(selected ? theme::ink : theme::panelRaised);
        g.fillEllipse(node);
        g.setColour(selected ? theme::hot : theme::muted);
        g.drawEllipse(node, 1.5f);
    }

    g.setColour(theme::dim);
    g.setFont(theme::font(9.5f, true).withExtraKerningFactor(kCaptionKerning));
    g.drawText(
        range.caption,
        juce::Rectangle<float>(10.0f, 6.0f, std::max(width - 20.0f, 0.0f), std::max(height - 12.0f, 0.0f)),
        juce::Justification::topLeft, false);
    g.drawText(
        timeSpanCaption(),
        juce::Rectangle<float>(10.0f, 4.0f, std::max(width - 20.0f, 0.0f), std::max(height - 8.0f, 0.0f)),
        juce::Justification::bottomRight, false);
}

} // namespace gravlox
