/*
 * Holds the data of the collection: its category name, the fixed pattern length, the recipe record
 * and the twelve-row table that NightCircuitPresets.cpp turns into patches. Each row pairs display
 * text and tempo with seven sound parameters, a 32-character step pattern and eight pitch offsets.
 * A compile-time check rejects any pattern that is not exactly 32 characters of 'x' and '.'.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel
{

// The category text that factoryPresetCategory gives for the collection's presets.
inline constexpr std::string_view kNightCircuitCategory = "Zarur Edazuzo";

// writePattern reads this many characters of every pattern and stores the value in an 8-bit field.
inline constexpr std::size_t kNightCircuitPatternLength = 32;

// One hand-designed preset of the collection, with its own 32-step pattern.
struct NightCircuitRecipe
{
    std::string_view id; // "NN-hyphenated-name", stable
    std::string_view name;
    std::string_view character;
    std::uint32_t tempo; // BPM
    // In every row this equals 60,000,000 divided by tempo, rounded to the nearest integer: 108
    // BPM gives 555555.6, which is stored as 555556. Nothing checks that the two agree, so change
    // them together.
    std::uint32_t microsecondsPerBeat;
    // Above 0.65 the pattern's steps are held at 0.85 instead of 0.5791667. The value also sets
    // the time of the amplitude curve's fourth point.
    float length;                            // synth.length
    float punch;                             // synth.punch
    float weight;                            // synth.weight
    float harmonics;                         // synth.harmonics
    float tape;                              // tape.amount
    float drive;                             // tone.drive
    float transient;                         // transient.level
    std::string_view pattern;                // 'x' = active step, '.' = rest
    // Entry k goes to the k-th active step and wraps after eight. Stone Kick's row of zeros keeps
    // every step at offset 0.
    std::array<std::int8_t, 8> pitchOffsets; // cycled through the active steps
};

// clang-format off
inline constexpr std::array<NightCircuitRecipe, 12> kRecipes{{
    {"01-soft-current", "Soft Current", "rounded", 108, 555556,
     0.74f, 0.28f, 0.9f, 0.12f, 0.1f, 0.08f, 0.12f,
     "x.....x...x.....x...x.....x..x..", {0, 0, 7, 0, 3, 0, 7, 10}},
    {"02-dry-knock", "Dry Knock", "short", 128, 468750,
     0.18f, 0.94f, 0.55f, 0.38f, 0.04f, 0.24f, 0.72f,
     "x...x...x...x...x...x...x..x.x..", {0, 0, 0, 0, 0, 0, 7, 0}},
    {"03-grain-floor", "Grain Floor", "tape", 92, 652174,
     0.48f, 0.53f, 0.72f, 0.66f, 0.78f, 0.42f, 0.32f,
     "x.....x....x..x.x.....x...x..x..", {0, 0, 3, 0, 7, 0, 3, 10}},
    {"04-wire-pulse", "Wire Pulse", "bright", 138, 434783,
     0.22f, 0.82f, 0.48f, 0.88f, 0.16f, 0.61f, 0.64f,
     "x..x..x.x..x..x.x..x.x..x..x..x.", {0, 12, 7, 0, 3, 7, 12, 10}},
    {"05-low-window", "Low Window", "sustained", 80, 750000,
     0.88f, 0.22f, 0.96f, 0.15f, 0.09f, 0.1f, 0.08f,
     "x...........x...x.........x.....", {0, 0, 7, 3, 0, 10, 7, 3}},
    {"06-broken-step", "Broken Step", "percussive", 124, 483871,
     0.31f, 0.77f, 0.63f, 0.51f, 0.22f, 0.34f, 0.55f,
     "x.....x..x....x.x...x..x...x..x.", {0, 0, 7, 3, 0, 7, 10, 3}},
    {"07-copper-tail", "Copper Tail", "harmonic", 110, 545455,
     0.67f, 0.47f, 0.8f, 0.58f, 0.57f, 0.36f, 0.23f,
     "x.......x..x....x.....x....x....", {0, 7, 3, 0, 10, 7, 3, 12}},
    {"08-stone-kick", "Stone Kick", "weight", 132, 454545,
     0.23f, 0.91f, 0.89f, 0.18f, 0.06f, 0.15f, 0.68f,
     "x...x...x...x...x...x...x...x.x.", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"09-night-line", "Night Line", "melodic", 100, 600000,
     0.72f, 0.32f, 0.83f, 0.31f, 0.28f, 0.2f, 0.16f,
     "x.....x.x.......x..x....x...x...", {0, 7, 10, 3, 0, 7, 12, 10}},
    {"10-fault-line", "Fault Line", "distorted", 140, 428571,
     0.38f, 0.86f, 0.65f, 0.91f, 0.42f, 0.76f, 0.46f,
     "x..x....x.x..x..x...x.x.x..x....", {0, 0, 12, 7, 3, 0, 10, 7}},
    {"11-dust-clock", "Dust Clock", "muted", 116, 517241,
     0.27f, 0.52f, 0.62f, 0.37f, 0.72f, 0.19f, 0.38f,
     "x.....x...x..x..x.....x.x...x...", {0, 0, 7, 0, 3, 0, 10, 7}},
    {"12-last-light", "Last Light", "open", 88, 681818,
     0.8f, 0.38f, 0.87f, 0.46f, 0.33f, 0.24f, 0.17f,
     "x.......x.....x.x.......x..x....", {0, 3, 7, 10, 0, 12, 7, 3}},
}};
// clang-format on

namespace night_circuit_detail
{
// Evaluated by the static_assert below. It returns false at the first pattern whose size or
// characters are wrong.
constexpr bool patternsAreWellFormed()
{
    for (const auto& recipe : kRecipes)
    {
        if (recipe.pattern.size() != kNightCircuitPatternLength)
            return false;
        for (const char c : recipe.pattern)
            if (c != 'x' && c != '.')
                return false;
    }
    return true;
}
} // namespace night_circuit_detail

// writePattern reads pattern[i] for every i below 32 and treats anything but 'x' as a rest. This
// check keeps those reads inside each string and catches a mistyped character at build time.
static_assert(night_circuit_detail::patternsAreWellFormed(), "every recipe pattern is 32 of 'x' and '.'");

} // namespace ostrel
