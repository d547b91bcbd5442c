#pragma once

#include "model/PatchState.h"
#include "synth/ParameterMapping.h"

#include <cstdint>

namespace ostrel
{

inline constexpr std::uint32_t kAmplitudeLockBit = 16; // first phase-lock bit of the amplitude curve
inline constexpr float kSilentTailSeconds = 0.25f;     // a voice without sustain lasts this past its curve

// Per-sample quantities of the voices that depend only on the current parameters.
struct VoiceSettings
{
    float dt = 0.0f;               // 1 / sample rate
    float maximumFrequency = 0.0f; // 0.35 * sample rate
    float lengthSeconds = 0.0f;
    float releaseTimeConstant = 0.0f;
    float tuneSemitones = 0.0f; // fine + tune
    float keytrack = 0.0f;
    float pitchCurveDepth = 0.0f;  // Punch
    float glideCoefficient = 0.0f; // 0 when glide is off
    float sustainFloor = 0.0f;
    bool sustainOff = false; // sustain < 0.001: the voice ends after its amplitude curve
    float harmonics = 0.0f;
    float fundamentalShare = 0.0f; // 1 - 0.3 H
    float tolerance = 0.0f;
    float resonatorQ = 0.0f;
    mapping::EngineMode mode = mapping::EngineMode::Modern;
    float classicGain = 0.0f; // Modern crossfade
    float bodyGain = 0.0f;
    float transientLevel = 0.0f;
    float noiseLevel = 0.0f;
    float residualLevel = 0.0f;
    float subLevel = 0.0f;
    float characterScale = 0.0f;
    // From the patch's curves
    std::uint32_t phaseLockPoints = 0; // bit i: pitch point i, bit 16 + i: amplitude point i
    float silentAfterSeconds = 0.0f;   // end of the amplitude curve plus the 0.25 s tail
};

// Quantities of the character chain and the output stage.
struct ChainSettings
{
    float saturatorDrive = 0.0f;
    float saturatorBias = 0.0f;
    float compressionDry = 1.0f;
    float compressionWet = 0.0f;
    float tapeDry = 1.0f;
    float tapeWet = 0.0f;
    float translation = 0.0f;
    float lowGain = 0.0f;
    float presenceGain = 0.0f;
    float knockLevel = 0.0f;
    float subMixGain = 0.0f;
    float clipDrive = 0.0f;
    float clipNormalizer = 1.0f; // max(tanh(drive), 0.01)
    float outputGain = 1.0f;
    // While the compressor's character crossfades: the new character's share of its output.
    bool compressorCrossfading = false;
    float newCompressorShare = 1.0f;
};

VoiceSettings deriveVoiceSettings(const mapping::Parameters& parameters, double sampleRate,
                                  const Curve& pitchCurve, const Curve& amplitudeCurve) noexcept;
ChainSettings deriveChainSettings(const mapping::Parameters& parameters) noexcept;

// Equal-power dry/wet pair for an amount: (cos, sin) of min(amount, 1) * pi / 2; amounts
// at or below 0 give (1, 0).
struct CrossfadeGains
{
    float dry = 1.0f;
    float wet = 0.0f;
};
CrossfadeGains equalPowerCrossfade(float amount) noexcept;

// Centre of the knock resonance: three times the Tune note (with the omni bend), 90..420 Hz.
float knockFrequencyHz(float tune, float omniBend) noexcept;

} // namespace ostrel
