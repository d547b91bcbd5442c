#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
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

// How a row's value is shown (model/ValueText.h) from its range, unit and labels.
enum class ValueText : std::uint8_t
{
    Percent, // minimum + v * (maximum - minimum) rounded (ties to even), then the unit
    Number,  // minimum + v * (maximum - minimum) with `decimals` places (0: up to six digits)
    Note,    // the note name to the nearest half semitone, then the pitch in Hz
    Count,   // minimum + the choice index, then the unit
    Label,   // the label at the choice index
};

struct ParameterDescriptor
{
    ParameterId id;
    std::string_view key;  // host parameter ID, "section.name"
    std::string_view name; // display name given to the host
    float defaultValue;    // normalised
    bool discrete;         // the host sees a choice parameter
    std::uint16_t steps;   // number of choices when discrete, 0 otherwise
    ValueText text;
    float minimum;         // the shown (and, where the engine maps linearly, played) range
    float maximum;
    std::string_view unit; // appended to the number, with its leading space where it has one
    std::uint8_t decimals;
    bool plusSign;                              // "+" before numbers above zero
    std::span<const std::string_view> labels;   // `steps` labels for Label rows, else empty
};

namespace catalogue_detail
{
using P = ParameterId;
using Labels = std::span<const std::string_view>;

inline constexpr std::string_view kModeLabels[] = {"Classic", "Modern", "Hybrid"};
inline constexpr std::string_view kVoiceModeLabels[] = {"Mono Retrig", "Mono Legato", "Overlap"};
inline constexpr std::string_view kScaleLabels[] = {
    "Off",    "Major", "Minor",          "Dorian",   "Mixolydian", "Phrygian",     "Lydian",
    "Locrian", "Blues", "Harmonic Minor", "Maj Pent", "Min Pent",   "Melodic Minor"};
inline constexpr std::string_view kCompressorLabels[] = {"Punch", "Glue", "Smash"};
inline constexpr std::string_view kTapeSpeedLabels[] = {"Slow", "Std", "Fast"};
inline constexpr std::string_view kRateLabels[] = {"1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T"};
inline constexpr std::string_view kSwitchLabels[] = {"Off", "On"};

constexpr ParameterDescriptor percent(P id, std::string_view key, std::string_view name, float def,
                                      float maximum = 100.0f)
{
    return {id, key, name, def, false, 0, ValueText::Percent, 0.0f, maximum, "%", 0, false, {}};
}

constexpr ParameterDescriptor number(P id, std::string_view key, std::string_view name, float def, float minimum,
                                     float maximum, std::string_view unit, std::uint8_t decimals,
                                     bool plusSign = false)
{
    return {id, key, name, def, false, 0, ValueText::Number, minimum, maximum, unit, decimals, plusSign, {}};
}

constexpr ParameterDescriptor choice(P id, std::string_view key, std::string_view name, float def, Labels labels)
{
    return {id,  key, name, def, true, static_cast<std::uint16_t>(labels.size()), ValueText::Label, 0.0f,
            static_cast<float>(labels.size() - 1), "", 0, false, labels};
}

} // namespace catalogue_detail

// The one table every parameter is described in; row i describes ParameterId i. The engine's
// linear mappings, the value texts and the host layout all read it.
inline constexpr std::array<ParameterDescriptor, kParameterCount> kDescriptors{{
    catalogue_detail::choice(ParameterId::SynthMode, "synth.mode", "Engine", 0.5f, catalogue_detail::kModeLabels),
    {ParameterId::SynthTune, "synth.tune", "Tune", 0.15f, true, 97, ValueText::Note, 24.0f, 72.0f, " Hz", 1, false, {}},
    catalogue_detail::number(ParameterId::SynthFine, "synth.fine", "Fine", 0.5f, -0.5f, 0.5f, " st", 2, true),
    catalogue_detail::number(ParameterId::SynthLength, "synth.length", "Length", 0.55f, 0.12f, 2.6f, " s", 2),
    catalogue_detail::percent(ParameterId::SynthPunch, "synth.punch", "Punch", 0.62f),
    catalogue_detail::percent(ParameterId::SynthWeight, "synth.weight", "Weight", 0.72f),
    catalogue_detail::percent(ParameterId::SynthHarmonics, "synth.harmonics", "Harmonics", 0.38f),
    catalogue_detail::percent(ParameterId::SynthClassicBlend, "synth.classic_blend", "Classic Blend", 0.55f),
    catalogue_detail::percent(ParameterId::SynthTolerance, "synth.tolerance", "Circuit Age", 0.18f),
    catalogue_detail::number(ParameterId::SynthGlide, "synth.glide", "Glide", 0.08f, 0.0f, 400.0f, " ms", 0),
    catalogue_detail::percent(ParameterId::SynthPhase, "synth.phase", "Phase", 0.0f),
    catalogue_detail::choice(ParameterId::SynthVoiceMode, "synth.voice_mode", "Voice Mode", 0.0f,
                             catalogue_detail::kVoiceModeLabels),
    catalogue_detail::percent(ParameterId::SynthKeytrack, "synth.keytrack", "Keytrack", 1.0f),
    catalogue_detail::choice(ParameterId::SynthScale, "synth.scale", "Scale", 0.0f, catalogue_detail::kScaleLabels),
    catalogue_detail::percent(ParameterId::SynthScaleSnap, "synth.scale_snap", "Scale Snap", 0.0f),
    catalogue_detail::percent(ParameterId::SynthSustain, "synth.sustain", "Sustain", 0.0f),
    catalogue_detail::percent(ParameterId::SynthSubLock, "synth.sub_lock", "SubLock", 0.65f),
    catalogue_detail::percent(ParameterId::TransientLevel, "transient.level", "Transient", 0.42f),
    catalogue_detail::number(ParameterId::TransientTone, "transient.tone", "Transient Tone", 0.58f, 1200.0f, 16000.0f,
                             " Hz", 0),
    catalogue_detail::percent(ParameterId::TransientNoise, "transient.noise", "Noise", 0.24f),
    catalogue_detail::percent(ParameterId::TransientSample, "transient.sample", "Residual", 0.0f),
    catalogue_detail::choice(ParameterId::DynamicsMode, "dynamics.mode", "Compressor", 0.0f,
                             catalogue_detail::kCompressorLabels),
    catalogue_detail::percent(ParameterId::DynamicsAmount, "dynamics.amount", "Squeeze", 0.36f),
    catalogue_detail::number(ParameterId::DynamicsAttack, "dynamics.attack", "Attack", 0.42f, 0.1f, 45.0f, " ms", 1),
    catalogue_detail::number(ParameterId::DynamicsRelease, "dynamics.release", "Release", 0.46f, 20.0f, 900.0f, " ms",
                             0),
    catalogue_detail::number(ParameterId::DynamicsRatio, "dynamics.ratio", "Ratio", 0.38f, 1.2f, 20.0f, ":1", 1),
    catalogue_detail::number(ParameterId::DynamicsKnee, "dynamics.knee", "Knee", 0.5f, 0.0f, 18.0f, " dB", 1),
    catalogue_detail::percent(ParameterId::DynamicsMix, "dynamics.mix", "Compression Mix", 0.72f),
    catalogue_detail::number(ParameterId::DynamicsSidechainHp, "dynamics.sidechain_hp", "Sidechain HP", 0.25f, 20.0f,
                             280.0f, " Hz", 0),
    catalogue_detail::number(ParameterId::DynamicsMakeup, "dynamics.makeup", "Makeup", 0.48f, -3.0f, 12.0f, " dB", 1,
                             true),
    catalogue_detail::percent(ParameterId::TapeAmount, "tape.amount", "Tape", 0.24f),
    catalogue_detail::percent(ParameterId::TapeDrive, "tape.drive", "Tape Drive", 0.34f),
    catalogue_detail::percent(ParameterId::TapeBias, "tape.bias", "Bias", 0.5f),
    catalogue_detail::choice(ParameterId::TapeSpeed, "tape.speed", "Speed", 0.5f, catalogue_detail::kTapeSpeedLabels),
    catalogue_detail::percent(ParameterId::TapeHeadBump, "tape.head_bump", "Head Bump", 0.35f),
    catalogue_detail::percent(ParameterId::TapeAge, "tape.age", "Age", 0.12f),
    catalogue_detail::percent(ParameterId::TapeWow, "tape.wow", "Wow", 0.0f),
    catalogue_detail::percent(ParameterId::TapeFlutter, "tape.flutter", "Flutter", 0.0f),
    catalogue_detail::percent(ParameterId::TapeHiss, "tape.hiss", "Hiss", 0.0f),
    catalogue_detail::percent(ParameterId::ToneLow, "tone.low", "Low", 0.5f),
    catalogue_detail::percent(ParameterId::ToneKnock, "tone.knock", "Knock", 0.54f),
    catalogue_detail::number(ParameterId::TonePresence, "tone.presence", "Presence", 0.48f, 2800.0f, 18000.0f, " Hz",
                             0),
    catalogue_detail::percent(ParameterId::TonePhone, "tone.phone", "Translation", 0.28f),
    catalogue_detail::percent(ParameterId::ToneDrive, "tone.drive", "Drive", 0.26f),
    catalogue_detail::choice(ParameterId::SequencerEnabled, "sequencer.enabled", "Sequencer", 0.0f,
                             catalogue_detail::kSwitchLabels),
    catalogue_detail::percent(ParameterId::SequencerSwing, "sequencer.swing", "Swing", 0.0f, 49.0f),
    catalogue_detail::choice(ParameterId::SequencerRate, "sequencer.rate", "Rate", 0.4f, catalogue_detail::kRateLabels),
    {ParameterId::SequencerLength, "sequencer.length", "Steps", 0.238095f, true, 64, ValueText::Count, 1.0f, 64.0f,
     " steps", 0, false, {}},
    catalogue_detail::number(ParameterId::OutputLevel, "output.level", "Level", 0.72f, -18.0f, 3.0f, " dB", 1),
    catalogue_detail::percent(ParameterId::OutputClip, "output.clip", "Clip", 0.22f),
    catalogue_detail::choice(ParameterId::OutputLimiter, "output.limiter", "Safe Limiter", 1.0f,
                             catalogue_detail::kSwitchLabels),
    catalogue_detail::number(ParameterId::OutputCeiling, "output.ceiling", "Ceiling", 0.9f, -3.0f, -0.1f, " dB", 1),
}};

constexpr const ParameterDescriptor& descriptor(ParameterId id) noexcept
{
    return kDescriptors[static_cast<std::size_t>(id)];
}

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

// The choice a normalised value selects, as the engine plays it: (steps - 1) * value in single
// precision, rounded to the nearest integer with halves away from zero, clamped to the choices.
// NaN selects 0; a row that is not discrete has the one choice 0. The value texts and the host
// use the same rule, so that what is shown is what is heard, also between the choice points.
inline int choiceIndex(const ParameterDescriptor& descriptor, float normalized) noexcept
{
    if (!descriptor.discrete || descriptor.steps < 2 || std::isnan(normalized))
        return 0;
    const float scaled = static_cast<float>(descriptor.steps - 1) * clampNormalized(normalized);
    return static_cast<int>(std::round(scaled)); // within 0..steps - 1: the value is clamped first
}

} // namespace ostrel
