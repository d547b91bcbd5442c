/*
 * Holds the fixed data the factory preset builder reads. There are sixteen families, each with
 * centre values for seven macro parameters, and an eight-entry offset table that spreads each
 * family into eight variations. A loudness-matched output level is stored for each of the 128
 * generated presets. A preset index splits into family index / 8 and variation index % 8, and the
 * name, macros and level are each looked up through that split.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace ostrel
{

// kFamilies and kOutputCalibration are sized from these counts.
inline constexpr std::size_t kFactoryFamilyCount = 16;
inline constexpr std::size_t kVariationsPerFamily = 8;
// The generated presets take indices 0..127, ahead of the other factory presets.
inline constexpr std::size_t kGeneratedPresetCount = kFactoryFamilyCount * kVariationsPerFamily;

// A family's centre values for the seven macro parameters; its eight presets
// spread around them.
struct FactoryFamily
{
    // This is also the category and the start of each preset name ("Clean 01"). The builder
    // matches "Classic", "Modern", "Sliding" and "SubLock" by exact name, so renaming those
    // changes their sound.
    std::string_view name;
    // Centres are normalised. Each variation adds kSpread times a per-macro scale (0.1 here, 0.08
    // for punch and weight, 0.12 for harmonics, 0.1 for squeeze, 0.09 for tape, 0.11 for
    // translation) and then clamps to 0..1. So Clean variation 1 gets length 0.48 - 0.1 = 0.38.
    float length;      // synth.length
    // Punch reads kSpread backwards, so Clean variation 1 gets +1 × 0.08 + 0.42 = 0.50.
    float punch;       // synth.punch
    float weight;      // synth.weight
    float harmonics;   // synth.harmonics
    float squeeze;     // dynamics.amount
    float tape;        // tape.amount
    float translation; // tone.phone
};

// Family f owns the preset indices 8f .. 8f + 7.
// clang-format off
inline constexpr std::array<FactoryFamily, kFactoryFamilyCount> kFamilies{{
    {"Clean",        0.48f, 0.42f, 0.68f, 0.12f, 0.16f, 0.04f, 0.12f},
    {"Deep",         0.74f, 0.34f, 0.92f, 0.16f, 0.22f, 0.1f,  0.1f},
    {"Long Tail",    0.9f,  0.28f, 0.84f, 0.22f, 0.28f, 0.12f, 0.14f},
    {"Short Punch",  0.24f, 0.92f, 0.54f, 0.42f, 0.64f, 0.08f, 0.42f},
    {"Sliding",      0.7f,  0.46f, 0.78f, 0.3f,  0.32f, 0.14f, 0.26f},
    {"Distorted",    0.58f, 0.72f, 0.64f, 0.88f, 0.7f,  0.32f, 0.62f},
    {"Tape",         0.62f, 0.48f, 0.74f, 0.4f,  0.42f, 0.86f, 0.34f},
    {"Phone Ready",  0.46f, 0.76f, 0.56f, 0.72f, 0.58f, 0.22f, 0.94f},
    {"Trap",         0.72f, 0.64f, 0.86f, 0.54f, 0.46f, 0.24f, 0.52f},
    {"Drill",        0.54f, 0.82f, 0.72f, 0.66f, 0.62f, 0.18f, 0.68f},
    {"Boom Bap",     0.36f, 0.76f, 0.62f, 0.52f, 0.54f, 0.48f, 0.48f},
    {"Experimental", 0.66f, 0.56f, 0.7f,  0.82f, 0.52f, 0.66f, 0.72f},
    {"Classic",      0.5f,  0.58f, 0.76f, 0.28f, 0.36f, 0.18f, 0.24f},
    {"Modern",       0.64f, 0.62f, 0.82f, 0.44f, 0.4f,  0.1f,  0.44f},
    {"SubLock",      0.76f, 0.48f, 0.96f, 0.58f, 0.5f,  0.28f, 0.5f},
    {"Knock",        0.4f,  0.88f, 0.58f, 0.62f, 0.66f, 0.16f, 0.78f},
}};

// Offsets from a family centre, one per variation, before each macro's scale.
inline constexpr std::array<float, kVariationsPerFamily> kSpread{
    -1.0f, -0.66f, -0.33f, -0.1f, 0.1f, 0.33f, 0.66f, 1.0f};

// output.level of every generated preset, matched for loudness; row = family,
// column = variation.
inline constexpr std::array<float, kGeneratedPresetCount> kOutputCalibration{
    0.637054f, 0.61503f,  0.611586f, 0.613169f, 0.618663f, 0.605985f, 0.571891f, 0.576476f,
    0.553853f, 0.545617f, 0.539999f, 0.541646f, 0.540875f, 0.535517f, 0.525034f, 0.528305f,
    0.535765f, 0.532955f, 0.530962f, 0.533559f, 0.534315f, 0.527898f, 0.521087f, 0.521997f,
    0.832125f, 0.764307f, 0.7345f,   0.686922f, 0.689365f, 0.692918f, 0.651982f, 0.610058f,
    0.560867f, 0.551051f, 0.544403f, 0.544366f, 0.543142f, 0.536542f, 0.526762f, 0.524579f,
    0.6332f,   0.630433f, 0.608617f, 0.596219f, 0.589458f, 0.58097f,  0.575211f, 0.553767f,
    0.574655f, 0.556872f, 0.54703f,  0.545941f, 0.547563f, 0.540624f, 0.539869f, 0.532132f,
    0.62709f,  0.62975f,  0.614947f, 0.623191f, 0.620985f, 0.605595f, 0.576902f, 0.549656f,
    0.558672f, 0.553576f, 0.550424f, 0.549659f, 0.550707f, 0.535365f, 0.529035f, 0.524209f,
    0.619234f, 0.618069f, 0.616155f, 0.600392f, 0.591236f, 0.572463f, 0.551953f, 0.535097f,
    0.678557f, 0.651237f, 0.627476f, 0.62101f,  0.615297f, 0.626544f, 0.620686f, 0.59769f,
    0.57396f,  0.56443f,  0.558851f, 0.558391f, 0.550719f, 0.559778f, 0.567204f, 0.552803f,
    0.725475f, 0.722759f, 0.719332f, 0.718412f, 0.707286f, 0.698299f, 0.63733f,  0.622088f,
    0.566489f, 0.55181f,  0.543089f, 0.541895f, 0.540663f, 0.533792f, 0.524188f, 0.519421f,
    0.550525f, 0.547045f, 0.544773f, 0.542784f, 0.544978f, 0.530587f, 0.524288f, 0.520387f,
    0.659687f, 0.640074f, 0.624146f, 0.638821f, 0.621344f, 0.610559f, 0.607863f, 0.585562f,
};
// clang-format on

} // namespace ostrel
