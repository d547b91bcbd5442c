#pragma once

#include "dsp/OnePole.h"
#include "dsp/StateVariableResonator.h"

#include <cstddef>
#include <cstdint>

namespace ostrel
{

// Tape stage: simplified Jiles-Atherton-style hysteresis (Langevin anhysteretic curve, age-dependent
// pinning, reversible and irreversible parts), resonant head bump, high-frequency loss,
// wow and flutter on the recording level, and hiss.
struct TapeModel
{
    static constexpr std::uint64_t kDefaultNoiseSeed = 2056;

    double sampleRate = 48000.0;
    float magnetization = 0.0f; // -1.25..1.25
    float previousField = 0.0f;
    float drive = 1.0f;    // 0.1..8
    float bias = 0.0f;     // -0.5..0.5
    float speed = 0.0f;    // 0..1: Slow, Std, Fast at 0, 0.5, 1
    float headBump = 0.0f; // 0..1
    float age = 0.0f;      // 0..1
    float wow = 0.0f;      // 0..1
    float flutter = 0.0f;  // 0..1
    float hiss = 0.0f;     // 0..1
    float wowPhase = 0.0f; // radians
    float flutterPhase = 0.0f;
    std::uint64_t noiseState = kDefaultNoiseSeed; // xorshift64
    StateVariableResonator bumpFilter;
    OnePole lossFilter; // low-pass

    // Stores the rate, loss filter at min(0.45 fs, 18 kHz), clears the state, default noise seed.
    void prepare(double newSampleRate) noexcept;

    // Clears the state; seed 0 means the default seed.
    void reset(std::uint64_t seed) noexcept;
    // Magnetization, field, modulation phases and filters as after a reset; the hiss generator runs
    // on. For a stage taken out of the signal: switched back in, it starts as a fresh tape.
    void rest() noexcept { clearState(); }

    // Clamps and stores the settings and recomputes both filters; never touches state.
    void configure(float newDrive, float newBias, float newSpeed, float newHeadBump, float newAge,
                   float newWow, float newFlutter, float newHiss) noexcept;

    float process(float x) noexcept;

    // process() over `count` samples, bit for bit.
    void processBlock(const float* in, float* out, std::size_t count) noexcept;

  private:
    void clearState() noexcept;

    float wowIncrement = 2.1991148f / 48000.0f;     // 2 pi 0.35 Hz / fs
    float flutterIncrement = 45.238934f / 48000.0f; // 2 pi 7.2 Hz / fs
};

} // namespace ostrel
