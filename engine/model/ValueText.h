#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel
{

struct ParameterDescriptor;

// The text of one catalogue row's value, from the row's range, unit, decimals and labels.
// Choices follow choiceIndex, the rule the engine plays them by.
std::string formatValue(const ParameterDescriptor& row, float value);

// The text shown for a parameter's normalised value, to the user and to hosts (UTF-8).
// Values outside [0, 1] are shown as the nearest end, NaN as 0; keys compare as whole strings,
// and an unknown key shows its value as a percentage.
std::string formatValue(std::string_view key, float value);

// The labels of a choice or stepped parameter in index order; empty for any other key.
std::vector<std::string> choiceLabels(std::string_view key);

} // namespace ostrel
