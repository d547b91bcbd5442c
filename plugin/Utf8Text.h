#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace gravlox
{

// The engine's texts (UTF-8 in std::string or std::string_view, not NUL-terminated) as JUCE
// strings.
inline juce::String toJuce(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

} // namespace gravlox
