/*
 * Fills a rounded panel, either flat in the theme's panel colour or, when emphasised, with a
 * diagonal gradient that ends in that colour at the bottom-right, then strokes a one-pixel outline
 * whose colour also follows `emphasised`.
 */
#include "ui/controls/PaintPanel.h"

#include "ui/controls/Theme.h"

namespace gravlox
{

void paintPanel(juce::Graphics& g, juce::Rectangle<float> bounds, bool emphasised)
{
    constexpr float kCorner = 5.0f;
    constexpr float kOutline = 1.0f;

    if (emphasised)
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF2A1D1Du), bounds.getTopLeft(), theme::panel,
                                               bounds.getBottomRight(), false));
    else
        g.setColour(theme::panel);
    g.fillRoundedRectangle(bounds, kCorner);

    // The outline is moved in half a pixel and made one pixel smaller, so the 1 px stroke lands on
    // whole pixels inside the fill; jmax keeps the size from going negative for bounds under 1 px.
    const auto outline = juce::Rectangle<float>(bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                                juce::jmax(bounds.getWidth() - 1.0f, 0.0f),
                                                juce::jmax(bounds.getHeight() - 1.0f, 0.0f));
    g.setColour(emphasised ? juce::Colour(0xFF5D3A35u) : theme::line);
    g.drawRoundedRectangle(outline, kCorner, kOutline);
}

} // namespace gravlox
