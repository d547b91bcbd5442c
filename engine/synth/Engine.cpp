/*
 * Sets up and changes the engine's state outside rendering. prepare clamps the host's rate and
 * block size, sizes the fades from the rate, and prepares each stage, with the compressor and tape
 * at the oversampled rate. reset then puts every voice, smoother and stage back to the patch's
 * state. Parameter changes are queued as events for the next process call; updateSettings rebuilds
 * only the settings groups asked for. Patch changes validate first, capture a sounding engine's
 * output for a hand-over, then replace the patch and reset. Edits swap the pattern at once, but
 * park changed curves until adoptPendingCurves takes them.
 */
#include "synth/Engine.h"

#include "model/Validation.h"

#include <algorithm>
#include <cmath>

namespace ostrel
{
namespace
{

constexpr float kDcBlockerCutoffHz = 12.0f;
constexpr float kVoiceNoiseCutoffAtReset = 8000.0f;
constexpr float kStemLimiterCeilingDb = -0.1f;
constexpr float kLimiterReleaseMs = 80.0f;
constexpr std::uint64_t kVoiceSeedIncrement = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kTapeSeedMask = 0x7A9E;
// At 48 kHz this gives 48000 × 0.004 = 192 samples of restrike fade, matching the header's
// default.
constexpr double kRestrikeFadeSeconds = 0.004;
// At 48 kHz this gives 576 hand-over samples. At 768 kHz it would give 9216, which prepare caps to
// kHandOverCapacity.
constexpr double kHandOverSeconds = 0.012;
constexpr const char* kInvalidPatchMessage = "Patch contains invalid schema or fixed-capacity data";

// Reads a parameter's clamped normalized value by its catalogue index.
float value(const std::array<float, kParameterCount>& p, ParameterId id) noexcept
{
    return p[parameterIndex(id)];
}

} // namespace

// Derives settings at the default 48 kHz rate so the engine has coherent settings even before
// prepare runs.
Engine::Engine() : patch(PatchState::makeDefault())
{
    currentParameters = patch.parameters;
    refreshDerivedSettings();
}

void Engine::prepare(const PrepareSpec& spec) noexcept
{
    // NaN is treated as the lowest rate.
    sampleRate = spec.sampleRate >= 8000.0 ? std::min(spec.sampleRate, 768000.0) : 8000.0;
    // A block size of 0 becomes 1, and 10000 becomes kMaxBlockSize (4096).
    maximumBlockSize = std::clamp<std::uint32_t>(spec.maximumBlockSize, 1, kMaxBlockSize);
    quality = spec.quality;
    // Truncates toward zero: 44100 × 0.004 = 176.4 gives 176. The max keeps the fade at least one
    // sample long.
    restrikeFadeSamples = std::max(1u, static_cast<std::uint32_t>(sampleRate * kRestrikeFadeSeconds));
    handOverSamples = std::min(kHandOverCapacity, static_cast<std::uint32_t>(sampleRate * kHandOverSeconds));

    sequencer.prepare(sampleRate);
    oversampler.prepare(quality);
    // The compressor and tape run inside the oversampler, so their coefficients need the rate
    // multiplied by its factor.
    const double oversampledRate = sampleRate * static_cast<double>(oversampler.factor);
    compressor.prepare(oversampledRate);
    tape.prepare(oversampledRate);

    // Delays the sub and transient paths by the oversampler's whole-sample delay so they stay
    // aligned with the character path.
    subDelay.configure(kCharacterChainDelay);
    transientDelay.configure(kCharacterChainDelay);

    for (LookaheadLimiter* limiter : {&mainLimiter, &subLimiter, &characterLimiter, &transientLimiter})
        limiter->prepare(sampleRate);
    // Disabled limiters still delay by their lookahead, which keeps the stems aligned with main.
    for (LookaheadLimiter* limiter : {&subLimiter, &characterLimiter, &transientLimiter})
        limiter->configure(false, kStemLimiterCeilingDb, kLimiterReleaseMs, true);

    outputDcBlocker.prepare(sampleRate, kDcBlockerCutoffHz);
    characterDcBlocker.prepare(sampleRate, kDcBlockerCutoffHz);
    knockResonator.prepare(sampleRate);
    for (Voice& voice : voices)
    {
        voice.resonator.prepare(sampleRate);
        voice.dcBlocker.prepare(sampleRate, kDcBlockerCutoffHz);
    }

    // Patch changes and panics reset the engine but not what is known about the input's routing.
    inputCarriedSignal = false;
    // reset marks the configuration dirty and re-derives settings, and the full update then
    // configures every stage for the new rate.
    reset();
    updateProcessingConfiguration();
}

void Engine::clearVoice(Voice& voice) const noexcept
{
    // Replaces the whole voice, including its resonator and filters, with default-constructed
    // ones, so callers must prepare those again.
    voice = Voice{};
}

void Engine::reset() noexcept
{
    adoptPendingCurves(); // nothing sounds any more: an edit's curves can be the patch's now
    for (std::size_t index = 0; index < voices.size(); ++index)
    {
        Voice& voice = voices[index];
        clearVoice(voice);
        // Re-prepares the stages clearVoice replaced, since they are default-constructed and know
        // no sample rate.
        voice.resonator.prepare(sampleRate);
        voice.noiseFilter.setLowpass(sampleRate, kVoiceNoiseCutoffAtReset);
        voice.dcBlocker.prepare(sampleRate, kDcBlockerCutoffHz);
        // Each voice gets a different seed from the same patch seed, so a patch always restarts
        // with the same noise.
        voice.noiseState = patch.randomSeed ^ (kVoiceSeedIncrement + index);
    }

    // Current values jump to the patch's targets, and every running ramp and queued change is
    // dropped.
    currentParameters = patch.parameters;
    smoothingStep.fill(0.0f);
    smoothingRemaining.fill(0);
    rampingParameters = 0;
    outputGain.stop();
    pendingCount = 0;
    activeSmoothers = 0;
    silentSamples = 0;
    soundSinceReset = false;
    // Only the mixing hand-over is cleared. A sound captured into the spare before this reset
    // survives for startHandOver.
    handOvers[mixingHandOver].length = 0;
    handOvers[mixingHandOver].position = 0;

    sequencer.reset(patch.randomSeed);
    compressor.reset();
    modeCrossfade = {};
    compressorCrossfade = {};
    // The tape's seed is kept distinct from the voice seeds while still following the patch seed.
    tape.reset(patch.randomSeed ^ kTapeSeedMask);
    tapeAtRest = true;
    saturator.reset();
    oversampler.reset();
    subDelay.reset();
    transientDelay.reset();
    for (LookaheadLimiter* limiter : {&mainLimiter, &subLimiter, &characterLimiter, &transientLimiter})
        limiter->reset();
    outputDcBlocker.reset();
    characterDcBlocker.reset();
    knockResonator.reset();
    presenceFilter.reset(0.0f);

    // The own clock restarts at zero, so note noise seeded from clock positions repeats after
    // every reset.
    ownClock = 0;
    blockPosition = 0;
    inputAbove = false;
    stealCounter = 0;
    omniBend = 0.0f;
    channelBend.fill(0.0f);
    inputEnvelope = 0.0f;
    lastInputSample = 0.0f;
    inputPresent = false;

    // The current values may have jumped to their targets: coefficients must follow.
    configurationDirty = true;
    refreshDerivedSettings();
}

void Engine::refreshDerivedSettings() noexcept
{
    // Voice settings also depend on the patch's curves, which is why adopting curves requires this
    // refresh.
    voiceSettings =
        deriveVoiceSettings(currentParameters, sampleRate, patch.pitchCurve, patch.amplitudeCurve);
    chainSettings = deriveChainSettings(currentParameters);
    followPathCrossfades();
    refreshKnock();
}

void Engine::refreshKnock() noexcept
{
    // The knock is tuned from SynthTune plus the omni pitch bend, so a bend change needs the knock
    // refreshed.
    knockResonator.set(knockFrequencyHz(value(currentParameters, ParameterId::SynthTune), omniBend), 1.2f);
}

void Engine::updateProcessingConfiguration() noexcept
{
    updateSettings(settings_group::kAll);
    // Cleared only after every group has been rebuilt from the current values.
    configurationDirty = false;
}

void Engine::updateSettings(std::uint32_t groups) noexcept
{
    using namespace settings_group;
    const auto& p = currentParameters;
    using P = ParameterId;
    // A running path crossfade overwrites derived settings with its progress: they are derived
    // afresh before it writes them again.
    if (modeCrossfade.running)
        groups |= kVoice;
    if (compressorCrossfade.running)
        groups |= kChain;
    if ((groups & kCompressor) != 0)
    {
        compressor.configure(
            configuredCompressorMode(), mapping::thresholdDb(value(p, P::DynamicsAmount)),
            mapping::ratio(value(p, P::DynamicsRatio)), mapping::attackMs(value(p, P::DynamicsAttack)),
            mapping::releaseMs(value(p, P::DynamicsRelease)), mapping::kneeDb(value(p, P::DynamicsKnee)),
            mapping::sidechainHighpassHz(value(p, P::DynamicsSidechainHp)),
            mapping::makeupDb(value(p, P::DynamicsMakeup)));
        // The outgoing side keeps its old mode but takes the freshly configured threshold and
        // knee. Only the character differs between the two sides of the crossfade.
        if (compressorCrossfade.running)
            outgoingCompressor.configure(
                outgoingCompressor.mode, compressor.thresholdDb, mapping::ratio(value(p, P::DynamicsRatio)),
                mapping::attackMs(value(p, P::DynamicsAttack)), mapping::releaseMs(value(p, P::DynamicsRelease)),
                compressor.kneeDb, mapping::sidechainHighpassHz(value(p, P::DynamicsSidechainHp)),
                mapping::makeupDb(value(p, P::DynamicsMakeup)));
    }
    if ((groups & kTape) != 0)
        tape.configure(mapping::tapeDrive(value(p, P::TapeDrive)), mapping::tapeBias(value(p, P::TapeBias)),
                       value(p, P::TapeSpeed), value(p, P::TapeHeadBump), value(p, P::TapeAge),
                       value(p, P::TapeWow), value(p, P::TapeFlutter), value(p, P::TapeHiss));
    if ((groups & kPresence) != 0)
        presenceFilter.setLowpass(sampleRate, mapping::presenceCutoffHz(value(p, P::TonePresence)));
    if ((groups & kLimiter) != 0)
        mainLimiter.configure(mapping::limiterEnabled(value(p, P::OutputLimiter)),
                              mapping::ceilingDb(value(p, P::OutputCeiling)), kLimiterReleaseMs, true);
    if ((groups & kVoice) != 0)
        voiceSettings =
            deriveVoiceSettings(currentParameters, sampleRate, patch.pitchCurve, patch.amplitudeCurve);
    if ((groups & kChain) != 0)
        chainSettings = deriveChainSettings(currentParameters);
    // Runs whatever groups were requested, so a running crossfade reapplies its progress over the
    // settings just derived.
    followPathCrossfades();
    if ((groups & kKnock) != 0)
        refreshKnock();
}

void Engine::setParameter(ParameterId id, float normalized, std::uint32_t sampleOffset,
                          std::uint32_t rampSamples) noexcept
{
    // Out-of-range ids are rejected by the bounds check below.
    const std::size_t index = parameterIndex(id);
    // A NaN would poison every stage that reads the parameter: keep the old value.
    if (index >= kParameterCount || std::isnan(normalized))
        return;
    const float v = clampNormalized(normalized);
    // The patch holds the target at once, so patchState reports the new value before it is heard.
    patch.parameters[index] = v;
    // When the queue (kMaxEventsPerBlock) is full, the value applies at once with no ramp, and the
    // configuration is marked for a rebuild.
    if (pendingCount < pendingParameters.size())
    {
        Event& event = pendingParameters[pendingCount++];
        event = Event{};
        event.kind = EventKind::Parameter;
        event.sampleOffset = sampleOffset;
        event.parameter = static_cast<std::uint32_t>(index);
        event.note = 0;
        event.channel = 0;
        event.value = v;
        event.accent = 0.0f;
        event.rampSamples = rampSamples;
    }
    else
    {
        currentParameters[index] = v;
        configurationDirty = true;
    }
}

bool Engine::setState(const PatchState& state, std::string* error)
{
    // Validation comes before any change, so a rejected patch leaves the engine exactly as it was.
    if (!validatePatchState(state))
    {
        if (error != nullptr)
            *error = kInvalidPatchMessage;
        return false;
    }
    // Checked before the patch is replaced, because the capture must render the old sound.
    const bool handOver = sounding();
    if (handOver)
        captureOutgoingSound();
    // Cleared before reset, whose adoptPendingCurves would otherwise overwrite the new patch's
    // curves with an older edit's.
    curvesPending = false;
    patch = state;
    // Every stored parameter is clamped into the normalized range before reset copies them into
    // the current values.
    for (float& parameter : patch.parameters)
        parameter = clampNormalized(parameter);
    reset();
    if (handOver)
        startHandOver();
    configurationDirty = true;
    // An error string is emptied on success, so a caller can reuse it across calls.
    if (error != nullptr)
        error->clear();
    return true;
}

bool Engine::setRealtimeState(const RealtimePatchState& state) noexcept
{
    if (!validateRealtimePatchState(state))
        return false;
    const bool handOver = sounding();
    if (handOver)
        captureOutgoingSound();
    // Same order as setState, but without allocation or an error message.
    curvesPending = false; // the new patch's curves replace an edit's
    applyRealtimePatchState(patch, state);
    for (float& parameter : patch.parameters)
        parameter = clampNormalized(parameter);
    reset();
    if (handOver)
        startHandOver();
    configurationDirty = true;
    return true;
}

void Engine::applyEdit(const PatchEdit& edit) noexcept
{
    // Runs before the pattern is replaced, because the comparison needs the old steps.
    releaseNotesOfChangedSteps(edit.pattern);
    patch.pattern = edit.pattern;
    // When the curves are unchanged, any curves parked by an earlier edit are dropped too, so the
    // patch's curves stay.
    if (edit.pitchCurve == patch.pitchCurve && edit.amplitudeCurve == patch.amplitudeCurve)
    {
        curvesPending = false;
        return;
    }
    pendingPitchCurve = edit.pitchCurve;
    pendingAmplitudeCurve = edit.amplitudeCurve;
    curvesPending = true;
}

// The sequencer ends a note with the note off or slide its step gives now: a held note whose
// step no longer gives one at the same note and time would sound on until stolen (or glide the
// next note in legato).
void Engine::releaseNotesOfChangedSteps(const PatternState& edited) noexcept
{
    // Bit i set means step i no longer ends its note as before.
    std::uint64_t changed = 0;
    for (std::size_t index = 0; index < kPatternStepCapacity; ++index)
    {
        const PatternStep& before = patch.pattern.steps[index];
        const PatternStep& after = edited.steps[index];
        // A root note change alters every step's pitch, so it marks every step as changed.
        const bool endsTheSame = patch.pattern.rootNote == edited.rootNote && before.active == after.active &&
                                 before.pitch == after.pitch && before.length == after.length &&
                                 before.timing == after.timing && before.repeats == after.repeats &&
                                 before.slide == after.slide;
        if (!endsTheSame)
            changed |= std::uint64_t{1} << index;
    }
    releaseHeldPatternNotes(changed);
}

// With their usual release: the notes fade as if their note off had come.
void Engine::releaseHeldPatternNotes(std::uint64_t steps) noexcept
{
    if (steps == 0)
        return;
    for (Voice& voice : voices)
    {
        // Skips idle voices, voices already released, and notes not started by the pattern (step
        // -1). The modulo keeps the shift inside the mask.
        if (!voice.active || voice.released || voice.patternStep < 0 ||
            (steps >> (static_cast<std::size_t>(voice.patternStep) % kPatternStepCapacity) & 1u) == 0)
            continue;
        // Starting release time at 0 begins the normal release from this moment.
        voice.released = true;
        voice.releaseTime = 0.0f;
    }
}

void Engine::takePendingCurves() noexcept
{
    // Settings are re-derived only when curves were actually adopted, leaving the cost to the rare
    // case.
    if (adoptPendingCurves())
        refreshDerivedSettings();
}

bool Engine::adoptPendingCurves() noexcept
{
    // Returns false with nothing pending, so reset and takePendingCurves can call this
    // unconditionally.
    if (!curvesPending)
        return false;
    patch.pitchCurve = pendingPitchCurve;
    patch.amplitudeCurve = pendingAmplitudeCurve;
    curvesPending = false;
    return true;
}

} // namespace ostrel
