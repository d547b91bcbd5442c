#pragma once

#include "model/ParameterCatalogue.h"

#include <array>
#include <cmath>
#include <cstdint>

// How the engine turns normalised parameter values (0..1) into physical quantities.
// The expressions are evaluated in single precision in exactly this form, so that cached
// values equal those computed on the spot.
namespace ostrel::mapping
{

using Parameters = std::array<float, kParameterCount>;

inline float value(const Parameters& p, ParameterId id) noexcept
{
    return p[parameterIndex(id)];
}

// Rounds to the nearest integer, halves away from zero.
inline float nearest(float x) noexcept
{
    return std::round(x);
}

enum class EngineMode : std::uint8_t
{
    Classic,
    Modern,
    Hybrid,
};

inline EngineMode engineMode(float n) noexcept
{
    if (n < 0.25f)
        return EngineMode::Classic;
    return n < 0.75f ? EngineMode::Modern : EngineMode::Hybrid;
}

inline constexpr int kVoiceModeMonoRetrig = 0;
inline constexpr int kVoiceModeMonoLegato = 1;
inline constexpr int kVoiceModeOverlap = 2;

inline int voiceMode(float n) noexcept
{
    return static_cast<int>(nearest(2.0f * n));
}

inline int scaleIndex(float n) noexcept
{
    return static_cast<int>(nearest(12.0f * n));
}

inline float baseNote(float tune) noexcept
{
    return 24.0f + 48.0f * tune;
}

inline float fineSemitones(float n) noexcept
{
    return -0.5f + n;
}

inline float lengthSeconds(float n) noexcept
{
    return 0.12f + 2.48f * n;
}

inline float releaseTimeConstant(float length) noexcept
{
    return 0.018f + 0.222f * length;
}

inline float pitchCurveDepth(float punch) noexcept
{
    return 0.45f + 0.8f * punch;
}

inline float resonatorQ(float weight) noexcept
{
    return 5.0f + 19.0f * weight;
}

inline float subMixGain(float weight) noexcept
{
    return 0.72f + 0.5f * weight;
}

inline float saturatorBias(float harmonics) noexcept
{
    return -0.12f + 0.4f * harmonics;
}

inline float glideMs(float n) noexcept
{
    return 400.0f * n;
}

inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;

inline float startPhase(float n) noexcept
{
    return kTwoPi * n;
}

inline float sustainFloor(float n) noexcept
{
    return 0.45f * n;
}

inline float characterScale(float subLock) noexcept
{
    return -0.45f * subLock + 1.0f;
}

inline float noiseCutoffHz(float tone) noexcept
{
    return 1200.0f + 14800.0f * tone;
}

inline int compressorModeIndex(float n) noexcept
{
    const int index = static_cast<int>(nearest(2.0f * n));
    return index < 0 ? 0 : (index > 2 ? 2 : index);
}

inline float thresholdDb(float amount) noexcept
{
    return -10.0f - 22.0f * amount;
}

inline float attackMs(float n) noexcept
{
    return 0.1f + 44.9f * n;
}

inline float releaseMs(float n) noexcept
{
    return 20.0f + 880.0f * n;
}

inline float ratio(float n) noexcept
{
    return 1.2f + 18.8f * n;
}

inline float kneeDb(float n) noexcept
{
    return 18.0f * n;
}

inline float sidechainHighpassHz(float n) noexcept
{
    return 20.0f + 260.0f * n;
}

inline float makeupDb(float n) noexcept
{
    return -3.0f + 15.0f * n;
}

inline float tapeDrive(float n) noexcept
{
    return 0.65f + 4.35f * n;
}

inline float tapeBias(float n) noexcept
{
    return -0.24f + 0.48f * n;
}

inline float lowGain(float n) noexcept
{
    return 0.15f + 0.5f * n;
}

inline float presenceCutoffHz(float n) noexcept
{
    return 2800.0f + 15200.0f * n;
}

inline float presenceGain(float n) noexcept
{
    return 0.45f * n + 0.55f;
}

inline float saturatorDrive(float toneDrive) noexcept
{
    return 0.75f + 6.25f * toneDrive;
}

inline bool sequencerRuns(float n) noexcept
{
    return n >= 0.5f;
}

inline float outputLevelDb(float n) noexcept
{
    return -18.0f + 21.0f * n;
}

inline float clipDrive(float n) noexcept
{
    return 0.8f + 2.7f * n;
}

inline bool limiterEnabled(float n) noexcept
{
    return n >= 0.5f;
}

inline float ceilingDb(float n) noexcept
{
    return -3.0f + 2.9f * n;
}

} // namespace ostrel::mapping
