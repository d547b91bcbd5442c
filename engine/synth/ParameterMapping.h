/*
 * Maps normalised 0..1 parameter values to physical quantities. linear scales between a catalogue
 * row's minimum and maximum, and choice turns a value into a choice index. The other functions are
 * fixed affine formulas. Every function is inline, noexcept and stateless, reading only its
 * argument or the parameter array it is given.
 */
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

// Reads the raw normalised value at the id's index, with no mapping applied.
inline float value(const Parameters& p, ParameterId id) noexcept
{
    return p[parameterIndex(id)];
}

// The linear map of a parameter's catalogue row: minimum + (maximum - minimum) * n. With a zero
// minimum it is the bare product, so that n = -0 keeps its sign as it always has.
template <ParameterId Id>
inline float linear(float n) noexcept
{
    // Both bounds are compile-time constants from the catalogue. For example, with minimum 20 and
    // maximum 200, n = 0.5 gives 20 + 180 × 0.5 = 110.
    constexpr float minimum = descriptor(Id).minimum;
    constexpr float span = descriptor(Id).maximum - minimum;
    // The branch is chosen at compile time. Adding a zero minimum would turn -0 into +0, which the
    // bare product avoids.
    if constexpr (minimum == 0.0f)
        return span * n;
    else
        return minimum + span * n;
}

// The choice a value selects (halves away from zero), shared with the value texts.
template <ParameterId Id>
inline int choice(float n) noexcept
{
    return choiceIndex(descriptor(Id), n);
}

// Built by a plain cast of the choice index, so the enumerator order must match it: 0 Classic, 1
// Modern, 2 Hybrid.
enum class EngineMode : std::uint8_t
{
    Classic,
    Modern,
    Hybrid,
};

inline EngineMode engineMode(float n) noexcept
{
    return static_cast<EngineMode>(choice<ParameterId::SynthMode>(n));
}

// Order matters, because the engine treats any value below kVoiceModeOverlap as a mono mode.
inline constexpr int kVoiceModeMonoRetrig = 0;
inline constexpr int kVoiceModeMonoLegato = 1;
inline constexpr int kVoiceModeOverlap = 2;

inline int voiceMode(float n) noexcept
{
    return choice<ParameterId::SynthVoiceMode>(n);
}

inline int scaleIndex(float n) noexcept
{
    return choice<ParameterId::SynthScale>(n);
}

inline float baseNote(float tune) noexcept
{
    return linear<ParameterId::SynthTune>(tune);
}

inline float fineSemitones(float n) noexcept
{
    return linear<ParameterId::SynthFine>(n);
}

inline float lengthSeconds(float n) noexcept
{
    return linear<ParameterId::SynthLength>(n);
}

// Takes the mapped length, not the normalised value. For example, 0.5 gives 0.018 + 0.111 = 0.129.
inline float releaseTimeConstant(float length) noexcept
{
    return 0.018f + 0.222f * length;
}

inline float pitchCurveDepth(float punch) noexcept
{
    return 0.45f + 0.8f * punch;
}

// Spans 5 at weight 0 to 24 at weight 1.
inline float resonatorQ(float weight) noexcept
{
    return 5.0f + 19.0f * weight;
}

inline float subMixGain(float weight) noexcept
{
    return 0.72f + 0.5f * weight;
}

// Spans -0.12 to 0.28 as harmonics go from 0 to 1.
inline float saturatorBias(float harmonics) noexcept
{
    return -0.12f + 0.4f * harmonics;
}

inline float glideMs(float n) noexcept
{
    return linear<ParameterId::SynthGlide>(n);
}

inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;

// Gives radians from 0 to 2π.
inline float startPhase(float n) noexcept
{
    return kTwoPi * n;
}

inline float sustainFloor(float n) noexcept
{
    return 0.45f * n;
}

// Falls from 1 at 0 to 0.55 at 1. The written form is kept exactly so that cached values match.
inline float characterScale(float subLock) noexcept
{
    return -0.45f * subLock + 1.0f;
}

inline float noiseCutoffHz(float tone) noexcept
{
    return linear<ParameterId::TransientTone>(tone);
}

inline int compressorModeIndex(float n) noexcept
{
    return choice<ParameterId::DynamicsMode>(n);
}

inline float thresholdDb(float amount) noexcept
{
    // Falls from -10 dB at 0 to -32 dB at 1.
    return -10.0f - 22.0f * amount;
}

inline float attackMs(float n) noexcept
{
    return linear<ParameterId::DynamicsAttack>(n);
}

inline float releaseMs(float n) noexcept
{
    return linear<ParameterId::DynamicsRelease>(n);
}

inline float ratio(float n) noexcept
{
    return linear<ParameterId::DynamicsRatio>(n);
}

inline float kneeDb(float n) noexcept
{
    return linear<ParameterId::DynamicsKnee>(n);
}

inline float sidechainHighpassHz(float n) noexcept
{
    return linear<ParameterId::DynamicsSidechainHp>(n);
}

inline float makeupDb(float n) noexcept
{
    return linear<ParameterId::DynamicsMakeup>(n);
}

// Spans 0.65 to 5.0.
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
    return linear<ParameterId::TonePresence>(n);
}

inline float presenceGain(float n) noexcept
{
    return 0.45f * n + 0.55f;
}

inline float saturatorDrive(float toneDrive) noexcept
{
    return 0.75f + 6.25f * toneDrive;
}

// Only choice index 1 runs the sequencer; every other index means off.
inline bool sequencerRuns(float n) noexcept
{
    return choice<ParameterId::SequencerEnabled>(n) == 1;
}

inline float outputLevelDb(float n) noexcept
{
    return linear<ParameterId::OutputLevel>(n);
}

inline float clipDrive(float n) noexcept
{
    return 0.8f + 2.7f * n;
}

// Only choice index 1 enables the limiter.
inline bool limiterEnabled(float n) noexcept
{
    return choice<ParameterId::OutputLimiter>(n) == 1;
}

inline float ceilingDb(float n) noexcept
{
    return linear<ParameterId::OutputCeiling>(n);
}

} // namespace ostrel::mapping
