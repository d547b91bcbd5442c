#pragma once

// The one place for differences between the JUCE version this project builds with
// (Debian's 7.0.5) and later major versions. Code elsewhere calls these helpers instead
// of the version-specific API.

#include <juce_graphics/juce_graphics.h>

namespace gravlox::compat
{

// A font of the given typeface, height and weight. Later versions build fonts from
// juce::FontOptions; 7.0.5 has only the Font constructors.
inline juce::Font makeFont(const juce::String& typefaceName, float height, bool bold)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font(juce::FontOptions(typefaceName, height, bold ? juce::Font::bold : juce::Font::plain));
#else
    return juce::Font(typefaceName, height, bold ? juce::Font::bold : juce::Font::plain);
#endif
}

} // namespace gravlox::compat
