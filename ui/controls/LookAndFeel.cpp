/*
 * Draws the controls in the theme's colours. The constructor maps JUCE colour ids to theme
 * colours, and the overrides paint scroll bars, buttons, toggles, popup menus, combo boxes, linear
 * and rotary sliders and slider text boxes. Shared helpers put 1-pixel outlines on whole pixels,
 * stroke arcs by angle and draw a bar slider as a filled value box. rotaryGeometry sizes a knob's
 * rings from its diameter. isBipolar reads a component's "bipolar" property so that value fills
 * start at the middle instead of the minimum.
 */
#include "ui/controls/LookAndFeel.h"

#include "ui/controls/Theme.h"

#include <cmath>

namespace gravlox
{
namespace
{

// The focus ring colour for value bars, toggles, combo boxes and sliders; text buttons draw a
// stronger ring of their own.
const juce::Colour kFocusRing = theme::ink.withAlpha(juce::uint8(0xCC));
// The selection highlight for slider text boxes and text editors.
const juce::Colour kHighlight = theme::hot.withAlpha(juce::uint8(0x59));

// With y growing downward, angle 0 gives the point straight above the centre and pi/2 the point to
// its right.
juce::Point<float> pointOnCircle(juce::Point<float> centre, float radius, float angle)
{
    // Angles run clockwise from straight up.
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

// The ends are sorted, so a caller may pass them in either order, as a bipolar fill left of the
// middle does; both ends get rounded caps.
void strokeArc(juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, juce::jmin(from, to), juce::jmax(from, to),
                      true);
    g.strokePath(arc,
                 juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The local bounds less half a pixel on each side, where 1-pixel outlines fall on whole pixels.
juce::Rectangle<float> outlineBounds(const juce::Component& c)
{
    // A component 0 or 1 pixel across gets a zero size here rather than a negative one.
    return {0.5f, 0.5f, juce::jmax(static_cast<float>(c.getWidth()) - 1.0f, 0.0f),
            juce::jmax(static_cast<float>(c.getHeight()) - 1.0f, 0.0f)};
}

// A horizontal bar slider as a value box: a sunken well with the value filled in from the left
// in the slider's track colour, a bright edge at the value and the text box's value on top.
void drawValueBar(juce::Graphics& g, juce::Slider& slider, float sliderPos)
{
    constexpr float kCorner = 4.0f;
    const auto well = outlineBounds(slider);
    const bool enabled = slider.isEnabled();

    g.setColour(theme::sunk);
    g.fillRoundedRectangle(well, kCorner);

    // The value position is clamped to the well; at or left of its left edge nothing is filled.
    const float edge = juce::jlimit(well.getX(), well.getRight(), sliderPos);
    if (edge > well.getX())
    {
        // Clipping to the rounded well keeps the square fill and edge out of its corners; the
        // saved state restores the clip when this block ends.
        juce::Graphics::ScopedSaveState clip(g);
        juce::Path shape;
        shape.addRoundedRectangle(well, kCorner);
        g.reduceClipRegion(shape);
        const auto fill = slider.findColour(juce::Slider::trackColourId);
        // A disabled slider shows its track colour fully desaturated.
        g.setColour(enabled ? fill : fill.withSaturation(0.0f));
        g.fillRect(well.withRight(edge));
        g.setColour(enabled ? theme::hot : theme::dim);
        // The 2-pixel bright edge lies just left of the value position, inside the fill.
        g.fillRect(juce::Rectangle<float>(edge - 2.0f, well.getY(), 2.0f, well.getHeight()));
    }

    // The outline shows focus first, then hover or drag, else the plain line colour.
    g.setColour(slider.hasKeyboardFocus(true)    ? kFocusRing
                : slider.isMouseOverOrDragging() ? theme::muted.withAlpha(juce::uint8(0x99))
                                                 : theme::line);
    g.drawRoundedRectangle(well, kCorner, 1.0f);
}

} // namespace

// Example: size 60 gives radius 28 and thickness 3.3 (5.5% of 60, within 2.5..5). The returned
// values are then 28, 3.3, 24.7 for the arc and 18.76 for the body (28 less 2.8 thicknesses).
RotaryGeometry rotaryGeometry(float size) noexcept
{
    const float radius = size / 2.0f - 2.0f;
    const float thickness = juce::jlimit(2.5f, 5.0f, size * 0.055f);
    return {radius, thickness, radius - thickness, radius - 2.8f * thickness};
}

bool isBipolar(const juce::Component& component)
{
    // A missing property reads as false.
    return static_cast<bool>(component.getProperties().getWithDefault("bipolar", false));
}

LookAndFeel::LookAndFeel()
{
    // Each JUCE colour id is paired with its theme colour; components that look up these ids get
    // the theme without setting colours themselves.
    const std::pair<int, juce::Colour> themeColours[] = {
        {juce::ResizableWindow::backgroundColourId, theme::background},
        {juce::Label::textColourId, theme::ink},
        {juce::Slider::rotarySliderFillColourId, theme::hot},
        {juce::Slider::rotarySliderOutlineColourId, theme::track},
        {juce::Slider::trackColourId, theme::hot},
        {juce::Slider::backgroundColourId, theme::track},
        {juce::Slider::thumbColourId, theme::ink},
        {juce::Slider::textBoxTextColourId, theme::ink},
        {juce::Slider::textBoxBackgroundColourId, theme::sunk},
        {juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack},
        {juce::Slider::textBoxHighlightColourId, kHighlight},
        {juce::TextButton::buttonColourId, theme::panelRaised},
        {juce::TextButton::buttonOnColourId, theme::hot},
        {juce::TextButton::textColourOffId, theme::ink},
        {juce::TextButton::textColourOnId, theme::onHot},
        {juce::ToggleButton::textColourId, theme::muted},
        {juce::ToggleButton::tickColourId, theme::hot},
        {juce::ComboBox::backgroundColourId, theme::panelRaised},
        {juce::ComboBox::outlineColourId, theme::line},
        {juce::ComboBox::textColourId, theme::ink},
        {juce::ComboBox::arrowColourId, theme::muted},
        {juce::ComboBox::focusedOutlineColourId, theme::ink},
        {juce::PopupMenu::backgroundColourId, theme::panelRaised},
        {juce::PopupMenu::textColourId, theme::ink},
        {juce::PopupMenu::highlightedBackgroundColourId, theme::hot},
        {juce::PopupMenu::highlightedTextColourId, theme::onHot},
        {juce::PopupMenu::headerTextColourId, theme::muted},
        {juce::ScrollBar::thumbColourId, theme::track},
        {juce::TextEditor::backgroundColourId, theme::sunk},
        {juce::TextEditor::textColourId, theme::ink},
        {juce::TextEditor::highlightColourId, kHighlight},
        {juce::TextEditor::outlineColourId, theme::line},
        {juce::TextEditor::focusedOutlineColourId, theme::ink},
        {juce::CaretComponent::caretColourId, theme::hot},
        {juce::TooltipWindow::backgroundColourId, theme::panelRaised},
        {juce::TooltipWindow::textColourId, theme::ink},
        {juce::TooltipWindow::outlineColourId, theme::line},
    };
    for (const auto& [id, colour] : themeColours)
        setColour(id, colour);
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                bool isMouseOver, bool isMouseDown)
{
    // Only the thumb is drawn, inset 2 pixels across the bar's thickness; the track is left
    // undrawn.
    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<int>(x + 2, thumbStartPosition, width - 4, thumbSize)
                           : juce::Rectangle<int>(thumbStartPosition, y + 2, thumbSize, height - 4);
    // Pressed beats hover: muted while pressed, dim under the pointer, else the track colour.
    g.setColour(isMouseDown ? theme::muted : isMouseOver ? theme::dim : theme::track);
    g.fillRoundedRectangle(thumb.toFloat(), 3.0f);
}

int LookAndFeel::getDefaultScrollbarWidth()
{
    return 8;
}

void LookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                       const juce::Colour& backgroundColour,
                                       bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float kCorner = 4.0f;
    const bool on = button.getToggleState();

    // A toggled-on button uses buttonOnColourId whatever background colour the caller passed.
    auto fill = on ? button.findColour(juce::TextButton::buttonOnColourId) : backgroundColour;
    // Disabled takes precedence over pressed, and pressed over highlighted, so only one change
    // applies.
    if (!button.isEnabled())
        fill = fill.withMultipliedAlpha(0.45f);
    else if (shouldDrawButtonAsDown)
        fill = fill.brighter(0.12f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter(0.05f);

    const auto bounds = outlineBounds(button);
    g.setColour(fill);
    g.fillRoundedRectangle(bounds, kCorner);

    // An on button's outline matches its fill, so it shows no separate edge.
    g.setColour(on                              ? fill
                : shouldDrawButtonAsHighlighted ? theme::muted.withAlpha(juce::uint8(0x99))
                                                : theme::line);
    g.drawRoundedRectangle(bounds, kCorner, 1.0f);

    if (button.hasKeyboardFocus(false))
    {
        g.setColour(theme::ink.withAlpha(juce::uint8(0xE6)));
        // The focus ring is grown 1 pixel past the button's bounds, with a 6-pixel corner.
        g.drawRoundedRectangle(button.getLocalBounds().toFloat().expanded(1.0f), 6.0f, 1.5f);
    }
}

juce::Font LookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // The font is 36% of the button height within 11..14: 30 pixels gives 11 (from 10.8), 40 gives
    // 14 (from 14.4).
    const float height = juce::jlimit(11.0f, 14.0f, static_cast<float>(buttonHeight) * 0.36f);
    return theme::font(height, true).withExtraKerningFactor(0.04f);
}

void LookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto colour = button.findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId);
    if (!button.isEnabled())
        colour = colour.withMultipliedAlpha(0.5f);

    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.setColour(colour);
    // The text is inset 6 pixels at the sides and 2 at top and bottom, and may wrap to 2 lines.
    g.drawFittedText(button.getButtonText(), 6, 2, juce::jmax(button.getWidth() - 12, 0),
                     juce::jmax(button.getHeight() - 4, 0), juce::Justification::centred, 2);
}

void LookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                   bool shouldDrawButtonAsHighlighted, bool)
{
    const bool on = button.getToggleState();
    const float centreY = static_cast<float>(button.getHeight()) / 2.0f;

    auto trackColour = on ? theme::hot : theme::track;
    if (!on && shouldDrawButtonAsHighlighted)
        trackColour = trackColour.brighter(0.1f);
    g.setColour(trackColour);
    // The switch track is 34 by 18 at x 2, centred vertically, with fully rounded ends.
    g.fillRoundedRectangle(2.0f, centreY - 9.0f, 34.0f, 18.0f, 9.0f);

    g.setColour(on ? theme::onHot : theme::ink);
    // The 14-pixel knob centres at x 11 when off and 27 when on, 2 pixels in from each end of the
    // track.
    g.fillEllipse(juce::Rectangle<float>(14.0f, 14.0f).withCentre({on ? 27.0f : 11.0f, centreY}));

    if (button.hasKeyboardFocus(false))
    {
        g.setColour(kFocusRing);
        // The focus ring is 40 by 24, 3 pixels around the track.
        g.drawRoundedRectangle(-1.0f, centreY - 12.0f, 40.0f, 24.0f, 12.0f, 1.2f);
    }

    // Label colour: dim when disabled, else ink when on and muted when off; the text starts at x
    // 44, past the switch.
    g.setColour(!button.isEnabled() ? theme::dim : on ? theme::ink : theme::muted);
    g.setFont(theme::font(13.0f, false));
    g.drawFittedText(button.getButtonText(), 44, 0, juce::jmax(button.getWidth() - 44, 0), button.getHeight(),
                     juce::Justification::centredLeft, 1);
}

void LookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(theme::panelRaised);
    g.setColour(theme::line);
    g.drawRect(0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return theme::font(14.0f, false);
}

void LookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                               juce::ComboBox& box)
{
    constexpr float kCorner = 4.0f;
    const auto bounds = outlineBounds(box);
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(bounds, kCorner);

    g.setColour(box.hasKeyboardFocus(true) ? kFocusRing : theme::line);
    g.drawRoundedRectangle(bounds, kCorner, 1.0f);

    const float w = static_cast<float>(width);
    const float midY = static_cast<float>(height) / 2.0f;
    juce::Path chevron;
    // The chevron is 10 by 5 pixels with its tip at 19 pixels from the right edge.
    chevron.startNewSubPath(w - 24.0f, midY - 2.5f);
    chevron.lineTo(w - 19.0f, midY + 2.5f);
    chevron.lineTo(w - 14.0f, midY - 2.5f);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.strokePath(chevron,
                 juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font LookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The font is 42% of the box height within 12..15: 30 pixels gives 12.6.
    return theme::font(juce::jlimit(12.0f, 15.0f, static_cast<float>(box.getHeight()) * 0.42f), false);
}

void LookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label starts at x 10 and leaves 28 pixels on the right, which hold the chevron drawn 14
    // to 24 pixels from the edge.
    label.setBounds(10, 1, juce::jmax(box.getWidth() - 38, 0), juce::jmax(box.getHeight() - 2, 0));
    label.setFont(getComboBoxFont(box));
}

void LookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                   float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                   juce::Slider& slider)
{
    // The bar style becomes a value box; other styles but horizontal fall back to the stock
    // drawing.
    if (style == juce::Slider::LinearBar)
    {
        drawValueBar(g, slider, sliderPos);
        return;
    }
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                         slider);
        return;
    }

    constexpr float kBarHeight = 4.0f;
    const float left = static_cast<float>(x);
    // top centres the 4-pixel bar in the given height.
    const float top = static_cast<float>(y) + (static_cast<float>(height) - kBarHeight) / 2.0f;
    const float centreY = static_cast<float>(y) + static_cast<float>(height) / 2.0f;

    g.setColour(theme::track);
    g.fillRoundedRectangle(left, top, static_cast<float>(width), kBarHeight, 2.0f);

    // A bipolar fill runs from the middle toward the value. With width 200 from x 0 and the value
    // at 60, it spans 60..100.
    const float origin = isBipolar(slider) ? left + static_cast<float>(width) / 2.0f : left;
    g.setColour(slider.isEnabled() ? theme::hot : theme::dim);
    g.fillRoundedRectangle(juce::jmin(origin, sliderPos), top, std::abs(sliderPos - origin), kBarHeight,
                           2.0f);

    g.setColour(theme::ink);
    // The 14-pixel thumb sits on the value; a 20-pixel focus ring circles it below.
    g.fillEllipse(juce::Rectangle<float>(14.0f, 14.0f).withCentre({sliderPos, centreY}));

    if (slider.hasKeyboardFocus(true))
    {
        g.setColour(kFocusRing);
        g.drawEllipse(juce::Rectangle<float>(20.0f, 20.0f).withCentre({sliderPos, centreY}), 1.2f);
    }
}

void LookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                   float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                   juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<int>(x, y, width, height).toFloat();
    const auto centre = bounds.getCentre();
    // The smaller side sets the size, so the knob stays round in bounds that are not square.
    const auto geometry = rotaryGeometry(juce::jmin(bounds.getWidth(), bounds.getHeight()));
    const float t = geometry.arcThickness;
    const bool enabled = slider.isEnabled();

    g.setColour(theme::sunk);
    g.fillEllipse(juce::Rectangle<float>(2.0f * geometry.radius, 2.0f * geometry.radius).withCentre(centre));

    g.setColour(theme::track);
    strokeArc(g, centre, geometry.arcRadius, rotaryStartAngle, rotaryEndAngle, t);

    const float valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    // A bipolar knob fills from the middle of its sweep, a plain one from the start angle.
    const float origin = isBipolar(slider) ? (rotaryStartAngle + rotaryEndAngle) / 2.0f : rotaryStartAngle;
    // No fill is drawn while the value sits on its origin, within 0.001 radians.
    if (std::abs(valueAngle - origin) > 0.001f)
    {
        const auto fill = enabled ? slider.findColour(juce::Slider::rotarySliderFillColourId) : theme::dim;
        // A faint stroke 2.4 times as wide is drawn under the solid fill arc as a glow.
        g.setColour(fill.withAlpha(juce::uint8(0x1F)));
        strokeArc(g, centre, geometry.arcRadius, origin, valueAngle, 2.4f * t);
        g.setColour(fill);
        strokeArc(g, centre, geometry.arcRadius, origin, valueAngle, t);
    }

    const float k = geometry.bodyRadius;
    const auto body = juce::Rectangle<float>(2.0f * k, 2.0f * k).withCentre(centre);
    // The body's gradient runs from a brightened raised-panel colour at top left to a darkened
    // panel colour at bottom right.
    g.setGradientFill(juce::ColourGradient(theme::panelRaised.brighter(0.18f), body.getTopLeft(),
                                           theme::panel.darker(0.25f), body.getBottomRight(), false));
    g.fillEllipse(body);
    g.setColour(juce::Colours::black.withAlpha(juce::uint8(0x59)));
    g.drawEllipse(body, 1.0f);

    g.setColour(enabled ? theme::ink : theme::dim);
    // The pointer runs from 38% to 86% of the body radius at the value angle, 70% of the arc
    // thickness wide and at least 2 pixels.
    g.drawLine({pointOnCircle(centre, 0.38f * k, valueAngle), pointOnCircle(centre, 0.86f * k, valueAngle)},
               juce::jmax(0.7f * t, 2.0f));

    if (slider.hasKeyboardFocus(true))
    {
        g.setColour(kFocusRing);
        // The focus ring lies 2 pixels outside the knob's outer radius.
        const float ring = geometry.radius + 2.0f;
        g.drawEllipse(juce::Rectangle<float>(2.0f * ring, 2.0f * ring).withCentre(centre), 1.2f);
    }
}

juce::Label* LookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox(slider);
    label->setFont(theme::font(12.5f, false));
    label->setJustificationType(juce::Justification::centred);
    label->setColour(juce::Label::textColourId, theme::ink);
    // The background and outline are made transparent, so the value text sits directly on the
    // control's own drawing, such as the value bar's fill.
    label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}

} // namespace gravlox
