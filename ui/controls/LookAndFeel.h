#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlox
{

// Sizes of a rotary knob drawn in a square of side `size`.
struct RotaryGeometry
{
    float radius;       // outer radius of the well
    float arcThickness; // width of the track and value arcs
    float arcRadius;    // radius the arcs are drawn on
    float bodyRadius;   // radius of the knob body
};

RotaryGeometry rotaryGeometry(float size) noexcept;

// The editor's look: the theme colours on JUCE's V4 look, with our own knobs, switches,
// buttons, combo boxes, menus, scroll bars, horizontal sliders and value bars.
class LookAndFeel final : public juce::LookAndFeel_V4
{
  public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                          juce::Slider&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox(juce::Slider&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LookAndFeel)
};

// True when `component` has the slider property "bipolar" set: its value arc starts at the
// middle of its range.
bool isBipolar(const juce::Component& component);

} // namespace gravlox
