#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel
{

// The text shown for a parameter's normalised value, to the user and to hosts (UTF-8).
// Values outside [0, 1] are shown as the nearest end, NaN as 0; keys compare as whole strings.
std::string formatValue(std::string_view key, float value);

// The labels of a choice or stepped parameter in index order; empty for any other key.
std::vector<std::string> choiceLabels(std::string_view key);

} // namespace ostrel
