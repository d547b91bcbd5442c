#pragma once

#include <cmath>
#include <cstdint>

namespace ostrel
{

// 440 * 2^((note - 69) / 12) in single precision; fractional notes allowed.
inline float midiNoteToHz(float note) noexcept
{
    return std::exp2((note - 69.0f) / 12.0f) * 440.0f;
}

// 10^(db / 20) in single precision.
inline float dbToGain(float db) noexcept
{
    return std::pow(10.0f, db / 20.0f);
}

// Limits a filter frequency to 1 Hz .. 0.45 * sampleRate (the upper limit formed in double).
// A NaN request is treated like a request below 1 Hz.
inline float clampCutoffHz(double sampleRate, float frequencyHz) noexcept
{
    const auto upper = static_cast<float>(0.45 * sampleRate);
    const float limited = upper < frequencyHz ? upper : frequencyHz;
    return limited >= 1.0f ? limited : 1.0f;
}

// e^(-2 pi fc / fs) with fc clamped as above: the pole of the one-pole filters.
inline float onePoleCoefficient(double sampleRate, float cutoffHz) noexcept
{
    const float fc = clampCutoffHz(sampleRate, cutoffHz);
    return std::exp((-6.2831855f * fc) / static_cast<float>(sampleRate));
}

// Clamp that maps NaN to the lower limit, so a broken setting cannot poison a block's state.
inline float limitTo(float value, float lower, float upper) noexcept
{
    return value > lower ? (value < upper ? value : upper) : lower;
}

// max(value, lower), mapping NaN to lower.
inline float atLeast(float value, float lower) noexcept
{
    return value > lower ? value : lower;
}

// 64-bit xorshift step.
inline std::uint64_t xorshiftNext(std::uint64_t state) noexcept
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// The uniform value in -1..1 of a xorshift state (its upper half, which a float holds as exactly
// as the 64-bit state shifted down).
inline float xorshiftUniform(std::uint64_t state) noexcept
{
    return static_cast<float>(static_cast<std::uint32_t>(state >> 32)) * 0x1p-31f - 1.0f;
}

// 64-bit xorshift step; returns a uniform value in -1..1.
inline float xorshiftNoise(std::uint64_t& state) noexcept
{
    state = xorshiftNext(state);
    return xorshiftUniform(state);
}

} // namespace ostrel
