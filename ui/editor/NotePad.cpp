/*
 * Draws one audition pad as a rounded button, with its note name on the left and its key in
 * capitals at the bottom right. The pad lights when held down or toggled on. A root pad that is
 * not lit gets its own warm fill, border and a small dot.
 */
#include "ui/editor/NotePad.h"

#include "ui/controls/Theme.h"

namespace gravlox
{

NotePad::NotePad(const juce::String& note, const juce::String& key, bool root)
    : juce::Button(note), noteName(note), keyName(key), isRoot(root)
{
}

void NotePad::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    constexpr float kCorner = 10.0f;
    // Insets by 3 pixels, or by half the size when the pad is smaller than that, so the rectangle
    // never turns negative.
    const auto r = getLocalBounds().toFloat().reduced(std::min(3.0f, static_cast<float>(getWidth()) / 2.0f),
                                                      std::min(3.0f, static_cast<float>(getHeight()) / 2.0f));
    const bool lit = down || getToggleState();
    const bool rootUnlit = isRoot && !lit;

    if (lit)
    {
        g.setColour(theme::hot.withAlpha(juce::uint8(0x47)));
        // The glow is drawn first and reaches 4 pixels beyond the body, which covers all of it
        // except a halo.
        g.fillRoundedRectangle(r.expanded(4.0f), 12.0f);
    }
    const auto top = lit ? theme::hot : rootUnlit ? juce::Colour(0xFF3A2521u) : theme::panelRaised;
    const auto bottom = lit ? theme::hot.darker(0.3f) : theme::sunk;
    g.setGradientFill(juce::ColourGradient(top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle(r, kCorner);

    // Border priority: lit first, then an unlit root, then hover, then the plain line.
    g.setColour(lit           ? theme::hot.brighter(0.3f)
                : rootUnlit   ? juce::Colour(0xFF7A4238u)
                : highlighted ? theme::muted.withAlpha(juce::uint8(0x80))
                              : theme::line);
    g.drawRoundedRectangle(r.reduced(0.5f), kCorner, 1.0f);

    const juce::Rectangle<int> textArea(15, 11, std::max(getWidth() - 24, 0), std::max(getHeight() - 16, 0));
    g.setFont(theme::font(17.0f, true));
    g.setColour(lit ? theme::onHot : theme::ink);
    g.drawText(noteName, textArea, juce::Justification::centredLeft, false);

    g.setFont(theme::font(10.0f, true).withExtraKerningFactor(0.16f));
    g.setColour(lit ? juce::Colour(0xB2180F0Cu) : theme::dim);
    g.drawText(keyName.toUpperCase(), textArea, juce::Justification::bottomRight, false);

    if (rootUnlit)
    {
        g.setColour(theme::hot);
        g.fillEllipse(r.getRight() - 14.0f, r.getY() + 8.0f, 6.0f, 6.0f);
    }
}

} // namespace gravlox
