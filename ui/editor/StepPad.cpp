#include "ui/editor/StepPad.h"

#include "ui/controls/Theme.h"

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

} // namespace

StepPad::StepPad(int stepIndex) : juce::Button("Step " + juce::String(stepIndex + 1)), index(stepIndex)
{
    setTitle(getName());
    setDescription("Toggle step " + juce::String(stepIndex + 1) + ". Shift-click toggles its accent.");
    setTooltip(getDescription());
}

void StepPad::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto beat = beatColour(index);
    const float a = inPattern ? 1.0f : 0.3f;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto pad = getLocalBounds().toFloat().reduced(2.0f);

    auto base = active ? beat : theme::panelRaised;
    if (down)
        base = brightened(base, 1.15f);
    else if (highlighted || playing)
        base = brightened(base, active ? 1.12f : 1.3f);
    g.setColour(base.withMultipliedAlpha(a));
    g.fillRoundedRectangle(pad, 5.0f);

    if (!active)
    {
        g.setColour(beat.withMultipliedAlpha(0.7f * a));
        g.fillRoundedRectangle(7.0f, 6.0f, w - 14.0f, 2.5f, 1.2f);
    }
    if (slide)
    {
        g.setColour((active ? kDarkMark : theme::muted).withMultipliedAlpha(a));
        g.fillRoundedRectangle(7.0f, h - 9.0f, w - 14.0f, 2.5f, 1.0f);
    }
    if (accent)
    {
        juce::Path triangle;
        triangle.addTriangle(w - 14.0f, 2.0f, w - 2.0f, 2.0f, w - 2.0f, 14.0f);
        g.setColour((active ? juce::Colour(0xcc180f0cu) : beat).withMultipliedAlpha(a));
        g.fillPath(triangle);
    }

    g.setColour((active ? juce::Colour(0xbf180f0cu) : theme::dim).withMultipliedAlpha(a));
    g.setFont(theme::font(10.0f, true));
    g.drawText(juce::String(index + 1), 7, 10, getWidth() - 14, 12, juce::Justification::topLeft, false);

    if (playing)
    {
        g.setColour(theme::ink.withAlpha(static_cast<juce::uint8>(0xe6)).withMultipliedAlpha(a));
        g.drawRoundedRectangle(3.0f, 3.0f, w - 6.0f, h - 6.0f, 4.0f, 1.5f);
    }
    if (selected)
    {
        g.setColour(theme::ink.withMultipliedAlpha(a));
        g.drawRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 6.0f, 2.0f);
    }
}

} // namespace gravlox
