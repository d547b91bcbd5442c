/*
 * Tests gravlox's LookAndFeel on real JUCE controls: rotary knob geometry and drawing, text-button
 * fonts and fills, the toggle switch, combo-box text placement and the linear value bar. Each test
 * installs the look, paints the control with paintToImage and samples colours at computed points.
 * The samples are compared with theme colours within small tolerances, and KeepImageOnFailure
 * keeps the image of a failing check. Knob and ButtonImage detach the look in their destructors.
 */
#include "ui/controls/LookAndFeel.h"
#include "ui/controls/Theme.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace gravlox;
using gravlox::test::colourAt;
using gravlox::test::coloursMatch;
using gravlox::test::countColour;
using gravlox::test::paintToImage;

constexpr float kPi = juce::MathConstants<float>::pi;
// The sweep runs 1.5 π (270°), measured clockwise from straight up; its middle, 2 π, points
// straight up.
constexpr float kStart = 1.25f * kPi;
constexpr float kEnd = 2.75f * kPi;

TEST(RotaryGeometry, FollowsKnobSize)
{
    struct Case
    {
        float size, radius, thickness, body;
    };
    // In every case the expected radius is size / 2 − 2, and the thickness is 0.055 × size clamped
    // to [2.5, 5].
    const Case cases[] = {
        {40.0f, 18.0f, 2.5f, 11.0f},  // 40 * 0.055 = 2.2, raised to the minimum
        {120.0f, 58.0f, 5.0f, 44.0f}, // 6.6, limited to the maximum
        {60.0f, 28.0f, 3.3f, 18.76f}, // in between: size * 0.055
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        const auto g = rotaryGeometry(c.size);
        EXPECT_FLOAT_EQ(g.radius, c.radius);
        EXPECT_FLOAT_EQ(g.arcThickness, c.thickness);
        // The arc radius sits one arc thickness inside the outer radius, e.g. 58 − 5 = 53 at 120
        // px.
        EXPECT_FLOAT_EQ(g.arcRadius, c.radius - c.thickness);
        EXPECT_NEAR(g.bodyRadius, c.body, 1e-4f);
    }
}

// A rotary slider of `size` pixels with the look, at proportional position `position`.
struct Knob
{
    // The range 0..1 makes the value equal to the proportion of the sweep; the look reads the
    // "bipolar" property to choose where the value arc starts.
    explicit Knob(int size, double position, bool bipolar)
    {
        slider.setLookAndFeel(&lookAndFeel);
        slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setRotaryParameters(kStart, kEnd, true);
        slider.setRange(0.0, 1.0);
        slider.setValue(position, juce::dontSendNotification);
        slider.getProperties().set("bipolar", bipolar);
        slider.setBounds(0, 0, size, size);
    }
    // Runs before the members are destroyed, so the slider is detached from lookAndFeel before
    // either goes.
    ~Knob() { slider.setLookAndFeel(nullptr); }

    // The colour on the arcs' circle at `angle` (clockwise from straight up).
    juce::Colour arcColour(const juce::Image& image, float angle) const
    {
        // Samples on the circle of radius arcRadius about the centre: x = c + r sin, y = c − r
        // cos. The − 0.5 turns a coordinate into the index of the pixel that covers it.
        const auto g = rotaryGeometry(static_cast<float>(slider.getWidth()));
        const float c = static_cast<float>(slider.getWidth()) / 2.0f;
        return colourAt(image, juce::roundToInt(c + g.arcRadius * std::sin(angle) - 0.5f),
                        juce::roundToInt(c - g.arcRadius * std::cos(angle) - 0.5f));
    }

    LookAndFeel lookAndFeel;
    juce::Slider slider;
};

float angleAt(float proportion)
{
    // Maps a proportion to an angle, e.g. 0.5 gives 2 π, which is straight up.
    return kStart + proportion * (kEnd - kStart);
}

TEST(RotaryKnob, ValueArcRunsFromItsOrigin)
{
    struct Case
    {
        const char* what;
        double position;
        bool bipolar;
        float hotAt;   // a proportion of the sweep where the value arc lies (negative: none)
        float trackAt; // one where only the track shows
    };
    // A bipolar arc starts at the middle of the sweep, and a unipolar one at its start, so "no
    // arc" means the value sits at its origin.
    const Case cases[] = {
        {"unipolar at half: arc from the start", 0.5, false, 0.25f, 0.75f},
        {"unipolar at the end", 1.0, false, 0.9f, -1.0f},
        {"bipolar at the minimum: arc from the middle back to the start", 0.0, true, 0.25f, 0.75f},
        {"bipolar at the maximum", 1.0, true, 0.75f, 0.25f},
        {"bipolar at its centre: no arc", 0.5, true, -1.0f, 0.25f},
        {"unipolar at the start: no arc", 0.0, false, -1.0f, 0.5f},
    };
    // 40 px uses the minimum arc thickness and 120 px the maximum, so both clamps are covered.
    for (const int size : {40, 120})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(size) + " px, " + c.what);
            Knob knob(size, c.position, c.bipolar);
            const auto image = paintToImage(knob.slider);
            const gravlox::test::KeepImageOnFailure keep(image, "knob");
            if (c.hotAt >= 0.0f)
            {
                EXPECT_PRED3(coloursMatch, knob.arcColour(image, angleAt(c.hotAt)), theme::hot, 3);
            }
            else
            {
                // With no arc, no pixel anywhere may be within 40 of theme::hot.
                EXPECT_EQ(countColour(image, theme::hot, image.getBounds(), 40), 0);
            }
            if (c.trackAt >= 0.0f)
            {
                EXPECT_PRED3(coloursMatch, knob.arcColour(image, angleAt(c.trackAt)), theme::track, 3);
            }
        }
}

TEST(RotaryKnob, DrawsWellBodyAndPointer)
{
    Knob knob(120, 0.5, false);
    const auto image = paintToImage(knob.slider);
    const gravlox::test::KeepImageOnFailure keep(image, "knob");
    const auto g = rotaryGeometry(120.0f);
    // The well shows between the arcs and the body, straight below the centre.
    const int between = juce::roundToInt(60.0f + (g.bodyRadius + g.arcRadius - g.arcThickness) / 2.0f);
    EXPECT_PRED3(coloursMatch, colourAt(image, 60, between), theme::sunk, 2);
    // At half the value points straight up: the pointer is ink, the body beside it is not.
    EXPECT_PRED3(coloursMatch, colourAt(image, 60, juce::roundToInt(60.0f - 0.6f * g.bodyRadius)), theme::ink,
                 3);
    EXPECT_FALSE(
        coloursMatch(colourAt(image, 60, juce::roundToInt(60.0f + 0.6f * g.bodyRadius)), theme::ink, 30));
    // Nothing is drawn outside the well.
    EXPECT_PRED3(coloursMatch, colourAt(image, 1, 1), juce::Colours::black, 0);
}

TEST(RotaryKnob, DisabledGreysArcAndPointer)
{
    Knob knob(120, 1.0, false);
    knob.slider.setEnabled(false);
    const auto image = paintToImage(knob.slider);
    const gravlox::test::KeepImageOnFailure keep(image, "knob");
    // A full value arc would be hot at mid-sweep; disabled, it is dim there and hot nowhere.
    EXPECT_PRED3(coloursMatch, knob.arcColour(image, angleAt(0.5f)), theme::dim, 3);
    EXPECT_EQ(countColour(image, theme::hot, image.getBounds(), 40), 0);
}

TEST(TextButtonLook, FontFollowsButtonHeight)
{
    LookAndFeel lookAndFeel;
    juce::TextButton button("PLAY");
    // The expected sizes fit height × 0.36 clamped to [11, 14]; for example 35 gives 12.6, 30
    // gives 10.8 raised to 11, and 50 gives 18 limited to 14.
    const std::pair<int, float> cases[] = {{20, 11.0f}, {30, 11.0f}, {35, 12.6f}, {50, 14.0f}, {80, 14.0f}};
    for (const auto& [height, points] : cases)
    {
        SCOPED_TRACE(height);
        const auto font = lookAndFeel.getTextButtonFont(button, height);
        EXPECT_NEAR(font.getHeight(), points, 1e-4f);
        EXPECT_TRUE(font.isBold());
        EXPECT_EQ(font.getTypefacePtr(), theme::typeface(true));
    }
}

struct ButtonImage
{
    explicit ButtonImage(juce::Button& b, int width, int height) : button(b)
    {
        button.setLookAndFeel(&lookAndFeel);
        button.setBounds(0, 0, width, height);
    }
    // The button is declared before this helper in each test and outlives it, so without this it
    // would keep pointing at the destroyed look.
    ~ButtonImage() { button.setLookAndFeel(nullptr); }
    juce::Image paint() { return paintToImage(button); }

    LookAndFeel lookAndFeel;
    juce::Button& button;
};

TEST(TextButtonLook, FillsByStateAndFadesWhenDisabled)
{
    struct Case
    {
        const char* what;
        bool on, enabled;
        juce::Colour fill; // over the black test background
    };
    // Disabled, the raised panel colour is drawn at 45 % alpha over black.
    const Case cases[] = {
        {"off", false, true, theme::panelRaised},
        {"on", true, true, theme::hot},
        {"disabled", false, false,
         juce::Colours::black.overlaidWith(theme::panelRaised.withMultipliedAlpha(0.45f))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::TextButton button;
        button.setToggleState(c.on, juce::dontSendNotification);
        button.setEnabled(c.enabled);
        ButtonImage look(button, 100, 30);
        const auto image = look.paint();
        const gravlox::test::KeepImageOnFailure keep(image, "button");
        EXPECT_PRED3(coloursMatch, colourAt(image, 5, 15), c.fill, 2);
        // The top edge at (50, 0) shows the line colour as an outline when off, and the fill
        // itself when on.
        EXPECT_PRED3(coloursMatch, colourAt(image, 50, 0), c.on ? c.fill : theme::line, 2);
    }
}

TEST(TextButtonLook, DisabledTextAtHalfAlpha)
{
    juce::TextButton button("MMMM");
    button.setEnabled(false);
    ButtonImage look(button, 120, 40);
    const auto image = look.paint();
    const gravlox::test::KeepImageOnFailure keep(image, "button");
    const auto background = juce::Colours::black.overlaidWith(theme::panelRaised.withMultipliedAlpha(0.45f));
    // Disabled text is ink at half alpha over the faded background; more than ten such pixels are
    // required and none at full ink.
    const auto text = background.overlaidWith(theme::ink.withMultipliedAlpha(0.5f));
    EXPECT_GT(countColour(image, text, image.getBounds(), 3), 10);
    EXPECT_EQ(countColour(image, theme::ink, image.getBounds(), 20), 0);
}

TEST(SwitchLook, TrackAndKnobFollowState)
{
    struct Case
    {
        const char* what;
        bool on, enabled;
        juce::Colour track, knobAt11, knobAt27, label;
    };
    // (11, 15) and (27, 15) are the knob's two ends of travel. Off, the ink knob sits at 11 with
    // track at 27; on, the track is hot at 11 and the onHot knob sits at 27.
    const Case cases[] = {
        {"off", false, true, theme::track, theme::ink, theme::track, theme::muted},
        {"on", true, true, theme::hot, theme::hot, theme::onHot, theme::ink},
        {"disabled on: track kept, label greyed", true, false, theme::hot, theme::hot, theme::onHot,
         theme::dim},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::ToggleButton toggle("MMMMMM");
        toggle.setToggleState(c.on, juce::dontSendNotification);
        toggle.setEnabled(c.enabled);
        ButtonImage look(toggle, 160, 30);
        const auto image = look.paint();
        const gravlox::test::KeepImageOnFailure keep(image, "switch");
        EXPECT_PRED3(coloursMatch, colourAt(image, 11, 7), c.track, 2); // above the knob
        EXPECT_PRED3(coloursMatch, colourAt(image, 11, 15), c.knobAt11, 2);
        EXPECT_PRED3(coloursMatch, colourAt(image, 27, 15), c.knobAt27, 2);
        // The label right of the switch, in its state's colour.
        EXPECT_PRED3(coloursMatch, gravlox::test::brightestIn(image, {44, 0, 116, 30}), c.label, 3);
    }
}

TEST(ComboBoxLook, FontAndTextPlacementFollowHeight)
{
    LookAndFeel lookAndFeel;
    juce::ComboBox box;
    juce::Label label;
    // The expected sizes fit height × 0.42 clamped to [12, 15]: 34 gives 14.28, 20 is raised to
    // 12, and 60 is limited to 15.
    const std::pair<int, float> cases[] = {{20, 12.0f}, {34, 14.28f}, {60, 15.0f}};
    for (const auto& [height, points] : cases)
    {
        SCOPED_TRACE(height);
        box.setSize(200, height);
        lookAndFeel.positionComboBoxText(box, label);
        // The label is inset 10 px on the left and 1 px top and bottom, and ends 28 px before the
        // right edge (200 − 10 − 162).
        EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(10, 1, 162, height - 2));
        EXPECT_NEAR(label.getFont().getHeight(), points, 1e-4f);
        EXPECT_EQ(label.getFont().getTypefacePtr(), theme::typeface(false));
    }
}

TEST(ValueBarLook, FillsUpToTheValueInsideAThemedWell)
{
    // A tempo-style bar: 20..400 with the value's text on top, the fill a translucent accent.
    LookAndFeel lookAndFeel;
    juce::Slider bar(juce::Slider::LinearBar, juce::Slider::TextBoxLeft);
    bar.setLookAndFeel(&lookAndFeel);
    bar.setRange(20.0, 400.0, 1.0);
    bar.setTextValueSuffix(" BPM");
    // The fill is set through trackColourId as a translucent hot, so filled well pixels are sunk
    // overlaid with it.
    const auto fill = theme::hot.withAlpha(juce::uint8(0x59));
    bar.setColour(juce::Slider::trackColourId, fill);
    bar.setBounds(0, 0, 130, 34);

    bar.setValue(20.0, juce::dontSendNotification);
    auto image = paintToImage(bar);
    // At the minimum, both the left end and the right end show the bare well.
    EXPECT_PRED3(coloursMatch, colourAt(image, 6, 17), theme::sunk, 2); // nothing filled at the minimum
    EXPECT_PRED3(coloursMatch, colourAt(image, 124, 17), theme::sunk, 2);
    EXPECT_PRED3(coloursMatch, colourAt(image, 65, 0), theme::line, 2); // outline, top and bottom
    EXPECT_PRED3(coloursMatch, colourAt(image, 65, 33), theme::line, 2);
    EXPECT_PRED3(coloursMatch, gravlox::test::brightestIn(image, {30, 8, 70, 18}), theme::ink, 3); // "20 BPM"

    // 120 BPM: filled over the first 100 / 380 of the bar, with a bright edge at the value;
    // the well goes on to the right end.
    bar.setValue(120.0, juce::dontSendNotification);
    image = paintToImage(bar);
    // (120 − 20) / 380 ≈ 0.26 of 130 px is about 34 px. So x = 6 is filled, x = 33 falls on the
    // bright edge and x = 38 is past it.
    EXPECT_PRED3(coloursMatch, colourAt(image, 6, 17), theme::sunk.overlaidWith(fill), 2);
    EXPECT_PRED3(coloursMatch, colourAt(image, 33, 17), theme::hot, 2);
    EXPECT_PRED3(coloursMatch, colourAt(image, 38, 17), theme::sunk, 2);
    EXPECT_PRED3(coloursMatch, colourAt(image, 124, 17), theme::sunk, 2);
    // Detaches the look before the bar, declared after it, is destroyed.
    bar.setLookAndFeel(nullptr);
}

} // namespace
