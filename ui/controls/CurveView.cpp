/*
 * Draws a curve of (time, value) nodes over a value grid and a time axis and lets the mouse edit
 * it. plotArea, timeSpan and valueSpan map between curve values and pixels. During a drag the time
 * span and value span are frozen, so the axes stay put under the pointer: mouseDown sets dragNode,
 * dragTimeSpan and dragValueSpan, and mouseUp clears them. Dragging writes the node straight into
 * the view's curve and reports it through onNodeMoved. Adding and removing nodes only go through
 * the onAddRequested and onRemoveRequested callbacks.
 */
#include "ui/controls/CurveView.h"

#include "synth/CurveEvaluation.h"
#include "ui/controls/Theme.h"

#include <algorithm>
#include <cmath>

namespace gravlox
{
namespace
{

// Top-left corner of the plot inside the component, in pixels.
constexpr float kPlotLeft = 56.0f;
constexpr float kPlotTop = 34.0f;
// A node counts as hit only when the pointer is strictly closer than this many pixels.
constexpr float kHitRadius = 14.0f;
// The smallest time span shown, so the axis never collapses when every node sits at time 0.
constexpr float kMinTimeSpan = 0.05f;
constexpr float kMaxNodeTime = 12.0f;
// Number of points sampled along the curve, from time 0 to the end of the span.
constexpr int kCurveSamples = 240;
constexpr float kCaptionKerning = 0.16f;

// Default minimum, maximum and grid step; fittedValueSpan only ever widens these.
constexpr CurveView::ValueSpan kAmplitudeSpan{0.0f, 1.0f, 0.25f};
constexpr CurveView::ValueSpan kPitchSpan{-12.0f, 48.0f, 12.0f};
constexpr float kMinTickSpacing = 64.0f; // pixels between time ticks, at least

const char* captionOf(bool amplitude) noexcept
{
    return amplitude ? "GAIN" : "SEMITONES";
}

} // namespace

CurveView::~CurveView() = default;

int CurveView::nodeCount() const noexcept
{
    // The count is capped at capacity, so a larger count never indexes past points.
    return std::min<int>(curve.count, static_cast<int>(ostrel::Curve::kCapacity));
}

float CurveView::timeSpan() const noexcept
{
    if (dragTimeSpan > 0.0f)
        return dragTimeSpan;
    const int count = nodeCount();
    // The span ends at the last node's time, with kMinTimeSpan as a floor: a last node at 0.02
    // gives 0.05.
    const float last = count > 0 ? curve.points[static_cast<std::size_t>(count - 1)].time : 0.0f;
    return std::max(last, kMinTimeSpan);
}

CurveView::ValueSpan CurveView::fittedValueSpan() const noexcept
{
    ValueSpan span = amplitude ? kAmplitudeSpan : kPitchSpan;
    for (int i = 0; i < nodeCount(); ++i)
    {
        const float value = curve.points[static_cast<std::size_t>(i)].value;
        if (!std::isfinite(value))
            continue;
        // Whole grid steps, and never beyond what a curve may hold.
        span.minimum =
            std::min(span.minimum, std::max(std::floor(value / span.gridStep) * span.gridStep, -48.0f));
        span.maximum =
            std::max(span.maximum, std::min(std::ceil(value / span.gridStep) * span.gridStep, 48.0f));
    }
    return span;
}

CurveView::ValueSpan CurveView::valueSpan() const noexcept
{
    // While a node is dragged, the span captured at mouseDown is used, so moving a node past the
    // edge does not rescale the axis under the pointer.
    return dragNode >= 0 ? dragValueSpan : fittedValueSpan();
}

juce::Rectangle<float> CurveView::plotArea() const noexcept
{
    // The plot leaves 22 px on the right and 20 px below, and each side is clamped at zero. A
    // 400×200 component gives a 322×146 plot at (56, 34).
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
    // Starting at the hit radius and needing a strictly smaller distance means ties go to the
    // lower index.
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
    return juce::String(timeSpan() * secondsPerTimeUnit, 2) + " S";
}

double CurveView::timeTickSeconds() const noexcept
{
    const double seconds = static_cast<double>(timeSpan()) * static_cast<double>(secondsPerTimeUnit);
    const double width = plotArea().getWidth();
    if (!(seconds > 0.0) || width <= 0.0)
        return 0.0;
    // wanted is the number of seconds per 64 px. For example, 2 s across 322 px gives 0.3975, and
    // the first step at or above it is 0.5; beyond 50 the tick is 100.
    const double wanted = seconds * static_cast<double>(kMinTickSpacing) / width;
    static constexpr double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,
                                        0.5,   1.0,   2.0,   5.0,  10.0, 20.0, 50.0};
    for (const double step : kSteps)
        if (step >= wanted)
            return step;
    return 100.0;
}

juce::String CurveView::timeLabel(double seconds)
{
    if (seconds < 0.9995)
    {
        const double ms = seconds * 1000.0;
        // One decimal only below 10 ms and when not a whole millisecond: 0.0025 s asks for one
        // decimal, 0.02 s for none.
        return juce::String(ms, ms < 10.0 && std::abs(ms - std::round(ms)) > 1e-6 ? 1 : 0) + " ms";
    }
    const double tenths = std::round(seconds * 10.0);
    // Whole tenths ask for one decimal, others for two: 1.5 s against 1.25 s. The 1e-6 margin
    // absorbs float error in tick multiples.
    return juce::String(seconds, std::abs(seconds * 10.0 - tenths) > 1e-6 ? 2 : 1) + " s";
}

void CurveView::mouseMove(const juce::MouseEvent& e)
{
    setMouseCursor(nodeAt(e.position) >= 0 ? juce::MouseCursor::DraggingHandCursor
                                           : juce::MouseCursor::NormalCursor);
}

std::pair<float, float> CurveView::pointAt(juce::Point<float> position) const noexcept
{
    const auto plot = plotArea();
    if (plot.isEmpty())
        return {0.0f, 0.0f};
    const auto range = valueSpan();
    // Time is kept between 0 and kMaxNodeTime, and the vertical fraction is clamped to the plot,
    // so points outside it land on its edges.
    const float time = std::max((position.x - kPlotLeft) / plot.getWidth() * timeSpan(), 0.0f);
    const float fraction =
        std::clamp((kPlotTop + plot.getHeight() - position.y) / plot.getHeight(), 0.0f, 1.0f);
    return {std::min(time, kMaxNodeTime), fraction * range.span() + range.minimum};
}

void CurveView::mouseDown(const juce::MouseEvent& e)
{
    // Taken before either branch, so a drag and the menu's positions use the same value span.
    dragValueSpan = fittedValueSpan();
    const int hit = nodeAt(e.position);
    if (e.mods.isPopupMenu())
    {
        // A right click selects and offers, it never drags.
        dragNode = -1;
        if (hit >= 0 && onNodeSelected)
            onNodeSelected(hit);
        showMenu(hit, e.position);
        return;
    }
    dragNode = hit;
    if (dragNode < 0)
        return;
    // Freezes the time axis, which would otherwise follow the last node as it is dragged.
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
    // A node stays between its neighbours, which keeps nodes ordered by time and so keeps timeSpan
    // reading the last one. Equal times are allowed.
    const float earliest = dragNode > 0 ? curve.points[index - 1].time : 0.0f;
    const float latest = dragNode < count - 1 ? curve.points[index + 1].time : kMaxNodeTime;
    const float time =
        std::min(std::max((e.position.x - kPlotLeft) / plot.getWidth() * timeSpan(), earliest), latest);

    const auto range = valueSpan();
    const float fraction =
        std::clamp((kPlotTop + plot.getHeight() - e.position.y) / plot.getHeight(), 0.0f, 1.0f);
    float value = fraction * range.span() + range.minimum;
    // Shift turns snapping off. Example: 7.3 becomes 14.6, rounds to 15, and gives 7.5.
    if (!amplitude && !e.mods.isShiftDown())
        value = std::round(value * 2.0f) / 2.0f; // half semitones, halves away from zero
    float snapped = time;
    // Example: with 1 second per time unit and a 0.5 s tick, time 1.3 gives round(2.6) = 3, which
    // snaps to 1.5.
    if (e.mods.isCommandDown() && secondsPerTimeUnit > 0.0f)
    {
        // To the nearest tick of the time axis, still between the neighbours.
        const double tick = timeTickSeconds();
        if (tick > 0.0)
            snapped = static_cast<float>(std::round(static_cast<double>(time) * secondsPerTimeUnit / tick) *
                                         tick / static_cast<double>(secondsPerTimeUnit));
    }
    // Clamped again, because snapping can move past a neighbour.
    const float placed = std::min(std::max(snapped, earliest), latest);

    // The view's own copy changes at once, so the repaint shows the move before the owner answers
    // onNodeMoved.
    curve.points[index].time = placed;
    curve.points[index].value = value;
    repaint();
    if (onNodeMoved)
        onNodeMoved(dragNode, placed, value);
}

void CurveView::mouseUp(const juce::MouseEvent&)
{
    // The drag state is cleared before onDragEnded runs, so the callback sees the fitted axes; it
    // is only called if a node was being dragged.
    const int dragged = dragNode;
    dragNode = -1;
    dragTimeSpan = 0.0f;
    repaint();
    if (dragged >= 0 && onDragEnded)
        onDragEnded(dragged);
}

void CurveView::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || nodeAt(e.position) >= 0 || plotArea().isEmpty())
        return;
    const auto [time, value] = pointAt(e.position);
    if (onAddRequested)
        onAddRequested(time, value);
}

bool CurveView::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress::deleteKey && key != juce::KeyPress::backspaceKey)
        return false;
    // The key is consumed even when no node is selected.
    if (selectedNode >= 0 && selectedNode < nodeCount() && onRemoveRequested)
        onRemoveRequested(selectedNode);
    return true;
}

void CurveView::showMenu(int node, juce::Point<float> position)
{
    juce::PopupMenu menu;
    const auto [time, value] = pointAt(position);
    // The menu opens asynchronously, so the callbacks check through a SafePointer that the view
    // still exists. Add is enabled below capacity, and Delete only on a node with more than two
    // nodes present.
    menu.addItem("Add node here", nodeCount() < static_cast<int>(ostrel::Curve::kCapacity), false,
                 [safe = juce::Component::SafePointer<CurveView>(this), t = time, v = value]
                 {
                     if (safe != nullptr && safe->onAddRequested)
                         safe->onAddRequested(t, v);
                 });
    menu.addItem("Delete node", node >= 0 && nodeCount() > 2, false,
                 [safe = juce::Component::SafePointer<CurveView>(this), node]
                 {
                     if (safe != nullptr && safe->onRemoveRequested)
                         safe->onRemoveRequested(node);
                 });
    // The menu is anchored to a 1×1 screen rectangle at the click point.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(
        juce::Rectangle<int>(1, 1).withPosition(localPointToGlobal(position).roundToInt())));
}

float CurveView::valueY(float value) const noexcept
{
    const auto range = valueSpan();
    const auto plot = plotArea();
    // Values are clamped to the span, so values outside it sit on the plot's edge. With 0..1 on a
    // 146 px plot, 0.5 gives y = 34 + 146 − 73 = 107.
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

    const auto range = valueSpan();
    const auto plot = plotArea();
    const auto captionFont = theme::font(9.0f, true).withExtraKerningFactor(kCaptionKerning);

    // Grid lines over the whole range, the one at 0 brighter.
    g.setFont(captionFont);
    // The 0.001 margin keeps a minimum lying exactly on a step from being skipped by float error:
    // -24/12 gives ceil(-2.001) = -2.
    const int firstStep = static_cast<int>(std::ceil(range.minimum / range.gridStep - 0.001f));
    for (int step = firstStep;; ++step)
    {
        const float value = static_cast<float>(step) * range.gridStep;
        if (value > range.maximum + 0.001f)
            break;
        const int y = juce::roundToInt(valueY(value));
        // Labels are still drawn when the plot has no width; only the lines are skipped.
        if (plot.getWidth() > 0.0f)
        {
            g.setColour(step == 0 ? theme::muted : theme::line.withAlpha(static_cast<juce::uint8>(140)));
            g.fillRect(juce::Rectangle<float>(kPlotLeft, static_cast<float>(y), plot.getWidth(), 1.0f));
        }
        // Amplitude shows as a percentage (0.25 becomes 25%), and positive pitch values get a +
        // sign.
        const juce::String label = amplitude
                                       ? juce::String(static_cast<int>(std::nearbyint(value * 100.0f))) + "%"
                                       : (value > 0.0f ? "+" : "") + juce::String(juce::roundToInt(value));
        g.setColour(theme::dim);
        g.drawText(label, 6, y - 7, 36, 14, juce::Justification::centredRight, false);
    }

    paintTimeTicks(g, plot);

    const float span = timeSpan();
    juce::Path line;
    juce::Path fill;
    // The fill runs down to value 0, clamped into the span, so for amplitude it is the plot's
    // bottom.
    const float baseline = valueY(0.0f);
    for (int i = 0; i < kCurveSamples; ++i)
    {
        // The last sample falls exactly at the span's end.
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
    // The fill is closed by dropping from the last point to the baseline.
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
        captionOf(amplitude),
        juce::Rectangle<float>(10.0f, 6.0f, std::max(width - 20.0f, 0.0f), std::max(height - 12.0f, 0.0f)),
        juce::Justification::topLeft, false);
    g.drawText(
        timeSpanCaption(),
        juce::Rectangle<float>(10.0f, 4.0f, std::max(width - 20.0f, 0.0f), std::max(height - 8.0f, 0.0f)),
        juce::Justification::bottomRight, false);
}

void CurveView::paintTimeTicks(juce::Graphics& g, juce::Rectangle<float> plot)
{
    const double tick = timeTickSeconds();
    if (tick <= 0.0)
        return;
    const double secondsAcross = static_cast<double>(timeSpan()) * static_cast<double>(secondsPerTimeUnit);
    const float bottom = plot.getBottom();
    // Labels stop short of the span caption in the bottom-right corner.
    const float lastLabelX = static_cast<float>(getWidth()) - 70.0f;
    g.setFont(theme::font(9.0f, false));
    for (int i = 0;; ++i)
    {
        const double seconds = tick * i;
        // The tiny relative margin keeps a tick that falls exactly at the end from being lost to
        // rounding.
        if (seconds > secondsAcross * (1.0 + 1e-9))
            break;
        const float x = plot.getX() + static_cast<float>(seconds / secondsAcross) * plot.getWidth();
        g.setColour(theme::line);
        g.fillRect(juce::Rectangle<float>(std::round(x), kPlotTop, 1.0f, plot.getHeight()));
        g.setColour(theme::muted);
        g.fillRect(juce::Rectangle<float>(std::round(x), bottom, 1.0f, 4.0f));
        // A label is drawn only when it clears the caption area, except the first tick's, which
        // always gets one.
        if (x + 24.0f <= lastLabelX || i == 0)
        {
            g.setColour(theme::dim);
            g.drawText(timeLabel(seconds), juce::Rectangle<float>(x - 30.0f, bottom + 4.0f, 60.0f, 12.0f),
                       juce::Justification::centred, false);
        }
    }
}

} // namespace gravlox
