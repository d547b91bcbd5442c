// Text stays readable: labels at least 4.5:1 against what they are drawn on, dimmed numbers at
// least 3:1 (contrast as relative luminance ratio, sRGB).
#include "ui/controls/Theme.h"
#include "ui/editor/StepPad.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

namespace theme = gravlox::theme;

// The label minimum applies to every pair in the theme test, while step numbers drawn dimmed on a
// pad only have to meet the looser 3:1 below.
constexpr double kLabel = 4.5;
constexpr double kDimmedNumber = 3.0;

// Each 8-bit channel is linearised with the sRGB transfer curve and then weighted, so the result
// runs from 0 for black to 1 for white. For white, every channel is 1 and the weights sum to
// 0.2126 + 0.7152 + 0.0722 = 1.0.
double luminance(juce::Colour c)
{
    const auto channel = [](juce::uint8 v)
    {
        const double s = v / 255.0;
        // Small values lie on the straight segment and the rest on the power curve. For v = 128, s
        // ≈ 0.502 and ((0.502 + 0.055) / 1.055)^2.4 ≈ 0.216.
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // Alpha is not read, so a colour counts as if it were drawn fully opaque.
    return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue());
}

double contrast(juce::Colour a, juce::Colour b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour always goes on top, so argument order does not matter and the ratio runs
    // from 1 to 21. The 0.05 keeps black from giving a zero divisor: white on black is 1.05 / 0.05
    // = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct ContrastCase
{
    const char* where;
    juce::Colour text;
    juce::Colour background;
    double minimum;
};

TEST(TextContrast, ThemeTextOnTheFillsThePagesDrawItOn)
{
    // This fill is not one of the theme's colours, so it is spelled out here.
    const juce::Colour emphasisedPanel{0xFF2A1D1Du}; // a section panel that stands out
    const ContrastCase cases[] = {
        {"ink on the window", theme::ink, theme::background, kLabel},
        {"ink on a panel", theme::ink, theme::panel, kLabel},
        {"ink on a button", theme::ink, theme::panelRaised, kLabel},
        {"muted label on the window", theme::muted, theme::background, kLabel},
        {"muted label on a panel", theme::muted, theme::panel, kLabel},
        {"muted text on a button", theme::muted, theme::panelRaised, kLabel},
        {"muted readout in a box", theme::muted, theme::sunk, kLabel},
        {"page blurb and PLAY caption", theme::dim, theme::background, kLabel},
        {"section subtitle", theme::dim, theme::panel, kLabel},
        {"section subtitle, emphasised", theme::dim, emphasisedPanel, kLabel},
        {"search hint in its field", theme::dim, theme::sunk, kLabel},
        {"dim text on a button", theme::dim, theme::panelRaised, kLabel},
        {"value readout", theme::hot, theme::panel, kLabel},
        {"value readout on a button", theme::hot, theme::panelRaised, kLabel},
        {"status warning", theme::hotSoft, theme::background, kLabel},
        {"ready status", theme::ready, theme::background, kLabel},
        {"dark text on hot", theme::onHot, theme::hot, kLabel},
    };
    // EXPECT rather than ASSERT, so every pair is checked even after one fails; `where` names the
    // failing pair.
    for (const auto& c : cases)
        EXPECT_GE(contrast(c.text, c.background), c.minimum) << c.where;
}

// The strongest contrast any pixel of `area` has against `fill`: the core of the glyphs.
double textContrastIn(const juce::Image& image, juce::Rectangle<int> area, juce::Colour fill)
{
    // Starting at 1.0, the ratio of a colour with itself, means an empty area or one painted only
    // in `fill` yields 1.0 and fails any minimum above it.
    double best = 1.0;
    // The rectangle is half-open: rows from getY() up to, but not including, getBottom(), and the
    // same for columns.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max(best, contrast(image.getPixelAt(x, y), fill));
    return best;
}

TEST(TextContrast, StepNumbersStayReadableOnEveryPad)
{
    constexpr int kWidth = 46;
    constexpr int kHeight = 74;
    // The box covers x 7..20 and y 10..21, and `beside` at x 30 lies to its right on the same pad.
    const juce::Rectangle<int> number(7, 10, 14, 12); // the number's top-left box (steps 1..16)
    const juce::Point<int> beside(30, 16);            // the pad's fill beside the number
    // Four step indices crossed with both values of `active` and `inPattern` give 16 renders, each
    // checked on its own.
    for (const int index : {0, 4, 8, 12})
        for (const bool active : {false, true})
            for (const bool inPattern : {true, false})
            {
                SCOPED_TRACE("step " + std::to_string(index + 1) + (active ? " on" : " off") +
                             (inPattern ? "" : ", beyond the pattern"));
                gravlox::StepPad pad(index);
                pad.active = active;
                pad.inPattern = inPattern;
                // With velocity at 0.3, the number lies in the part of the pad above the velocity.
                pad.velocity = 0.3f; // the number sits on the part above the velocity
                pad.setBounds(0, 0, kWidth, kHeight);
                // The image starts cleared. fillAll then makes every pixel the panel colour before
                // the pad paints, so any part the pad leaves unpainted reads as the page behind
                // it.
                juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
                {
                    juce::Graphics g(image);
                    g.fillAll(theme::panel);
                    pad.paintEntireComponent(g, true);
                }
                // It is built after the painting scope closes, so the Graphics has finished with
                // the image it holds.
                const gravlox::test::KeepImageOnFailure keep(image, "step-pad");
                // The fill is sampled from the rendered image rather than taken from the theme, so
                // whichever colour the pad uses for this state is what the number is measured
                // against.
                const auto fill = image.getPixelAt(beside.x, beside.y);
                EXPECT_GE(textContrastIn(image, number, fill), kDimmedNumber);
            }
}

} // namespace
