#include "ui/controls/ParameterKnob.h"

#include "model/ParameterCatalogue.h"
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
    return [key = std::string(identifier)](double x)
    {
        if (const auto* descriptor = ostrel::findParameter(key);
            descriptor != nullptr && descriptor->discrete && descriptor->steps > 1)
            x /= static_cast<double>(descriptor->steps - 1);
        return formatValue(key, static_cast<float>(x));
    };
}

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
    return identifier == "synth.fine" || identifier == "dynamics.makeup" || identifier == "tape.bias";
}

} // namespace

ParameterKnob::ParameterKnob(juce::AudioProcessorValueTreeState& tree, std::string_view identifier,
                             const juce::String& label)
    : ValueKnob(knobName(tree.getParameter(toJuce(identifier)), identifier, label),
                parameterFormatter(identifier))
{
    if (auto* parameter = tree.getParameter(toJuce(identifier)))
    {
        attachment = std::make_unique<juce::SliderParameterAttachment>(*parameter, slider);
        slider.setDoubleClickReturnValue(true, parameter->convertFrom0to1(parameter->getDefaultValue()));
    }
    setBipolar(isBipolarParameter(identifier));
    refreshReadout();
}

ParameterKnob::~ParameterKnob() = default;

} // namespace gravlox
