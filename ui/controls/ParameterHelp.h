#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace gravlox
{

// One sentence on what a parameter does, for tooltips; empty for an unknown key.
juce::String parameterHelp(std::string_view key);

} // namespace gravlox
