// Voice allocation, note on and note off.
#include "synth/CurveEvaluation.h"
#include "synth/Engine.h"
#include "synth/ScaleSnapping.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace ostrel
{
namespace
{

constexpr float kAccentGain = 1.35f;
constexpr float kResonatorGlideStartSemitones = 18.0f;
constexpr std::uint64_t kNoteSeedMultiplier = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kZeroSeedReplacement = 2056;

float accentGainFor(const Event& event) noexcept
{
    return event.accent > 0.5f ? kAccentGain : 1.0f;
}

} // namespace

float Engine::scaleSnappedNote(float note) const noexcept
{
    const auto& p = currentParameters;
    return snapToScale(note, mapping::scaleIndex(p[parameterIndex(ParameterId::SynthScale)]),
                       p[parameterIndex(ParameterId::SynthScaleSnap)]);
}

Engine::Voice& Engine::chooseVoice(std::int16_t note) noexcept
{
    if (mapping::voiceMode(currentParameters[parameterIndex(ParameterId::SynthVoiceMode)]) <
        mapping::kVoiceModeOverlap)
        return voices[0];
    for (Voice& voice : voices)
        if (!voice.active)
            return voice;
    // All busy: steal in rotation, but a repeated note takes the oldest voice playing it.
    Voice* candidate = &voices[stealCounter % kVoiceCount];
    ++stealCounter;
    for (Voice& voice : voices)
        if (voice.note == note && voice.time > candidate->time)
            candidate = &voice;
    return *candidate;
}

void Engine::trigger(const Event& event) noexcept
{
    takePendingCurves();
    Voice& voice = chooseVoice(event.note);
    const int mode = mapping::voiceMode(currentParameters[parameterIndex(ParameterId::SynthVoiceMode)]);

    if (mode == mapping::kVoiceModeMonoLegato && voice.active && !voice.released)
    {
        // Legato: envelope, phase and filters run on; the pitch glides to the new note.
        voice.note = event.note;
        voice.channel = static_cast<std::int16_t>(event.channel);
        voice.patternStep = event.patternStep;
        voice.snappedNote = scaleSnappedNote(static_cast<float>(event.note));
        voice.accentGain = accentGainFor(event);
        return;
    }

    // A re-strike restarts the note from scratch; its old sound fades out beside it rather than
    // stopping in one sample, so that the new attack is the only transient.
    if (mode == mapping::kVoiceModeMonoRetrig && voice.active)
        fadeOutElsewhere(voice);

    clearVoice(voice);
    voice.resonator.prepare(sampleRate);
    voice.noiseFilter.setLowpass(
        sampleRate, mapping::noiseCutoffHz(currentParameters[parameterIndex(ParameterId::TransientTone)]));
    voice.dcBlocker.prepare(sampleRate, 12.0f);

    voice.active = true;
    voice.note = event.note;
    voice.channel = static_cast<std::int16_t>(event.channel);
    voice.patternStep = event.patternStep;
    voice.snappedNote = scaleSnappedNote(static_cast<float>(event.note));
    // Velocity is clamped to 0..1; NaN counts as 0.
    voice.velocityGain = event.value > 0.0f ? std::min(event.value, 1.0f) : 0.0f;
    voice.accentGain = accentGainFor(event);
    voice.phase = mapping::startPhase(currentParameters[parameterIndex(ParameterId::SynthPhase)]);
    voice.impulse = voice.accentGain;

    // The same note at the same sample of the timeline (or of the engine's clock) always gets the
    // same noise, however the host's blocks fall.
    const auto notePart = static_cast<std::uint64_t>(static_cast<std::int64_t>(event.note) + 128);
    const std::uint64_t positionPart = blockPosition + event.sampleOffset + 1u;
    std::uint64_t seed = (notePart ^ patch.randomSeed) ^ (positionPart * kNoteSeedMultiplier);
    voice.noiseState = seed == 0 ? kZeroSeedReplacement : seed;

    // The pitch starts 18 semitones above the resting note and glides down (pitch bend excluded).
    const float base = (voice.snappedNote - 36.0f) * voiceSettings.keytrack + voiceSettings.tuneSemitones;
    voice.frequency = midiNoteToHz(kResonatorGlideStartSemitones + base);
}

bool Engine::fadeOutElsewhere(const Voice& voice) noexcept
{
    // A free slot, else the fade nearest its end.
    Voice* slot = nullptr;
    for (Voice& candidate : voices)
    {
        if (&candidate == &voice)
            continue;
        if (!candidate.active)
        {
            slot = &candidate;
            break;
        }
        if (candidate.fadeRemaining > 0 && (slot == nullptr || candidate.fadeRemaining < slot->fadeRemaining))
            slot = &candidate;
    }
    if (slot == nullptr)
        return false;
    *slot = voice;
    slot->patternStep = -1; // no pattern step ends or slides it any more
    slot->fadeRemaining = restrikeFadeSamples;
    return true;
}

void Engine::release(const Event& event) noexcept
{
    const bool anyNote = event.note < 0;
    const auto channel = static_cast<std::int16_t>(event.channel);
    const bool anyChannel = channel < 0;
    for (Voice& voice : voices)
    {
        if (!voice.active || voice.fadeRemaining > 0)
            continue;
        if ((anyNote || voice.note == event.note) && (anyChannel || voice.channel == channel))
        {
            voice.released = true;
            voice.releaseTime = 0.0f;
        }
    }
}

// A slide step's last note sounds on into the next note: if another note off of its note
// released it, its release stops. Only the voice that note started (or took over in legato) is
// brought back; a voice already in its release from any other note stays in it.
void Engine::sustainSlidingNote(const Event& slide) noexcept
{
    if (slide.patternStep < 0)
        return;
    Voice* newest = nullptr;
    for (Voice& voice : voices)
        if (voice.active && voice.patternStep == slide.patternStep && voice.note == slide.note &&
            (newest == nullptr || voice.time < newest->time))
            newest = &voice;
    if (newest != nullptr)
        newest->released = false;
}

} // namespace ostrel
