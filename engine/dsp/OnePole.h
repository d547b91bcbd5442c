#pragma once

#include <cstdint>

namespace ostrel
{

// One-pole low-pass / high-pass filter. A new object is an all-zero low-pass.
struct OnePole
{
    static constexpr std::uint8_t kLowpass = 0;
    static constexpr std::uint8_t kHighpass = 1;

    float coefficient = 0.0f;   // pole a = e^(-2 pi fc / fs)
    float state = 0.0f;         // last output
    float previousInput = 0.0f; // used by the high-pass form only
    std::uint8_t mode = kLowpass;

    // Sets the coefficient for cutoffHz (clamped to 1 Hz .. 0.45 fs) and the low-pass mode; keeps the state.
    void setLowpass(double sampleRate, float cutoffHz) noexcept;

    void reset(float value = 0.0f) noexcept
    {
        state = value;
        previousInput = value;
    }

    float process(float x) noexcept
    {
        if (mode == kHighpass)
        {
            state = coefficient * ((state + x) - previousInput); // a * (y1 + x - x1)
            previousInput = x;
        }
        else
        {
            state = coefficient * state + (1.0f - coefficient) * x; // a * y1 + (1 - a) * x
        }
        return state;
    }
};

} // namespace ostrel
