#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace ostrel
{

inline constexpr std::size_t kScaleCount = 12; // rows 1..12; row 0 is "Off"
inline constexpr std::size_t kScaleDegreeCount = 7;

struct ScaleRow
{
    std::string_view label;
    std::array<float, kScaleDegreeCount> degrees; // semitones above the octave's root
};

// Rows 1..12 of the "synth.scale" choice, stored at index row - 1.
inline constexpr std::array<ScaleRow, kScaleCount> kScaleRows{{
    {"Major", {0, 2, 4, 5, 7, 9, 11}},
    {"Minor", {0, 2, 3, 5, 7, 8, 10}},
    {"Dorian", {0, 2, 3, 5, 7, 9, 10}},
    {"Mixolydian", {0, 2, 4, 5, 7, 9, 10}},
    {"Phrygian", {0, 1, 3, 5, 7, 8, 10}},
    {"Lydian", {0, 2, 4, 6, 7, 9, 11}},
    {"Locrian", {0, 1, 3, 5, 6, 8, 10}},
    {"Blues", {0, 3, 5, 6, 7, 10, 12}},
    {"Harmonic Minor", {0, 2, 3, 5, 7, 8, 11}},
    {"Maj Pent", {0, 2, 4, 7, 9, 12, 14}},
    {"Min Pent", {0, 3, 5, 7, 10, 12, 15}},
    {"Melodic Minor", {0, 1, 4, 5, 7, 8, 11}},
}};

// Pulls `note` towards the nearest degree of scale row `scaleIndex` (1..12) in its own
// octave, by `amount` (0 keeps the note, 1 snaps fully). On a tie the earlier degree wins.
// Index 0 (or anything outside 1..12) and amounts <= 0 return the note unchanged.
float snapToScale(float note, int scaleIndex, float amount) noexcept;

} // namespace ostrel
