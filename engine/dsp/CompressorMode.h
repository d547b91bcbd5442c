#pragma once

#include <cstdint>

namespace ostrel
{

// Character of the compressor: feed-forward, feedback with slow release, saturated.
enum class CompressorMode : std::uint8_t
{
    Punch = 0,
    Glue = 1,
    Smash = 2,
};

} // namespace ostrel
