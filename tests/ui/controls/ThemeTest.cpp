#include "ui/controls/Theme.h"
#include "ui/controls/PaintPanel.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using namespace gravlox;
using gravlox::test::colourAt;
using gravlox::test::coloursMatch;

// The test binary also runs with JUCE_FONT_PATH pointing at an empty folder
// (GRAVLOX_EXPECT_NO_SYSTEM_FONTS set): then the machine offers no font at all.
TEST(EmbeddedTypeface, IsWhatEveryFontOfTheThemeUses)
{
    if (std::getenv("GRAVLOX_EXPECT_NO_SYSTEM_FONTS") != nullptr)
    {
        ASSERT_TRUE(juce::Font::findAllTypefaceNames().isEmpty())
            << "the environment still offers system fonts";
    }

    for (const bool bold : {false, true})
    {
        SCOPED_TRACE(bold ? "bold" : "regular");
        const auto embedded = theme::typeface(bold);
        ASSERT_NE(embedded, nullptr);
        EXPECT_EQ(embedded->getName(), "Liberation Sans");
        EXPECT_EQ(embedded->getStyle(), bold ? "Bold" : "Regular");

        // Fonts derived the way the controls derive them keep the embedded typeface.
        const auto font = theme::font(12.5f, bold);
        EXPECT_FLOAT_EQ(font.getHeight(), 12.5f);
        EXPECT_EQ(font.isBold(), bold);
        EXPECT_EQ(font.getTypefacePtr(), embedded);
        EXPECT_EQ(font.withExtraKerningFactor(0.16f).getTypefacePtr(), embedded);
        EXPECT_EQ(font.withHeight(27.0f).getTypefacePtr(), embedded);
    }
    EXPECT_NE(theme::typeface(false), theme::typeface(true));
}

TEST(EmbeddedTypeface, DrawsAndMeasuresText)
{
    // Bold is wider than regular, and the text is drawn (glyphs exist without system fonts).
    const juce::String text = "GRAVLOX 808";
    EXPECT_GT(theme::font(27.0f, true).getStringWidthFloat(text),
              theme::font(27.0f, false).getStringWidthFloat(text));
    EXPECT_GT(theme::font(27.0f, false).getStringWidthFloat(text), 100.0f);

    juce::Image image(juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g(image);
        g.fillAll(theme::background);
        g.setColour(theme::ink);
        g.setFont(theme::font(27.0f, true));
        g.drawText(text, 0, 0, 200, 40, juce::Justification::centredLeft);
    }
    const gravlox::test::KeepImageOnFailure keep(image, "text");
    const auto inked = gravlox::test::boundsOfColour(image, theme::ink, 10);
    EXPECT_GT(inked.getWidth(), 120);
    EXPECT_GT(inked.getHeight(), 15);
}

struct PanelCase
{
    bool emphasised;
    juce::Colour topLeftFill;
    juce::Colour outline;
};

TEST(PaintPanel, FillsAndOutlinesRoundedRectangle)
{
    const PanelCase cases[] = {
        {false, theme::panel, theme::line},
        {true, juce::Colour(0xFF2A1D1Du), juce::Colour(0xFF5D3A35u)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.emphasised ? "emphasised" : "plain");
        juce::Image image(juce::Image::ARGB, 120, 80, true);
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colours::white);
            paintPanel(g, {10.0f, 10.0f, 100.0f, 60.0f}, c.emphasised);
        }
        const gravlox::test::KeepImageOnFailure keep(image, "panel");
        // The outline runs along the first pixel row and column of the bounds.
        EXPECT_PRED3(coloursMatch, colourAt(image, 60, 10), c.outline, 2);
        EXPECT_PRED3(coloursMatch, colourAt(image, 10, 40), c.outline, 2);
        EXPECT_PRED3(coloursMatch, colourAt(image, 109, 40), c.outline, 2);
        // Inside: the fill (the gradient starts at the top-left corner).
        EXPECT_PRED3(coloursMatch, colourAt(image, 13, 13), c.topLeftFill, 4);
        EXPECT_PRED3(coloursMatch, colourAt(image, 106, 66), theme::panel, 4);
        // Rounded corners leave the corner pixel of the bounds (nearly) untouched.
        EXPECT_GT(colourAt(image, 10, 10).getBrightness(), 0.6f);
        EXPECT_PRED3(coloursMatch, colourAt(image, 9, 40), juce::Colours::white, 0);
    }
}

} // namespace
