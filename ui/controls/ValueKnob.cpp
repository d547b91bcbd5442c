#include "ui/controls/ValueKnob.h"

#include "ui/controls/Theme.h"

namespace gravlox
{

namespace
{

constexpr float kPi = juce::MathConstants<float>::pi;
constexpr int kCompactKnob = 38; // side of the slider square in the compact layout

} // namespace

ValueKnob::ValueKnob(const juce::String& name, std::function<juce::String(double)> format)
    : formatter(std::move(format))
{
    // A 270-degree sweep from lower left through the top to lower right.
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRotaryParameters(1.25f * kPi, 2.75f * kPi, true);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setMouseDragSensitivity(220);
    slider.setVelocityModeParameters(1.0, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    slider.onValueChange = [this] { refreshReadout(); };
    slider.setTitle(name);

    caption.setText(name.toUpperCase(), juce::dontSendNotification);
    caption.setFont(theme::font(10.0f, true).withExtraKerningFactor(0.16f));
    caption.setColour(juce::Label::textColourId, theme::muted);
    caption.setJustificationType(juce::Justification::centred);
    caption.setInterceptsMouseClicks(false, false);

    readout.setFont(theme::font(12.5f, true));
    readout.setColour(juce::Label::textColourId, theme::ink);
    readout.setJustificationType(juce::Justification::centred);
    readout.setInterceptsMouseClicks(false, false);

    addAndMakeVisible(slider);
    addAndMakeVisible(caption);
    addAndMakeVisible(readout);
}

ValueKnob::~ValueKnob() = default;

void ValueKnob::setBipolar(bool bipolar)
{
    slider.getProperties().set("bipolar", bipolar);
    slider.repaint();
}

void ValueKnob::refreshReadout()
{
    const double value = slider.getValue();
    const auto text = formatter ? formatter(value) : juce::String(value, 2);
    readout.setText(text, juce::dontSendNotification);
    slider.setDescription(slider.getTitle() + ": " + text);
}

void ValueKnob::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int c = juce::jmin(h, 16);

    if (!compact)
    {
        const int r = juce::jmin(h - c, 18);
        caption.setJustificationType(juce::Justification::centred);
        readout.setJustificationType(juce::Justification::centred);
        caption.setBounds(0, 0, w, c);
        readout.setBounds(0, h - r, w, r);
        slider.setBounds(2, c + 2, juce::jmax(w - 4, 0), juce::jmax(h - c - r - 4, 0));
        return;
    }

    const int g = juce::jmin(h - c, 4);
    const int s = juce::jmin(h - c - g, 34);
    const int k = juce::jmin(w, s + 4);
    caption.setJustificationType(juce::Justification::centredLeft);
    readout.setJustificationType(juce::Justification::centredLeft);
    caption.setBounds(4, 0, juce::jmax(w - 4, 0), c);
    // A fixed-size knob centred on its column, overhanging it where the column is narrower.
    slider.setBounds(-((kCompactKnob - k) / 2), c + g - (kCompactKnob - s) / 2, kCompactKnob, kCompactKnob);
    readout.setBounds(k + 6, c + g, juce::jmax(w - k - 6, 0), juce::jmax(s, 0));
}

} // namespace gravlox
