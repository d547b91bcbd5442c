#include "ui/controls/ValueKnob.h"

#include "model/ValueParse.h"
#include "ui/controls/Theme.h"

#include <cmath>
#include <limits>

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
    slider.onValueChange = [this] { refreshReadout(); };
    slider.onMenuRequested = [this] { showMenu(); };
    slider.onValueKeyed = [this](double value) { setValueFromUser(value); };
    slider.setTitle(name);

    caption.setText(name.toUpperCase(), juce::dontSendNotification);
    caption.setFont(theme::font(10.0f, true).withExtraKerningFactor(0.16f));
    caption.setColour(juce::Label::textColourId, theme::muted);
    caption.setJustificationType(juce::Justification::centred);
    caption.setInterceptsMouseClicks(false, false);

    readout.setFont(theme::font(12.5f, true));
    readout.setColour(juce::Label::textColourId, theme::ink);
    readout.setJustificationType(juce::Justification::centred);
    readout.setEditable(false, true, false); // a double-click opens it for typing
    readout.setColour(juce::Label::textWhenEditingColourId, theme::ink);
    readout.setColour(juce::Label::outlineWhenEditingColourId, theme::hot);
    readout.setColour(juce::Label::backgroundWhenEditingColourId, theme::sunk);
    readout.onEditorShow = [this]
    {
        if (auto* editor = readout.getCurrentTextEditor())
        {
            editor->setJustification(juce::Justification::centred);
            editor->selectAll();
        }
    };
    readout.onTextChange = [this] { applyTypedText(readout.getText()); };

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

void ValueKnob::setDefaultValue(double value)
{
    slider.setDoubleClickReturnValue(true, value);
}

void ValueKnob::setHelpText(const juce::String& fullName, const juce::String& whatItDoes)
{
    const auto text = fullName + ": " + whatItDoes;
    slider.setTooltip(text);
    readout.setTooltip(text + " Double-click to type a value.");
}

void ValueKnob::setValueFromUser(double value)
{
    slider.setValue(value, juce::sendNotificationSync);
}

void ValueKnob::addMenuItems(juce::PopupMenu&) {}

void ValueKnob::showValueEntry()
{
    readout.showEditor();
}

void ValueKnob::showMenu()
{
    juce::PopupMenu menu;
    menu.addItem("Reset to default", slider.isDoubleClickReturnEnabled(), false,
                 [safe = juce::Component::SafePointer<ValueKnob>(this)]
                 {
                     if (safe != nullptr)
                         safe->setValueFromUser(safe->slider.getDoubleClickReturnValue());
                 });
    menu.addItem("Enter value" + juce::String::fromUTF8("\xe2\x80\xa6"),
                 [safe = juce::Component::SafePointer<ValueKnob>(this)]
                 {
                     if (safe != nullptr)
                         safe->showValueEntry();
                 });
    addMenuItems(menu);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&slider));
}

void ValueKnob::applyTypedText(const juce::String& text)
{
    if (const auto value = valueForText(text))
        setValueFromUser(*value);
    refreshReadout(); // nonsense leaves the value, and the readout shows it again
}

std::optional<double> ValueKnob::valueForText(const juce::String& text)
{
    std::optional<double> value = parser ? parser(text) : valueByReadout(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return juce::jlimit(slider.getMinimum(), slider.getMaximum(), *value);
}

namespace
{

// The quantity a shown or typed text stands for, in the base unit of its unit word ("250 ms" is
// 0.25), the unit taken from `fallbackUnit` when the text has none.
std::optional<double> quantityOf(const juce::String& text, const std::string& fallbackUnit)
{
    const auto utf8 = text.toStdString();
    const auto read = ostrel::readNumber(utf8);
    if (!read)
        return std::nullopt;
    const std::string unit(read->unitStart);
    return read->number * ostrel::unitScale(unit.empty() ? fallbackUnit : unit);
}

} // namespace

std::optional<double> ValueKnob::valueByReadout(const juce::String& text)
{
    const auto typed = text.trim();
    if (!formatter)
    {
        const auto read = ostrel::readNumber(typed.toStdString());
        return read ? std::optional<double>(read->number) : std::nullopt;
    }

    // Words the knob shows at its ends ("Off").
    for (const double end : {slider.getMinimum(), slider.getMaximum()})
        if (typed.equalsIgnoreCase(formatter(end).trim()))
            return end;

    // Typed without a unit: the unit the readout shows now ("500" on a knob showing ms).
    std::string shownUnit;
    if (const auto shown = ostrel::readNumber(formatter(slider.getValue()).toStdString()))
        shownUnit = std::string(shown->unitStart);
    const auto target = quantityOf(typed, shownUnit);
    if (!target)
        return std::nullopt;

    // The readout grows (or falls) with the knob: search the travel for the stretch that shows
    // the typed quantity, and take its middle (its edge when the quantity falls between two
    // shown values). Texts without a number ("Off") sit below everything.
    const auto shownAt = [this](double proportion)
    {
        const auto q = quantityOf(formatter(slider.proportionOfLengthToValue(proportion)), {});
        return q ? *q : -std::numeric_limits<double>::infinity();
    };
    const bool rising = shownAt(1.0) >= shownAt(0.0);
    const auto below = [&](double proportion, bool orEqual)
    {
        const double q = shownAt(rising ? proportion : 1.0 - proportion);
        return orEqual ? q <= *target : q < *target;
    };
    const auto boundary = [&](bool orEqual)
    {
        double low = 0.0;
        double high = 1.0;
        if (!below(low, orEqual))
            return 0.0;
        if (below(high, orEqual))
            return 1.0;
        for (int i = 0; i < 48; ++i)
        {
            const double mid = (low + high) / 2.0;
            (below(mid, orEqual) ? low : high) = mid;
        }
        return high;
    };
    const double middle = (boundary(false) + boundary(true)) / 2.0;
    return slider.proportionOfLengthToValue(rising ? middle : 1.0 - middle);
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
