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

    bool operator==(const VoiceSettings&) const = default;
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

    bool operator==(const ChainSettings&) const = default;
};

// A gain that moves linearly from one value to another over a number of samples, then holds the
// second exactly until it is stopped.
class GainGlide
{
  public:
    void start(float from, float to, std::uint32_t samples) noexcept
    {
        gain = from;
        target = to;
        remaining = samples > 0 ? samples : 1;
        step = (to - from) / static_cast<float>(remaining);
        engaged = true;
    }

    void stop() noexcept
    {
        remaining = 0;
        engaged = false;
    }

    bool active() const noexcept { return engaged; }
    float current() const noexcept { return gain; }

    // The gain for the next sample.
    float next() noexcept
    {
        if (remaining > 0)
            gain = --remaining == 0 ? target : gain + step;
        return gain;
    }

  private:
    float gain = 1.0f;
    float target = 1.0f;
    float step = 0.0f;
    std::uint32_t remaining = 0;
    bool engaged = false;
};

// The groups of settings the engine derives from its current parameters. While a parameter
// ramps, only the groups it takes part in are worked out anew.
namespace settings_group
{
inline constexpr std::uint32_t kCompressor = 1u << 0;
inline constexpr std::uint32_t kTape = 1u << 1;
inline constexpr std::uint32_t kPresence = 1u << 2;
inline constexpr std::uint32_t kLimiter = 1u << 3;
inline constexpr std::uint32_t kVoice = 1u << 4;
inline constexpr std::uint32_t kChain = 1u << 5;
inline constexpr std::uint32_t kKnock = 1u << 6;
inline constexpr std::uint32_t kAll = (1u << 7) - 1u;
} // namespace settings_group

// The groups whose settings read the parameter (none for those read only at note on or by the
// sequencer).
constexpr std::uint32_t settingsGroupsOf(ParameterId id) noexcept
{
    using namespace settings_group;
    using P = ParameterId;
    switch (id)
    {
    case P::SynthTune:
        return kVoice | kKnock;
    case P::SynthWeight:
    case P::SynthHarmonics:
        return kVoice | kChain;
    case P::SynthFine:
    case P::SynthLength:
    case P::SynthPunch:
    case P::SynthClassicBlend:
    case P::SynthTolerance:
    case P::SynthGlide:
    case P::SynthKeytrack:
    case P::SynthSustain:
    case P::SynthSubLock:
    case P::SynthMode:
    case P::TransientLevel:
    case P::TransientNoise:
    case P::TransientSample:
        return kVoice;
    case P::DynamicsAmount:
    case P::DynamicsMode: // the chain holds the compressor crossfade's progress
        return kCompressor | kChain;
    case P::DynamicsAttack:
    case P::DynamicsRelease:
    case P::DynamicsRatio:
    case P::DynamicsKnee:
    case P::DynamicsSidechainHp:
    case P::DynamicsMakeup:
        return kCompressor;
    case P::TapeDrive:
    case P::TapeBias:
    case P::TapeSpeed:
    case P::TapeHeadBump:
    case P::TapeAge:
    case P::TapeWow:
    case P::TapeFlutter:
    case P::TapeHiss:
        return kTape;
    case P::TonePresence:
        return kPresence | kChain;
    case P::DynamicsMix:
    case P::TapeAmount:
    case P::ToneLow:
    case P::ToneKnock:
    case P::TonePhone:
    case P::ToneDrive:
    case P::OutputLevel:
    case P::OutputClip:
        return kChain;
    case P::OutputLimiter:
    case P::OutputCeiling:
        return kLimiter;
    case P::SynthPhase:
    case P::SynthVoiceMode:
    case P::SynthScale:
    case P::SynthScaleSnap:
    case P::TransientTone:
    case P::SequencerEnabled:
    case P::SequencerSwing:
    case P::SequencerRate:
    case P::SequencerLength:
        return 0;
    }
    return kAll;
}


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
