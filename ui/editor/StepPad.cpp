#include "ui/editor/StepPad.h"

#include "ui/controls/Theme.h"

#include <algorithm>
#include <array>

namespace gravlox
{

namespace
{

const juce::Colour kDarkMark{0xff180f0cu};

// One colour per beat of a bar of sixteen steps.
juce::Colour beatColour(int index)
{
    static const std::array<juce::Colour, 4> colours{theme::hot, juce::Colour(0xffff9a3cu),
                                                     juce::Colour(0xfff2cf4au), juce::Colour(0xfff1e6d2u)};
    return colours[static_cast<size_t>((index % 16) / 4)];
}

juce::Colour brightened(juce::Colour c, float factor)
{
    const auto lift = [factor](juce::uint8 v) {
        return static_cast<juce::uint8>(juce::roundToInt(255.0f - (255.0f - static_cast<float>(v)) / factor));
    };
    return juce::Colour(lift(c.getRed()), lift(c.getGreen()), lift(c.getBlue()), c.getAlpha());
}

// The part of an active pad above its velocity: its colour, well towards the empty pad's.
constexpr float kUnfilledShare = 0.55f;

} // namespace

StepPad::StepPad(int stepIndex) : juce::Button("Step " + juce::String(stepIndex + 1)), index(stepIndex)
{
    setTitle(getName());
    setDescription("Toggle step " + juce::String(stepIndex + 1) +
                   ". Shift-click toggles its accent, right-click or Alt-click selects it.");
    setTooltip(getDescription());
    // The page takes the keys (arrows, Space); a pad with the focus would keep them from it.
    setWantsKeyboardFocus(false);
}

void StepPad::mouseDown(const juce::MouseEvent& e)
{
    if (onPress)
        onPress(e);
}

void StepPad::mouseDrag(const juce::MouseEvent& e)
{
    if (onDrag)
        onDrag(e);
}

void StepPad::mouseUp(const juce::MouseEvent& e)
{
    if (onRelease)
        onRelease(e);
}

void StepPad::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto beat = beatColour(index);
    const float a = inPattern ? 1.0f : 0.3f;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto pad = getLocalBounds().toFloat().reduced(2.0f);

    const float lift = down ? 1.15f : (highlighted || playing) ? (active ? 1.12f : 1.3f) : 1.0f;
    if (active)
    {
        // The beat colour rises from the bottom as high as the velocity.
        const auto full = brightened(beat, lift);
        g.setColour(brightened(beat.interpolatedWith(theme::panelRaised, kUnfilledShare), lift)
                        .withMultipliedAlpha(a));
        g.fillRoundedRectangle(pad, 5.0f);
        const float level = std::clamp(velocity, 0.0f, 1.0f) * pad.getHeight();
        g.saveState();
        g.reduceClipRegion(pad.withTop(pad.getBottom() - level).toNearestIntEdges());
        g.setColour(full.withMultipliedAlpha(a));
        g.fillRoundedRectangle(pad, 5.0f);
        g.restoreState();
    }
    else
    {
        g.setColour(brightened(theme::panelRaised, lift).withMultipliedAlpha(a));
        g.fillRoundedRectangle(pad, 5.0f);
        g.setColour(beat.withMultipliedAlpha(0.7f * a));
        g.fillRoundedRectangle(7.0f, 6.0f, w - 14.0f, 2.5f, 1.2f);
    }

    const auto mark = (active ? kDarkMark : theme::muted).withMultipliedAlpha(a);
    if (chance < 1.0f)
    {
        // A dotted edge: the step plays only sometimes.
        juce::Path edge;
        edge.addRoundedRectangle(pad.reduced(2.0f), 4.0f);
        juce::Path dots;
        const std::array<float, 2> dashes{2.0f, 3.0f};
        juce::PathStrokeType(1.5f).createDashedStroke(dots, edge, dashes.data(), 2);
        g.setColour(active ? kDarkMark.withAlpha(0.8f * a) : beat.withMultipliedAlpha(a));
        g.fillPath(dots);
    }
    if (slide)
    {
        g.setColour(mark);
        g.fillRoundedRectangle(7.0f, h - 9.0f, w - 14.0f, 2.5f, 1.0f);
    }
    if (accent)
    {
        juce::Path triangle;
        triangle.addTriangle(w - 14.0f, 2.0f, w - 2.0f, 2.0f, w - 2.0f, 14.0f);
        g.setColour((active ? juce::Colour(0xcc180f0cu) : beat).withMultipliedAlpha(a));
        g.fillPath(triangle);
    }
    if (timing != 0.0f)
    {
        // A tick on the top edge, moved from the middle as far as the step is moved.
        const float x = w * 0.5f + std::clamp(timing / 0.49f, -1.0f, 1.0f) * (w * 0.5f - 14.0f);
        juce::Path tick;
        tick.addTriangle(x - 3.5f, 2.0f, x + 3.5f, 2.0f, x, 7.0f);
        g.setColour(active ? kDarkMark.withMultipliedAlpha(a) : theme::ink.withMultipliedAlpha(a));
        g.fillPath(tick);
    }

    // Beyond the pattern's length the pad fades, but its number stays readable (at least 3:1, also
    // on the palest faded beat colour); on an active pad the number is opaque, as the fill above a
    // low velocity is dark.
    g.setColour(inPattern ? (active ? kDarkMark : theme::dim) : theme::dim.withMultipliedAlpha(0.9f));
    g.setFont(theme::font(10.0f, true));
    g.drawText(juce::String(index + 1), 7, 10, getWidth() - 14, 12, juce::Justification::topLeft, false);

    // What the step plays beside its note: its pitch offset and its ratchets, on a line above
    // the slide strip.
    const juce::Rectangle<int> fieldsLine(6, getHeight() - 22, getWidth() - 12, 12);
    g.setColour((active ? kDarkMark : theme::ink).withMultipliedAlpha(a));
    g.setFont(theme::font(11.0f, true));
    if (pitch != 0)
        g.drawText((pitch > 0 ? "+" : "") + juce::String(pitch), fieldsLine, juce::Justification::left,
                   false);
    if (repeats > 1)
        g.drawText(juce::String::fromUTF8("\xc3\x97") + juce::String(repeats), fieldsLine,
                   juce::Justification::right, false);

    if (playing)
    {
        // A light bar along the bottom edge, unlike the selection's outline and the slide's dark
        // strip; its dark edge keeps it apart from the palest fill.
        const juce::Rectangle<float> bar(4.0f, h - 6.5f, w - 8.0f, 4.0f);
        g.setColour(theme::ink.withMultipliedAlpha(a));
        g.fillRoundedRectangle(bar, 2.0f);
        g.setColour(kDarkMark.withAlpha(0.85f * a));
        g.drawRoundedRectangle(bar.expanded(0.5f), 2.5f, 1.0f);
    }
    if (selected)
    {
        g.setColour(theme::ink.withMultipliedAlpha(a));
        g.drawRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 6.0f, 2.0f);
    }
}

} // namespace gravlox
