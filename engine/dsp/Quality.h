#pragma once

#include <cstdint>

namespace ostrel
{

// Oversampling quality of the character chain: x2, x4, x8.
enum class Quality : std::uint8_t
{
    Preview = 0,
    Standard = 1,
    Ultra = 2,
};

} // namespace ostrel
