#pragma once

#include "dsp/AdaaSaturator.h"
#include "dsp/AnalogCompressor.h"
#include "dsp/DcBlocker.h"
#include "dsp/FixedDelay.h"
#include "dsp/LookaheadLimiter.h"
#include "dsp/OnePole.h"
#include "dsp/PolyphaseOversampler.h"
#include "dsp/Quality.h"
#include "dsp/StateVariableResonator.h"
#include "dsp/TapeModel.h"
#include "model/ParameterCatalogue.h"
#include "model/PatchState.h"
#include "synth/AudioBuses.h"
#include "synth/DerivedSettings.h"
#include "synth/Event.h"
#include "synth/Sequencer.h"
#include "synth/TransportSnapshot.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace ostrel
{

inline constexpr std::uint32_t kMaxBlockSize = 4096;
inline constexpr std::size_t kVoiceCount = 8;
inline constexpr std::uint32_t kCharacterChainDelay = 23; // whole base-rate samples of the oversampler
inline constexpr std::uint32_t kIdleAfterSilentSamples = 4096;
inline constexpr std::uint32_t kMaxRunLength =
    64; // base-rate samples the chain and output stage take at once
// Samples a state change crossfades over at most (12 ms up to 341 kHz, shorter above).
inline constexpr std::uint32_t kHandOverCapacity = 4096;
// While a host's long ramps run, the settings that depend on them are worked out on every sample
// of the engine's own clock that is a multiple of this, on a ramp's first and on its last sample.
// Standard 2 ms ramps (the pattern's locks, changes inside a block) are followed on every sample.
inline constexpr std::uint32_t kControlInterval = 32;

struct PrepareSpec
{
    double sampleRate = 48000.0;
    std::uint32_t maximumBlockSize = 512;
    Quality quality = Quality::Standard;
};

// The sound engine: eight 808 voices, parameter smoothing, the oversampled character
// chain and the output stage. Large (it holds a whole patch): create it once, off the
// audio thread. Everything after construction is allocation-free except setState.
class Engine
{
  public:
    struct Voice
    {
        bool active = false;
        bool released = false;
        std::int16_t note = 36;
        std::int16_t channel = 0;
        std::int16_t patternStep = -1; // the pattern step whose note it plays, else -1
        float snappedNote = 36.0f;
        float velocityGain = 1.0f;
        float accentGain = 1.0f;
        float phase = 0.0f;       // radians, 0..2 pi
        float time = 0.0f;        // seconds since note on
        float releaseTime = 0.0f; // seconds since note off
        float frequency = 49.5f;  // glided oscillator frequency
        float targetFrequency = 49.5f;
        float previousCurveTime = -1.0f; // normalised curve time of the previous sample
        float impulse = 0.0f;            // resonator excitation for the next sample
        float residualPosition = 0.0f;   // in residual samples
        std::uint64_t noiseState = 2056;
        std::uint32_t phaseLockFired = 0; // bit i: pitch point i; bit 16 + i: amplitude point i
        // Samples left of the fade-out that ends a re-struck note's old sound; 0 when not fading.
        // A fading voice takes no note off, slide or pressure.
        std::uint32_t fadeRemaining = 0;
        StateVariableResonator resonator;
        OnePole noiseFilter;
        DcBlocker dcBlocker;
    };

    struct VoiceOutput
    {
        float sub = 0.0f;
        float character = 0.0f;
        float transient = 0.0f;
    };

    Engine();

    void prepare(const PrepareSpec& spec) noexcept;
    void reset() noexcept;
    void updateProcessingConfiguration() noexcept;

    // Queues a change for the next process call, ramped from its offset over 2 ms or over
    // `rampSamples` when that is longer. A host sends a value once per block: ramped over the
    // block, its automation reaches the sound as a line, not as a staircase at the block rate.
    void setParameter(ParameterId id, float normalized, std::uint32_t sampleOffset,
                      std::uint32_t rampSamples = 0) noexcept;

    // Replace the patch; both end sounding notes. While something sounds, the old sound fades out
    // and the new one in over 12 ms; applied in silence they change nothing else.
    // False (and nothing changes) for an invalid patch.
    bool setState(const PatchState& state, std::string* error);
    bool setRealtimeState(const RealtimePatchState& state) noexcept;

    // Takes over edited curves and pattern (validated by the caller) without cutting anything:
    // the sequencer plays the new steps from the next step it reaches, and the new curves
    // shape notes from the next note-on (until then every voice keeps the curves it had).
    // A held note of a step whose timing, pitch or gate the edit changed is released now, as
    // the pattern would no longer end it.
    void applyEdit(const PatchEdit& edit) noexcept;

    void process(const OutputBuses& buses, std::span<const Event> incoming,
                 const TransportSnapshot& transport, AudioBlock input) noexcept;

    const PatchState& patchState() const noexcept { return patch; }
    float currentParameter(ParameterId id) const noexcept { return currentParameters[parameterIndex(id)]; }
    double preparedSampleRate() const noexcept { return sampleRate; }
    // The pattern step sounding at the end of the last process call, or -1 (Sequencer::playingStep).
    int playingPatternStep() const noexcept { return sequencer.playingStep(); }
    std::uint32_t preparedMaximumBlockSize() const noexcept { return maximumBlockSize; }
    Quality preparedQuality() const noexcept { return quality; }
    // Delay of every output: the main limiter's lookahead plus the character chain's delay.
    std::uint32_t latencySamples() const noexcept { return mainLimiter.lookahead + kCharacterChainDelay; }

  private:
    friend struct EngineTestAccess;

    Voice& chooseVoice(std::int16_t note) noexcept;
    // Moves a sounding voice's sound to a free slot to fade out there, so that the voice can
    // restart without cutting it. False when no slot is free (the sound is cut as before).
    bool fadeOutElsewhere(const Voice& voice) noexcept;
    void trigger(const Event& event) noexcept;
    void takePendingCurves() noexcept;
    // Makes an edit's pending curves the patch's; false when there were none. Derived settings
    // are the caller's to refresh.
    bool adoptPendingCurves() noexcept;
    void releaseNotesOfChangedSteps(const PatternState& edited) noexcept;
    // Releases the held notes the pattern started from the given steps (bit i: step i).
    void releaseHeldPatternNotes(std::uint64_t steps) noexcept;
    void release(const Event& event) noexcept;
    void sustainSlidingNote(const Event& slide) noexcept;
    float scaleSnappedNote(float note) const noexcept;
    VoiceOutput renderVoice(Voice& voice) noexcept;
    // Renders up to `count` (at most kMaxRunLength) samples of a voice into `out`; returns how many
    // it rendered: fewer when the voice ends on the way, none when it is idle.
    std::uint32_t renderVoiceRun(Voice& voice, std::uint32_t count, VoiceOutput* out) noexcept;
    float processCharacter(float x) noexcept;
    // The character chain over `count` (at most kMaxRunLength) samples made with the same settings;
    // `keys` holds each sample's sidechain input, or is null when there is no input.
    void processCharacterRun(const float* in, float* out, std::uint32_t count, const float* keys) noexcept;
    // Events, ramps, input, voices, chain and output stage over `frames` samples of the block.
    void renderFrames(const OutputBuses& buses, std::uint32_t frames, std::uint32_t eventCount,
                      AudioBlock input) noexcept;
    void finishRun(const OutputBuses& buses) noexcept;
    // State changes: anything to hear (or still mixing from a previous change)?
    bool sounding() const noexcept;
    // Renders the sound on for the hand-over's length, faded out, into the spare hand-over; the
    // engine's state is spent (a reset follows). Then startHandOver mixes it into what comes next.
    void captureOutgoingSound() noexcept;
    void startHandOver() noexcept;
    bool handingOver() const noexcept;
    // Fades the block's outputs in and adds the outgoing sound.
    void mixHandOver(const OutputBuses& buses, std::uint32_t frames) noexcept;
    void writeSilence(const OutputBuses& buses, std::uint32_t frames) noexcept;

    std::uint32_t collectBlockEvents(std::span<const Event> incoming, const TransportSnapshot& transport,
                                     std::uint32_t frames) noexcept;
    bool canSkipBlock(std::uint32_t eventCount, const AudioBlock& input, std::uint32_t frames) const noexcept;
    bool tapeHissAudible() const noexcept;
    static bool inputSilentAt(const AudioBlock& input, std::uint32_t i) noexcept;
    void skipSample(const OutputBuses& buses, std::uint32_t i) noexcept;
    void dispatch(const Event& event) noexcept;
    void startRamp(std::uint32_t index, float target, std::uint32_t rampSamples) noexcept;
    struct RampStep
    {
        bool ran = false;       // some ramp ran
        bool perSample = false; // a standard ramp moved: the settings follow on this sample
        bool ended = false;     // a ramp reached its target
    };
    // One sample of every running ramp.
    RampStep advanceRamps() noexcept;
    // Brings the settings of the groups (settings_group bits) to the current parameters.
    void updateSettings(std::uint32_t groups) noexcept;
    void refreshKnock() noexcept;
    // Reads sample i of the input; true when its envelope just crossed the trigger threshold.
    bool readInput(const AudioBlock& input, std::uint32_t i) noexcept;
    void triggerFromInput(std::uint32_t i) noexcept;
    void refreshDerivedSettings() noexcept;
    // Choices that switch a signal path (engine mode, compressor character) crossfade from the old
    // path to the new one over their ramp: begun once the ramp is set up (the current values and
    // settings are still the old ones), followed as settings refresh.
    void beginPathCrossfade(std::uint32_t index, float target) noexcept;
    void followPathCrossfades() noexcept;
    CompressorMode configuredCompressorMode() const noexcept;
    void clearVoice(Voice& voice) const noexcept;

    // Configuration
    double sampleRate = 48000.0;
    std::uint32_t maximumBlockSize = 512;
    Quality quality = Quality::Standard;

    PatchState patch; // target state
    // Curves of an edit, waiting for the next note-on (or reset) to become the patch's.
    Curve pendingPitchCurve;
    Curve pendingAmplitudeCurve;
    bool curvesPending = false;
    std::array<float, kParameterCount> currentParameters{};
    std::array<float, kParameterCount> smoothingStep{};
    std::array<std::uint32_t, kParameterCount> smoothingRemaining{};
    std::array<bool, kParameterCount> smoothingPerSample{}; // a standard ramp, followed every sample
    std::uint64_t rampingParameters = 0;                     // bit p: parameter p ramps
    std::array<Voice, kVoiceCount> voices{};
    std::array<Event, kMaxEventsPerBlock> events{};
    std::array<Event, kMaxEventsPerBlock> pendingParameters{};
    std::uint32_t pendingCount = 0;
    Sequencer sequencer;

    // Character chain
    AnalogCompressor compressor;
    AnalogCompressor outgoingCompressor; // the old character while the compressor's crossfades
    TapeModel tape;
    bool tapeAtRest = true; // taken out of the signal at Tape 0, its state as after a reset
    AdaaSaturator saturator;
    PolyphaseOversampler oversampler;

    FixedDelay subDelay;
    FixedDelay transientDelay;

    LookaheadLimiter mainLimiter;
    LookaheadLimiter subLimiter;
    LookaheadLimiter characterLimiter;
    LookaheadLimiter transientLimiter;

    DcBlocker outputDcBlocker;
    DcBlocker characterDcBlocker;
    OnePole presenceFilter;
    StateVariableResonator knockResonator;

    // Pitch bend, semitones
    float omniBend = 0.0f;
    std::array<float, 16> channelBend{};
    // Input trigger and sidechain key
    float inputEnvelope = 0.0f;
    float lastInputSample = 0.0f;
    bool inputPresent = false;
    bool inputAbove = false;
    // The input has carried a non-zero sample since the engine was prepared. Until then a connected
    // input is not a sidechain: some formats connect the port whether or not anything is routed to it.
    bool inputCarriedSignal = false;

    // Where the block being rendered starts: on the host's timeline while its transport plays,
    // else on the engine's own clock, which counts every sample since the last reset. A note's
    // noise is seeded from its position on it, whatever blocks the host cuts its audio into.
    std::uint64_t ownClock = 0;
    std::uint64_t blockPosition = 0;

    std::uint64_t blockClock = 0; // the own clock at the block's first sample

    std::uint32_t activeSmoothers = 0;
    // Settings groups that ramping parameters have moved since they were last worked out; a ramp
    // that starts has them worked out on its first sample.
    std::uint32_t rampedGroups = 0;
    bool rampStarted = false;
    std::uint32_t silentSamples = 0;
    std::uint64_t stealCounter = 0;
    bool configurationDirty = true;
    std::uint32_t restrikeFadeSamples = 192; // a re-struck note's old sound fades out over 4 ms

    // Samples whose voices, character chain and output stage are still to run. A run ends before
    // anything changes the settings or the voices it was made with.
    struct PendingRun
    {
        std::uint32_t start = 0; // block index of the first sample
        std::uint32_t count = 0;
        bool keyed = false; // the samples have a sidechain input
        std::array<float, kMaxRunLength> characterInput{};
        std::array<float, kMaxRunLength> key{};
        std::array<float, kMaxRunLength> subPath{};
        std::array<float, kMaxRunLength> transientPath{};
        std::array<float, kMaxRunLength> character{};
        std::array<bool, kMaxRunLength> voiceActive{};
    };
    PendingRun run;

    // The faded-out last moments of the sound a state change replaced; one being mixed, one spare for
    // the next change, which hands over everything heard then (including what is still mixing).
    struct HandOver
    {
        std::array<float, kHandOverCapacity> main{};
        std::array<float, kHandOverCapacity> cleanSub{};
        std::array<float, kHandOverCapacity> character{};
        std::array<float, kHandOverCapacity> transient{};
        std::uint32_t length = 0;
        std::uint32_t position = 0; // next sample to mix; at length, nothing is mixing
    };
    std::array<HandOver, 2> handOvers;
    std::uint32_t mixingHandOver = 0;
    std::uint32_t handOverSamples = 576;
    bool soundSinceReset = false; // a loud sample or an active voice since the last reset

    // Path crossfades under way (see beginPathCrossfade).
    struct ModeCrossfade
    {
        bool running = false;
        std::uint32_t length = 1; // samples of the ramp it follows
        float fromClassic = 0.0f; // the character's classic and body gains when it began
        float fromBody = 0.0f;
    };
    ModeCrossfade modeCrossfade;
    struct CompressorCrossfade
    {
        bool running = false;
        std::uint32_t length = 1;
        float startShare = 0.0f; // of the new character when the ramp (re)started
    };
    CompressorCrossfade compressorCrossfade;

    // Parameter-dependent quantities, refreshed whenever the current parameters change.
    VoiceSettings voiceSettings;
    ChainSettings chainSettings;
    // The output gain applied while a host's ramp moves it: linear between control-rate updates.
    GainGlide outputGain;
};

} // namespace ostrel
