/*
 * Shows one field of every playing step as bars and turns mouse positions into values for it.
 * Radio buttons choose the field, and show() copies the steps and clamps the length. A press
 * inside the bars starts a drawing. drawTo maps x to a step and y to a rounded value, fills any
 * steps skipped since the previous point, writes them into the local copy and reports them through
 * onDraw. The local copy lets the bars follow the mouse before the owner calls show() again.
 */
#include "ui/editor/StepLanes.h"

#include "ui/controls/Theme.h"

#include <algorithm>
#include <cmath>

namespace gravlox
{
namespace
{

constexpr int kButtonRow = 22;
constexpr int kButtonWidth = 78;
constexpr int kButtonGap = 4;
// The bars start 6 px below the button row.
constexpr int kBarsTop = kButtonRow + 6;
constexpr int kBarGap = 2;

const char* fieldName(ostrel::StepField field)
{
    switch (field)
    {
    case ostrel::StepField::Pitch:
        return "Pitch";
    case ostrel::StepField::Velocity:
        return "Velocity";
    case ostrel::StepField::Chance:
        return "Chance";
    case ostrel::StepField::Timing:
        return "Timing";
    case ostrel::StepField::Repeats:
        return "Repeats";
    default:
        // A field not listed gets an empty button name.
        return "";
    }
}

bool fromMiddle(ostrel::StepField field)
{
    return field == ostrel::StepField::Pitch || field == ostrel::StepField::Timing;
}

} // namespace

StepLanes::StepLanes()
{
    for (size_t i = 0; i < kFields.size(); ++i)
    {
        auto& b = buttons[i];
        const juce::String name = fieldName(kFields[i]);
        b.setButtonText(name.toUpperCase());
        b.setTitle(name + " lane");
        // The shared radio group keeps one button lit, and selectField also sets every state
        // without sending notifications.
        b.setRadioGroupId(1);
        b.setClickingTogglesState(true);
        b.setColour(juce::TextButton::buttonOnColourId, theme::hot);
        b.setColour(juce::TextButton::textColourOnId, theme::onHot);
        b.onClick = [this, i] { selectField(kFields[i]); };
        addAndMakeVisible(b);
    }
    // Lights the button of the default field.
    selectField(shownField);
    setTitle("Step lanes");
    setDescription("Draw one field of every step with the mouse");
}

void StepLanes::selectField(ostrel::StepField f)
{
    shownField = f;
    for (size_t i = 0; i < kFields.size(); ++i)
        buttons[i].setToggleState(kFields[i] == f, juce::dontSendNotification);
    repaint();
}

void StepLanes::show(const ostrel::PatternState& pattern, int length)
{
    // Clamping to at least 1 keeps the column width and stepAt's division away from zero.
    count = std::clamp(length, 1, static_cast<int>(ostrel::kPatternStepCapacity));
    steps = pattern.steps;
    repaint();
}

juce::Rectangle<int> StepLanes::barArea() const
{
    // On a component shorter than the button row, the bar area is empty rather than negative.
    return getLocalBounds().withTrimmedTop(std::min(getHeight(), kBarsTop));
}

void StepLanes::resized()
{
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i].setBounds(static_cast<int>(i) * (kButtonWidth + kButtonGap), 0, kButtonWidth,
                             std::min(getHeight(), kButtonRow));
}

void StepLanes::paint(juce::Graphics& g)
{
    const auto area = barArea().toFloat();
    g.setColour(theme::sunk);
    g.fillRoundedRectangle(area, 4.0f);
    if (area.isEmpty())
        return;

    const auto& range = ostrel::stepFieldRange(shownField);
    const bool middle = fromMiddle(shownField);
    const float base = middle ? area.getCentreY() : area.getBottom();
    if (middle)
    {
        g.setColour(theme::line);
        g.fillRect(area.getX(), base - 0.5f, area.getWidth(), 1.0f);
    }
    const float column = area.getWidth() / static_cast<float>(count);
    for (int i = 0; i < count; ++i)
    {
        const auto index = static_cast<size_t>(i);
        const float value = ostrel::stepFieldValue(steps[index], shownField);
        const float t = (value - range.minimum) / (range.maximum - range.minimum);
        // t is the value's share of the range. For a middle-line field at its minimum, t is 0, so
        // the bar runs from the centre down to the bottom; values above the middle rise from the
        // centre.
        const float top = area.getBottom() - std::clamp(t, 0.0f, 1.0f) * area.getHeight();
        // Half the gap on each side of a column separates neighbouring bars.
        const float x = area.getX() + column * static_cast<float>(i) + kBarGap * 0.5f;
        auto bar = juce::Rectangle<float>::leftTopRightBottom(x, std::min(top, base), x + column - kBarGap,
                                                              std::max(top, base));
        if (bar.getHeight() < 2.0f) // a value at the base line still shows
            bar = bar.withSizeKeepingCentre(bar.getWidth(), 2.0f);
        // Beats of four steps alternate slightly, so a long lane can be counted.
        const auto colour = (i / 4) % 2 == 0 ? theme::hot : theme::hotSoft;
        // Inactive steps keep their bars but draw them faint.
        g.setColour(steps[index].active == 1 ? colour : colour.withAlpha(0.35f));
        g.fillRect(bar);
    }
}

int StepLanes::stepAt(int x) const
{
    const auto area = barArea();
    if (area.getWidth() <= 0)
        return 0;
    // An integer proportional map: with width 320 and 16 steps, x at 100 past the left edge gives
    // 100 * 16 / 320 = 5. The clamp sends drags beyond either edge to the first or last step.
    return std::clamp((x - area.getX()) * count / area.getWidth(), 0, count - 1);
}

float StepLanes::valueAt(int y) const
{
    const auto area = barArea();
    const auto& range = ostrel::stepFieldRange(shownField);
    // The y axis is inverted so the bottom is the minimum and the top the maximum. A zero-height
    // area gives the minimum.
    const float t =
        area.getHeight() > 0
            ? std::clamp(static_cast<float>(area.getBottom() - y) / static_cast<float>(area.getHeight()),
                         0.0f, 1.0f)
            : 0.0f;
    const float value = range.minimum + t * (range.maximum - range.minimum);
    // The knobs' steps: whole numbers, or hundredths.
    return range.whole ? std::round(value)
                       : std::clamp(std::round(value * 100.0f) / 100.0f, range.minimum, range.maximum);
}

void StepLanes::drawTo(juce::Point<int> p)
{
    const int step = stepAt(p.x);
    const float value = valueAt(p.y);
    std::vector<StepValue> changes;
    // From the step set last to this one, so that a quick drag leaves no gaps.
    const int from = lastStep < 0 ? step : lastStep;
    const int direction = step >= from ? 1 : -1;
    for (int s = from;; s += direction)
    {
        // The step set last is skipped unless the pointer is still on it. With lastStep 2 and the
        // pointer now on 6, steps 3, 4, 5 and 6 all get the current value.
        if (s != lastStep || s == step)
            changes.push_back({s, value});
        if (s == step)
            break;
    }
    lastStep = step;
    for (const auto& c : changes)
        ostrel::setStepField(steps[static_cast<size_t>(c.step)], shownField, c.value);
    repaint();
    if (onDraw)
        onDraw(changes);
}

void StepLanes::mouseDown(const juce::MouseEvent& e)
{
    // A press on the button row or outside the bars starts no drawing.
    if (!barArea().contains(e.getPosition()))
        return;
    drawing = true;
    // Resetting lastStep makes the first point set only its own step.
    lastStep = -1;
    if (onDrawStart)
        onDrawStart();
    drawTo(e.getPosition());
}

void StepLanes::mouseDrag(const juce::MouseEvent& e)
{
    if (drawing)
        drawTo(e.getPosition());
}

void StepLanes::mouseUp(const juce::MouseEvent&)
{
    // onDrawEnd fires only for a drawing that began inside the bars, pairing it with onDrawStart.
    if (!drawing)
        return;
    drawing = false;
    if (onDrawEnd)
        onDrawEnd();
}

} // namespace gravlox
