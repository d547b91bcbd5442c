#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace gravlox
{

// The engine's value texts (model/ValueText.h) as JUCE strings, for the controls' readouts.
// Values outside [0, 1] are shown as the nearest end; identifiers compare as whole strings.
juce::String formatValue(std::string_view identifier, float value);

// The labels of a choice or stepped parameter in index order; empty for any other identifier.
juce::StringArray choiceLabels(std::string_view identifier);

} // namespace gravlox
