#pragma once

#include "dsp/DspMath.h"
#include "dsp/FastMath.h"

#include <cmath>

namespace ostrel
{

// Trapezoidal (topology-preserving) state-variable filter, Simper/Zavalishin form, band-pass output.
struct StateVariableResonator
{
    double sampleRate = 48000.0;
    float g = 0.0f;  // tan(pi fc / fs)
    float k = 1.0f;  // 1 / Q
    float s1 = 0.0f; // integrator states
    float s2 = 0.0f;

    // Stores the rate and clears the states; g and k are kept.
    void prepare(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    // Cheap enough for every sample; never touches the states. Q below 0.1 counts as 0.1.
    void set(float frequencyHz, float q) noexcept
    {
        g = gainFor(frequencyHz);
        setQ(q);
    }

    // The g that set() derives for a frequency (clamped to 1 Hz .. 0.45 fs).
    float gainFor(float frequencyHz) const noexcept
    {
        const float fc = clampCutoffHz(sampleRate, frequencyHz);
        return fastTan((3.1415927f * fc) / static_cast<float>(sampleRate));
    }

    void setQ(float q) noexcept { k = 1.0f / atLeast(q, 0.1f); }

    float process(float x) noexcept
    {
        const float band = (s1 + g * (x - s2)) / ((k + g) * g + 1.0f);
        const float low = s2 + g * band;
        s1 = (band + band) - s1;
        s2 = (low + low) - s2;
        return band;
    }
};

} // namespace ostrel
