/*
 * Builds PatchState objects for the saved-state tests: a heap-allocated default patch, a model of
 * how residual samples come back after encoding, and a seeded generator that fills every field of
 * a patch. RandomPatchMaker keeps one mt19937_64, and every helper draws from it. The same seed
 * and the same order of calls therefore give the same patch. fill starts from resetToDefault and
 * then overwrites every field it knows, using curve, step, name and edgy underneath.
 */
#pragma once

// Patches for the saved-state tests: the default patch, and random valid patches that reach
// the edges of every range.

#include "model/PatchState.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace test_patches
{

using ostrel::PatchState;

// Patches are large: keep them off the stack.
inline std::unique_ptr<PatchState> defaultPatch()
{
    auto patch = std::make_unique<PatchState>();
    patch->resetToDefault();
    return patch;
}

// What the residual codec gives back for a sample.
inline float quantised(float x)
{
    // Clamps to [-1, 1], scales to a signed integer in ±8388607, rounds half away from zero and
    // scales back. For example, 0.5 becomes 4194303.5, then 4194304, then about 0.50000006. Inputs
    // beyond ±1 return exactly ±1, and -0.0 returns +0.0.
    const double clamped = std::clamp(static_cast<double>(x), -1.0, 1.0);
    return static_cast<float>(std::lround(clamped * 8388607.0)) / 8388607.0f;
}

class RandomPatchMaker
{
  public:
    explicit RandomPatchMaker(std::uint64_t seed) : rng(seed) {}

    // Each call builds a fresh distribution, so no state is carried between draws except the
    // engine's. The float range is half-open, [lo, hi).
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    // A value in [lo, hi], sometimes exactly an end or zero.
    float edgy(float lo, float hi)
    {
        // Ten equal cases: 10% lo, 10% hi, 10% a signed zero, 70% uniform. When the range excludes
        // zero, case 2 falls back to lo, so edgy(0.01, 4) returns 0.01 a fifth of the time.
        switch (integer(0, 9))
        {
        case 0:
            return lo;
        case 1:
            return hi;
        case 2:
            // Both signs of zero are produced, so any serializer must keep or normalize the sign
            // bit consistently.
            return lo <= 0.0f && hi >= 0.0f ? (chance(0.5) ? 0.0f : -0.0f) : lo;
        default:
            return uniform(lo, hi);
        }
    }

    std::string name()
    {
        static const char* const pieces[] = {
            "Kick",    " ",        "\"",   "\\", "\t", "\n", "\r", "/", "\xC3\xA9", "\xE2\x82\xAC",
            "pattern", "residual", "name", ":",  ",",  "{",  "}",  "[", "]",        "\x7F"};
        std::string out;
        // A count of 0 gives an empty name.
        const int count = integer(0, 24);
        for (int i = 0; i < count; ++i)
        {
            const std::string piece = pieces[integer(0, static_cast<int>(std::size(pieces)) - 1)];
            // The limit is in bytes, not characters. A piece that would cross 128 stops the loop,
            // so multibyte pieces are never split.
            if (out.size() + piece.size() > 128)
                break;
            out += piece;
        }
        return out;
    }

    void curve(ostrel::Curve& curve, float lo, float hi)
    {
        // Resetting first leaves the points past count value-initialized.
        curve = {};
        curve.count = static_cast<std::uint8_t>(integer(2, 16));
        float time = chance(0.5) ? 0.0f : uniform(0.0f, 0.5f);
        for (std::size_t i = 0; i < curve.count; ++i)
        {
            auto& p = curve.points[i];
            // Times never decrease. One step in five repeats the previous time, so duplicate times
            // occur. The largest possible time is 0.5 + 16 × 0.4 = 6.9.
            time += chance(0.2) ? 0.0f : uniform(0.0f, 0.4f);
            p.time = time;
            p.value = edgy(lo, hi);
            p.tension = edgy(-1.0f, 1.0f);
            p.keytrack = chance(0.5);
            p.phaseLock = chance(0.5);
        }
    }

    void step(ostrel::PatternStep& s)
    {
        s.active = static_cast<std::uint8_t>(integer(0, 1));
        s.pitch = static_cast<std::int8_t>(integer(-48, 48));
        s.velocity = edgy(0.0f, 1.0f);
        s.length = edgy(0.01f, 4.0f);
        s.chance = edgy(0.0f, 1.0f);
        s.timing = edgy(-0.49f, 0.49f);
        s.decayLock = edgy(-1.0f, 1.0f);
        s.driveLock = edgy(-1.0f, 1.0f);
        s.repeats = static_cast<std::uint8_t>(integer(1, 8));
        s.accent = chance(0.5);
        s.slide = chance(0.5);
    }

    // A patch that passes validation, with `residualSamples` samples (random count when negative).
    void fill(PatchState& patch, int residualSamples = -1)
    {
        // Fields not set below keep their defaults.
        patch.resetToDefault();
        patch.provenance = static_cast<std::uint8_t>(integer(0, 2));
        patch.randomSeed = rng();
        patch.name = name();
        for (auto& value : patch.parameters)
            value = edgy(0.0f, 1.0f);
        curve(patch.pitchCurve, -48.0f, 48.0f);
        curve(patch.amplitudeCurve, 0.0f, 1.0f);
        auto& pattern = patch.pattern;
        pattern.enabled = chance(0.5);
        pattern.length = static_cast<std::uint8_t>(integer(1, 64));
        pattern.rateIndex = static_cast<std::uint8_t>(integer(0, 5));
        pattern.rootNote = static_cast<std::uint8_t>(integer(0, 127));
        pattern.swing = edgy(0.0f, 1.0f);
        for (auto& s : pattern.steps)
            step(s);

        auto& residual = patch.residual;
        // A non-negative argument is used exactly. Otherwise 30% of patches get no residual, and
        // the rest get 1 to 65536 samples.
        const int count = residualSamples >= 0 ? residualSamples : (chance(0.3) ? 0 : integer(1, 65536));
        residual.sampleCount = static_cast<std::uint32_t>(count);
        // The sample rate is never zero when samples exist. With no samples it is zero half the
        // time. Because of short-circuiting, chance(0.5) is drawn only when count is zero, which
        // changes how far the stream advances.
        residual.sampleRate =
            count > 0 || chance(0.5) ? static_cast<std::uint32_t>(integer(8000, 768000)) : 0u;
        // Only the first count samples are written, and the rest keep their reset values.
        for (int i = 0; i < count; ++i)
            residual.samples[static_cast<std::size_t>(i)] = edgy(-1.0f, 1.0f);
    }

    // Public, so tests can draw from the same stream between helper calls.
    std::mt19937_64 rng;
};

} // namespace test_patches
