/*
 * Binds a ValueKnob to a host parameter. Helpers build a formatter and a parser keyed on the
 * identifier; they are inverses that convert between slider values and the catalogue's value text,
 * scaling stepped parameters by their step count. The constructor chooses the caption, attaches
 * the slider, sets the default value and the help text, and marks the bipolar knobs. The overrides
 * wrap user edits in one host gesture and append the host's context-menu items.
 */
#include "ui/controls/ParameterKnob.h"

#include "model/ParameterCatalogue.h"
#include "model/ValueParse.h"
#include "ui/controls/ParameterHelp.h"
#include "ui/controls/ValueDisplay.h"

#include <string>

namespace gravlox
{
namespace
{

juce::String toJuce(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// The slider of a stepped parameter runs over its step index; the value text wants [0, 1].
std::function<juce::String(double)> parameterFormatter(std::string_view identifier)
{
    // The key is copied into a std::string so that the lambda owns it after the caller's
    // string_view buffer is gone. The descriptor is looked up again on every call. Example: with 5
    // steps, slider index 3 becomes 3 / 4 = 0.75 before formatting.
    return [key = std::string(identifier)](double x)
    {
        if (const auto* descriptor = ostrel::findParameter(key);
            descriptor != nullptr && descriptor->discrete && descriptor->steps > 1)
            x /= static_cast<double>(descriptor->steps - 1);
        return formatValue(key, static_cast<float>(x));
    };
}

// Typed text as the slider value: the parameter's value text read back, over the step index for
// a stepped parameter.
std::function<std::optional<double>(const juce::String&)> parameterParser(std::string_view identifier)
{
    return [key = std::string(identifier)](const juce::String& text) -> std::optional<double>
    {
        const auto* descriptor = ostrel::findParameter(key);
        if (descriptor == nullptr)
            return std::nullopt;
        // The text is parsed against the descriptor into a normalised value; unparsable text
        // yields nullopt and leaves the knob unchanged.
        const auto normalised = ostrel::parseValueText(*descriptor, text.toStdString());
        if (!normalised)
            return std::nullopt;
        // This converts back to a step index to mirror the formatter's division, so text typed for
        // a stepped parameter lands on a slider position in the same units the slider uses.
        if (descriptor->discrete && descriptor->steps > 1)
            return static_cast<double>(ostrel::choiceIndex(*descriptor, *normalised));
        // A continuous parameter's normalised value is passed straight through, matching the
        // formatter, which formats x unchanged.
        return static_cast<double>(*normalised);
    };
}

// The caption is chosen in priority order: an explicit label, the host parameter's name cut to 64
// characters, the catalogue name, and finally the raw identifier.
juce::String knobName(juce::RangedAudioParameter* parameter, std::string_view identifier,
                      const juce::String& label)
{
    if (label.isNotEmpty())
        return label;
    if (parameter != nullptr)
        return parameter->getName(64);
    if (const auto* descriptor = ostrel::findParameter(identifier))
        return toJuce(descriptor->name);
    return toJuce(identifier);
}

bool isBipolarParameter(std::string_view identifier)
{
    // Only these three identifiers are marked bipolar; another centred parameter must be added to
    // this list.
    return identifier == "synth.fine" || identifier == "dynamics.makeup" || identifier == "tape.bias";
}

} // namespace

ParameterKnob::ParameterKnob(juce::AudioProcessorValueTreeState& tree, std::string_view identifier,
                             const juce::String& label)
    : ValueKnob(knobName(tree.getParameter(toJuce(identifier)), identifier, label),
                parameterFormatter(identifier))
{
    parser = parameterParser(identifier);
    parameter = tree.getParameter(toJuce(identifier));
    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::SliderParameterAttachment>(*parameter, slider);
        // getDefaultValue is normalised to 0..1, while the attached slider holds values in the
        // parameter's own range. Example: a range of -12..12 with a default of 0.5 gives 0.
        setDefaultValue(parameter->convertFrom0to1(parameter->getDefaultValue()));
        // Clicked, the knob keeps the keyboard focus, so that the arrow keys move it.
        slider.setWantsKeyboardFocus(true);
    }
    if (const auto* descriptor = ostrel::findParameter(identifier))
        setHelpText(toJuce(descriptor->name), parameterHelp(identifier));
    setBipolar(isBipolarParameter(identifier));
    // This runs last, after the formatter, attachment and default are in place, so the readout
    // shows the value the attachment has just set.
    refreshReadout();
}

ParameterKnob::~ParameterKnob() = default;

void ParameterKnob::setValueFromUser(double value)
{
    // Without a parameter there is no host to notify, so the base behaviour applies.
    if (parameter == nullptr)
    {
        ValueKnob::setValueFromUser(value);
        return;
    }
    // sendNotificationSync makes the attachment push the value to the parameter before
    // endChangeGesture. An asynchronous update could reach the host after the gesture had closed.
    parameter->beginChangeGesture();
    slider.setValue(value, juce::sendNotificationSync);
    parameter->endChangeGesture();
}

void ParameterKnob::addMenuItems(juce::PopupMenu& menu)
{
    // Each missing link (parameter, enclosing editor, host context, host menu, or a menu with no
    // items) ends the method quietly, leaving only the knob's own items.
    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (parameter == nullptr || editor == nullptr)
        return;
    auto* host = editor->getHostContext();
    if (host == nullptr)
        return;
    const auto hostMenu = host->getContextMenuForParameter(parameter);
    if (hostMenu == nullptr)
        return;
    const auto items = hostMenu->getEquivalentPopupMenu();
    if (items.getNumItems() == 0)
        return;
    // The host's items are copied one by one after a separator, so they follow the knob's own
    // entries.
    menu.addSeparator();
    for (juce::PopupMenu::MenuItemIterator it(items); it.next();)
        menu.addItem(it.getItem());
}

} // namespace gravlox
