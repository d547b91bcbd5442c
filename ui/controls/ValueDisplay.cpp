#include "ui/controls/ValueDisplay.h"

#include "model/ValueText.h"
#include "plugin/Utf8Text.h"

namespace gravlox
{

juce::String formatValue(std::string_view identifier, float value)
{
    return toJuce(ostrel::formatValue(identifier, value));
}

juce::StringArray choiceLabels(std::string_view identifier)
{
    juce::StringArray labels;
    for (const auto& label : ostrel::choiceLabels(identifier))
        labels.add(toJuce(label));
    return labels;
}

} // namespace gravlox
