#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel
{

inline constexpr std::size_t kParameterCount = 52;

// The enumerator value is the parameter's index into every per-parameter array.
enum class ParameterId : std::uint16_t
{
    SynthMode,
    SynthTune,
    SynthFine,
    SynthLength,
    SynthPunch,
    SynthWeight,
    SynthHarmonics,
    SynthClassicBlend,
    SynthTolerance,
    SynthGlide,
    SynthPhase,
    SynthVoiceMode,
    SynthKeytrack,
    SynthScale,
    SynthScaleSnap,
    SynthSustain,
    SynthSubLock,
    TransientLevel,
    TransientTone,
    TransientNoise,
    TransientSample,
    DynamicsMode,
    DynamicsAmount,
    DynamicsAttack,
    DynamicsRelease,
    DynamicsRatio,
    DynamicsKnee,
    DynamicsMix,
    DynamicsSidechainHp,
    DynamicsMakeup,
    TapeAmount,
    TapeDrive,
    TapeBias,
    TapeSpeed,
    TapeHeadBump,
    TapeAge,
    TapeWow,
    TapeFlutter,
    TapeHiss,
    ToneLow,
    ToneKnock,
    TonePresence,
    TonePhone,
    ToneDrive,
    SequencerEnabled,
    SequencerSwing,
    SequencerRate,
    SequencerLength,
    OutputLevel,
    OutputClip,
    OutputLimiter,
    OutputCeiling,
};

struct ParameterDescriptor
{
    ParameterId id;
    std::string_view key;  // host parameter ID, "section.name"
    std::string_view name; // display name given to the host
    float defaultValue;    // normalised
    bool discrete;         // the host sees a choice parameter
    std::uint16_t steps;   // number of choices when discrete, 0 otherwise
};

namespace catalogue_detail
{
using P = ParameterId;

constexpr ParameterDescriptor continuous(P id, std::string_view key, std::string_view name, float def)
{
    return {id, key, name, def, false, 0};
}

constexpr ParameterDescriptor choice(P id, std::string_view key, std::string_view name, float def,
                                     std::uint16_t steps)
{
    return {id, key, name, def, true, steps};
}

} // namespace catalogue_detail

// The one table every parameter is described in; row i describes ParameterId i.
inline constexpr std::array<ParameterDescriptor, kParameterCount> kDescriptors{{
    catalogue_detail::choice(ParameterId::SynthMode, "synth.mode", "Engine", 0.5f, 3),
    catalogue_detail::choice(ParameterId::SynthTune, "synth.tune", "Tune", 0.15f, 97),
    catalogue_detail::continuous(ParameterId::SynthFine, "synth.fine", "Fine", 0.5f),
    catalogue_detail::continuous(ParameterId::SynthLength, "synth.length", "Length", 0.55f),
    catalogue_detail::continuous(ParameterId::SynthPunch, "synth.punch", "Punch", 0.62f),
    catalogue_detail::continuous(ParameterId::SynthWeight, "synth.weight", "Weight", 0.72f),
    catalogue_detail::continuous(ParameterId::SynthHarmonics, "synth.harmonics", "Harmonics", 0.38f),
    catalogue_detail::continuous(ParameterId::SynthClassicBlend, "synth.classic_blend", "Classic Blend", 0.55f),
    catalogue_detail::continuous(ParameterId::SynthTolerance, "synth.tolerance", "Circuit Age", 0.18f),
    catalogue_detail::continuous(ParameterId::SynthGlide, "synth.glide", "Glide", 0.08f),
    catalogue_detail::continuous(ParameterId::SynthPhase, "synth.phase", "Phase", 0.0f),
    catalogue_detail::choice(ParameterId::SynthVoiceMode, "synth.voice_mode", "Voice Mode", 0.0f, 3),
    catalogue_detail::continuous(ParameterId::SynthKeytrack, "synth.keytrack", "Keytrack", 1.0f),
    catalogue_detail::choice(ParameterId::SynthScale, "synth.scale", "Scale", 0.0f, 13),
    catalogue_detail::continuous(ParameterId::SynthScaleSnap, "synth.scale_snap", "Scale Snap", 0.0f),
    catalogue_detail::continuous(ParameterId::SynthSustain, "synth.sustain", "Sustain", 0.0f),
    catalogue_detail::continuous(ParameterId::SynthSubLock, "synth.sub_lock", "SubLock", 0.65f),
    catalogue_detail::continuous(ParameterId::TransientLevel, "transient.level", "Transient", 0.42f),
    catalogue_detail::continuous(ParameterId::TransientTone, "transient.tone", "Transient Tone", 0.58f),
    catalogue_detail::continuous(ParameterId::TransientNoise, "transient.noise", "Noise", 0.24f),
    catalogue_detail::continuous(ParameterId::TransientSample, "transient.sample", "Residual", 0.0f),
    catalogue_detail::choice(ParameterId::DynamicsMode, "dynamics.mode", "Compressor", 0.0f, 3),
    catalogue_detail::continuous(ParameterId::DynamicsAmount, "dynamics.amount", "Squeeze", 0.36f),
    catalogue_detail::continuous(ParameterId::DynamicsAttack, "dynamics.attack", "Attack", 0.42f),
    catalogue_detail::continuous(ParameterId::DynamicsRelease, "dynamics.release", "Release", 0.46f),
    catalogue_detail::continuous(ParameterId::DynamicsRatio, "dynamics.ratio", "Ratio", 0.38f),
    catalogue_detail::continuous(ParameterId::DynamicsKnee, "dynamics.knee", "Knee", 0.5f),
    catalogue_detail::continuous(ParameterId::DynamicsMix, "dynamics.mix", "Compression Mix", 0.72f),
    catalogue_detail::continuous(ParameterId::DynamicsSidechainHp, "dynamics.sidechain_hp", "Sidechain HP", 0.25f),
    catalogue_detail::continuous(ParameterId::DynamicsMakeup, "dynamics.makeup", "Makeup", 0.48f),
    catalogue_detail::continuous(ParameterId::TapeAmount, "tape.amount", "Tape", 0.24f),
    catalogue_detail::continuous(ParameterId::TapeDrive, "tape.drive", "Tape Drive", 0.34f),
    catalogue_detail::continuous(ParameterId::TapeBias, "tape.bias", "Bias", 0.5f),
    catalogue_detail::choice(ParameterId::TapeSpeed, "tape.speed", "Speed", 0.5f, 3),
    catalogue_detail::continuous(ParameterId::TapeHeadBump, "tape.head_bump", "Head Bump", 0.35f),
    catalogue_detail::continuous(ParameterId::TapeAge, "tape.age", "Age", 0.12f),
    catalogue_detail::continuous(ParameterId::TapeWow, "tape.wow", "Wow", 0.0f),
    catalogue_detail::continuous(ParameterId::TapeFlutter, "tape.flutter", "Flutter", 0.0f),
    catalogue_detail::continuous(ParameterId::TapeHiss, "tape.hiss", "Hiss", 0.0f),
    catalogue_detail::continuous(ParameterId::ToneLow, "tone.low", "Low", 0.5f),
    catalogue_detail::continuous(ParameterId::ToneKnock, "tone.knock", "Knock", 0.54f),
    catalogue_detail::continuous(ParameterId::TonePresence, "tone.presence", "Presence", 0.48f),
    catalogue_detail::continuous(ParameterId::TonePhone, "tone.phone", "Translation", 0.28f),
    catalogue_detail::continuous(ParameterId::ToneDrive, "tone.drive", "Drive", 0.26f),
    catalogue_detail::choice(ParameterId::SequencerEnabled, "sequencer.enabled", "Sequencer", 0.0f, 2),
    catalogue_detail::continuous(ParameterId::SequencerSwing, "sequencer.swing", "Swing", 0.0f),
    catalogue_detail::choice(ParameterId::SequencerRate, "sequencer.rate", "Rate", 0.4f, 6),
    catalogue_detail::choice(ParameterId::SequencerLength, "sequencer.length", "Steps", 0.238095f, 64),
    catalogue_detail::continuous(ParameterId::OutputLevel, "output.level", "Level", 0.72f),
    catalogue_detail::continuous(ParameterId::OutputClip, "output.clip", "Clip", 0.22f),
    catalogue_detail::choice(ParameterId::OutputLimiter, "output.limiter", "Safe Limiter", 1.0f, 2),
    catalogue_detail::continuous(ParameterId::OutputCeiling, "output.ceiling", "Ceiling", 0.9f),
}};

// Pointer to the first of the kParameterCount rows, in ParameterId order.
const ParameterDescriptor* parameterDescriptors() noexcept;

constexpr std::size_t parameterIndex(ParameterId id) noexcept
{
    return static_cast<std::size_t>(id);
}

// Exact, case-sensitive lookup by key; null when no row has that key.
const ParameterDescriptor* findParameter(std::string_view key) noexcept;

// 1 above 1, 0 below 0, otherwise x (NaN passes through unchanged).
constexpr float clampNormalized(float x) noexcept
{
    if (x > 1.0f)
        return 1.0f;
    if (x < 0.0f)
        return 0.0f;
    return x;
}

constexpr float normalizedToRange(float n, float min, float max) noexcept
{
    return clampNormalized(n) * (max - min) + min;
}

// Default choice index of a discrete row: round-half-even of (steps - 1) * default, clamped.
int defaultChoiceIndex(const ParameterDescriptor& descriptor) noexcept;

} // namespace ostrel
