/*
 * Reads the engine's value texts and choice labels as UTF-8 and returns them as JUCE strings for
 * the controls, converting anew on each call.
 */
#include "ui/controls/ValueDisplay.h"

#include "model/ValueText.h"

namespace gravlox
{

juce::String formatValue(std::string_view identifier, float value)
{
    return juce::String::fromUTF8(ostrel::formatValue(identifier, value).c_str());
}

juce::StringArray choiceLabels(std::string_view identifier)
{
    juce::StringArray labels;
    for (const auto& label : ostrel::choiceLabels(identifier))
        labels.add(juce::String::fromUTF8(label.c_str()));
    return labels;
}

} // namespace gravlox
