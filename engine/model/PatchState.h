#pragma once

#include "model/ParameterCatalogue.h"

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

namespace ostrel
{

struct CurvePoint
{
    float time = 0.0f;    // in note lengths; non-decreasing along the curve
    float value = 0.0f;   // pitch: semitones; amplitude: gain 0..1
    float tension = 0.0f; // segment shape, -1..1, 0 = straight
    bool keytrack = false;
    bool phaseLock = false;

    bool operator==(const CurvePoint&) const = default;
};

template <std::size_t N> struct FixedCurve
{
    static constexpr std::size_t kCapacity = N;

    std::array<CurvePoint, N> points{}; // points beyond count are zero
    std::uint8_t count = 0;

    bool operator==(const FixedCurve&) const = default;
};

inline constexpr std::size_t kCurvePointCapacity = 16;
using Curve = FixedCurve<kCurvePointCapacity>;

struct PatternStep
{
    std::uint8_t active = 0; // 1 plays; any other value is silent
    std::int8_t pitch = 0;   // semitones above the pattern's root note
    float velocity = 0.8f;
    float length = 0.8f; // in steps
    float chance = 1.0f;
    float timing = 0.0f;     // offset from the grid, in steps
    float decayLock = -1.0f; // per-step synth.length; negative = no lock
    float driveLock = -1.0f; // per-step tone.drive; negative = no lock
    std::uint8_t repeats = 1;
    bool accent = false;
    bool slide = false;

    bool operator==(const PatternStep&) const = default;
};

inline constexpr std::size_t kPatternStepCapacity = 64;

// The note the sounds are made around (C1): the pattern's default root, the note of the preview's
// and the audio export's hit, and the audition pads' root.
inline constexpr int kReferenceNote = 36;

struct PatternState
{
    std::array<PatternStep, kPatternStepCapacity> steps{};
    std::uint8_t length = 16;   // steps played, 1..64
    std::uint8_t rateIndex = 2; // 1/4, 1/8, 1/16, 1/32, 1/8T, 1/16T
    std::uint8_t rootNote = kReferenceNote;
    float swing = 0.0f;
    bool enabled = false;

    bool operator==(const PatternState&) const = default;
};

inline constexpr std::size_t kResidualCapacity = 65536;

struct ResidualAudio
{
    std::array<float, kResidualCapacity> samples{}; // mono, |x| <= 1
    std::uint32_t sampleCount = 0;                  // 0 = no residual
    std::uint32_t sampleRate = 0;                   // 8000..768000 whenever sampleCount > 0
    std::array<std::uint8_t, 32> contentHash{};     // SHA-256 read with the residual, else zero

    bool operator==(const ResidualAudio&) const = default;
};

inline constexpr std::uint32_t kPatchSchemaVersion = 3;
inline constexpr std::uint64_t kDefaultRandomSeed = 134765079;
inline constexpr const char* kInitPatchName = "Init 808";

// Provenance values: how a patch reached the current schema.
inline constexpr std::uint8_t kProvenanceVerified = 0;
inline constexpr std::uint8_t kProvenanceMigratedFromSchema1 = 1;
inline constexpr std::uint8_t kProvenanceMigratedFromSchema2 = 2;

// Everything that makes one sound and its pattern. About 259 KiB: keep it in
// long-lived storage and pass it by reference.
struct PatchState
{
    std::uint32_t schemaVersion = kPatchSchemaVersion;
    std::string soundEngineId;
    std::uint8_t provenance = kProvenanceVerified;
    std::uint64_t randomSeed = kDefaultRandomSeed;
    std::array<float, kParameterCount> parameters{};
    Curve pitchCurve;
    Curve amplitudeCurve;
    PatternState pattern;
    ResidualAudio residual;
    std::string name;

    static PatchState makeDefault();
    void resetToDefault();

    bool operator==(const PatchState&) const = default;
};

// The patch without strings, schema and provenance: what the audio thread receives.
struct RealtimePatchState
{
    std::uint64_t randomSeed = kDefaultRandomSeed;
    std::array<float, kParameterCount> parameters{};
    Curve pitchCurve;
    Curve amplitudeCurve;
    PatternState pattern;
    ResidualAudio residual;

    bool operator==(const RealtimePatchState&) const = default;
};

static_assert(std::is_trivially_copyable_v<RealtimePatchState>);

// The parts of a patch the editor changes while the pattern plays: both curves and the pattern
// with its step locks. A few KiB, where a whole patch is about 260 KiB with its residual.
struct PatchEdit
{
    Curve pitchCurve;
    Curve amplitudeCurve;
    PatternState pattern;

    bool operator==(const PatchEdit&) const = default;
};

static_assert(std::is_trivially_copyable_v<PatchEdit>);

void copyRealtimePatchState(const PatchState& from, RealtimePatchState& to) noexcept;
void applyRealtimePatchState(PatchState& to, const RealtimePatchState& from) noexcept;

// Step duration in quarter notes for a pattern rate index: 1/4, 1/8, 1/16, 1/32, 1/8T, 1/16T.
// Indices above 5 play as 5.
double stepDurationInQuarters(std::uint8_t rateIndex) noexcept;

// The pattern fields duplicated by sequencer parameters, derived from normalised values.
std::uint8_t patternLengthFromParameter(float normalized) noexcept;
std::uint8_t patternRateIndexFromParameter(float normalized) noexcept;
float patternSwingFromParameter(float normalized) noexcept;

// The pattern as it plays: its length, rate and swing replaced by those the sequencer
// parameters in `parameters` select. Whether it runs stays as stored.
PatternState patternAsPlayed(const PatternState& pattern,
                             const std::array<float, kParameterCount>& parameters) noexcept;

} // namespace ostrel
