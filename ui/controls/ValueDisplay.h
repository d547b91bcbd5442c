#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace gravlox
{

// The text shown for a parameter's normalised value, to the user and to hosts.
// Values outside [0, 1] are shown as the nearest end; identifiers compare as whole strings.
juce::String formatValue(std::string_view identifier, float value);

// The labels of a choice or stepped parameter in index order; empty for any other identifier.
juce::StringArray choiceLabels(std::string_view identifier);

} // namespace gravlox
