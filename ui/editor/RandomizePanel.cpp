/*
 * Shows a pattern-randomize panel with two percentage sliders and a button. Each slider edits one
 * field of the caller's RandomPatternSettings through a reference, so the values persist after the
 * panel closes. The button runs the given callback, which reads those settings.
 */
#include "ui/editor/RandomizePanel.h"

#include "ui/controls/Theme.h"
#include "ui/editor/Caption.h"

namespace gravlox
{
namespace
{

constexpr int kWidth = 260;
constexpr int kRow = 28;
constexpr int kCaptionWidth = 70;
constexpr int kGap = 6;

} // namespace

RandomizePanel::RandomizePanel(ostrel::RandomPatternSettings& settings, std::function<void()> onRandomize)
{
    const auto setUp = [this](juce::Slider& slider, juce::Label& caption, const char* name, float& value)
    {
        styleCaption(caption, juce::String(name).toUpperCase());
        addAndMakeVisible(caption);
        slider.setSliderStyle(juce::Slider::LinearBar);
        slider.setRange(0.0, 100.0, 1.0);
        slider.setTextValueSuffix("%");
        slider.setTitle(name);
        slider.setColour(juce::Slider::trackColourId, theme::hot.withAlpha(static_cast<juce::uint8>(0x59)));
        // Settings are stored as fractions and shown as whole percents, so 0.37 shows as 37%.
        slider.setValue(juce::roundToInt(value * 100.0f), juce::dontSendNotification);
        // Captures references to the member slider and to the caller's field, so `settings` must
        // outlive the panel. A slider at 45 writes 0.45 back.
        slider.onValueChange = [&slider, &value] { value = static_cast<float>(slider.getValue() / 100.0); };
        addAndMakeVisible(slider);
    };
    setUp(density, densityCaption, "Density", settings.density);
    setUp(accent, accentCaption, "Accents", settings.accent);

    randomizeButton.setColour(juce::TextButton::buttonColourId, theme::hot);
    randomizeButton.setColour(juce::TextButton::textColourOffId, theme::onHot);
    randomizeButton.setTitle("Randomize pattern");
    randomizeButton.onClick = std::move(onRandomize);
    addAndMakeVisible(randomizeButton);
    // Three rows, plus a gap at the top and bottom edges and a gap after each slider row, make 3 *
    // 28 + 4 * 6 = 108.
    setSize(kWidth, 3 * kRow + 4 * kGap);
}

void RandomizePanel::resized()
{
    auto area = getLocalBounds().reduced(kGap);
    for (auto [slider, caption] : {std::pair{&density, &densityCaption}, std::pair{&accent, &accentCaption}})
    {
        auto row = area.removeFromTop(kRow);
        caption->setBounds(row.removeFromLeft(kCaptionWidth));
        slider->setBounds(row);
        area.removeFromTop(kGap);
    }
    randomizeButton.setBounds(area.removeFromTop(kRow));
}

} // namespace gravlox
