#pragma once

#include <cstdint>

namespace ostrel
{

// Two output channels sharing one capacity. A null channel is not written; left and
// right may point to the same buffer.
struct StereoBus
{
    float* left = nullptr;
    float* right = nullptr;
    std::uint32_t frames = 0; // capacity of both channels
};

// The main mix (both channels required) and the three optional stems.
struct OutputBuses
{
    StereoBus main;
    StereoBus cleanSub;
    StereoBus character;
    StereoBus transient;
};

// The block's input audio (the sidechain). It may share memory with the main output.
struct AudioBlock
{
    const float* inputLeft = nullptr;
    const float* inputRight = nullptr;
    std::uint32_t frames = 0;
};

} // namespace ostrel
