#pragma once

namespace ostrel
{

// First-order DC blocker: y = pole * y1 + (x - x1).
struct DcBlocker
{
    float pole = 0.995f;
    float previousInput = 0.0f;
    float previousOutput = 0.0f;

    // pole = e^(-2 pi cutoffHz / fs); no clamping. Keeps the state.
    void prepare(double sampleRate, float cutoffHz) noexcept;

    void reset() noexcept
    {
        previousInput = 0.0f;
        previousOutput = 0.0f;
    }

    float process(float x) noexcept
    {
        const float y = pole * previousOutput + (x - previousInput);
        previousInput = x;
        previousOutput = y;
        return y;
    }
};

} // namespace ostrel
