#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ostrel
{

// The four stems in the renderer's order (main, clean sub, character, transient), as a sentence
// names them.
inline constexpr std::array<std::string_view, 4> kStemTitles{"main", "clean sub", "character", "transient"};

// "the character stem clips in 24-bit: use 32-bit float for headroom", naming every stem marked
// in `clipped` (renderer's order); empty when none is.
std::string pcm24ClipNote(const std::array<bool, 4>& clipped);

} // namespace ostrel
