// Voice allocation, note on / note off and the synthesis of one 808 voice.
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
constexpr float kMinimumFrequencyHz = 18.0f;
constexpr float kClickFrequencyRadians = 17592.92f; // 2 pi 2800 Hz
constexpr float kClickSeconds = 0.0018f;
constexpr float kEndOfReleaseLevel = 0.00001f;
constexpr std::uint64_t kNoteSeedMultiplier = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kZeroSeedReplacement = 2056;

// 64-bit xorshift step; returns a uniform value in -1..1.
float nextNoise(std::uint64_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<float>(state >> 32) * 0x1p-31f - 1.0f;
}

float accentGainFor(const Event& event) noexcept
{
    return event.accent > 0.5f ? kAccentGain : 1.0f;
}

// fmod(phase, 2 pi) for the oscillator phase. Below 2 pi (and not negative) fmod returns the phase
// itself; in [2 pi, 4 pi) it returns phase - 2 pi, which the subtraction gives exactly there
// (Sterbenz). Anything else goes to fmod.
float wrapOscillatorPhase(float phase) noexcept
{
    if (phase >= 0.0f && phase < mapping::kTwoPi)
        return phase;
    if (phase >= mapping::kTwoPi && phase < 2.0f * mapping::kTwoPi)
        return phase - mapping::kTwoPi;
    return std::fmod(phase, mapping::kTwoPi);
}

// Fires the phase-lock points of one curve that the normalised time crossed on this sample.
bool firePhaseLocks(const Curve& curve, std::uint32_t firstBit, float previousTime, float t,
                    std::uint32_t& fired) noexcept
{
    bool any = false;
    const std::size_t count = std::min<std::size_t>(curve.count, Curve::kCapacity);
    for (std::size_t i = 0; i < count; ++i)
    {
        const CurvePoint& point = curve.points[i];
        const std::uint32_t bit = 1u << (firstBit + i);
        if (!point.phaseLock || (fired & bit) != 0)
            continue;
        if (point.time > previousTime && t >= point.time)
        {
            fired |= bit;
            any = true;
        }
    }
    return any;
}

} // namespace

float Engine::scaleSnappedNote(float note) const noexcept
{
    const auto& p = currentParameters;
    return snapToScale(note, mapping::scaleIndex(p[parameterIndex(ParameterId::SynthScale)]),
                       p[parameterIndex(ParameterId::SynthScaleSnap)]);
}

float Engine::curveValue(const Curve& curve, float time, float keytrackOffset) const noexcept
{
    return evaluateCurve(curve, time, keytrackOffset);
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
    Voice& voice = chooseVoice(event.note);
    const int mode = mapping::voiceMode(currentParameters[parameterIndex(ParameterId::SynthVoiceMode)]);

    if (mode == mapping::kVoiceModeMonoLegato && voice.active && !voice.released)
    {
        // Legato: envelope, phase and filters run on; the pitch glides to the new note.
        voice.note = event.note;
        voice.channel = static_cast<std::int16_t>(event.channel);
        voice.snappedNote = scaleSnappedNote(static_cast<float>(event.note));
        voice.accentGain = accentGainFor(event);
        return;
    }

    clearVoice(voice);
    voice.resonator.prepare(sampleRate);
    voice.noiseFilter.setLowpass(
        sampleRate, mapping::noiseCutoffHz(currentParameters[parameterIndex(ParameterId::TransientTone)]));
    voice.dcBlocker.prepare(sampleRate, 12.0f);

    voice.active = true;
    voice.note = event.note;
    voice.channel = static_cast<std::int16_t>(event.channel);
    voice.snappedNote = scaleSnappedNote(static_cast<float>(event.note));
    // Velocity is clamped to 0..1; NaN counts as 0.
    voice.velocityGain = event.value > 0.0f ? std::min(event.value, 1.0f) : 0.0f;
    voice.accentGain = accentGainFor(event);
    voice.phase = mapping::startPhase(currentParameters[parameterIndex(ParameterId::SynthPhase)]);
    voice.impulse = voice.accentGain;

    // The same note at the same place in a block always gets the same noise.
    const auto notePart = static_cast<std::uint64_t>(static_cast<std::int64_t>(event.note) + 128);
    const std::uint32_t offsetPart = event.sampleOffset + 1u;
    std::uint64_t seed =
        (notePart ^ patch.randomSeed) ^ (static_cast<std::uint64_t>(offsetPart) * kNoteSeedMultiplier);
    voice.noiseState = seed == 0 ? kZeroSeedReplacement : seed;

    // The pitch starts 18 semitones above the resting note and glides down (pitch bend excluded).
    const float base = (voice.snappedNote - 36.0f) * voiceSettings.keytrack + voiceSettings.tuneSemitones;
    voice.frequency = midiNoteToHz(kResonatorGlideStartSemitones + base);
}

void Engine::release(const Event& event) noexcept
{
    const bool anyNote = event.note < 0;
    const auto channel = static_cast<std::int16_t>(event.channel);
    const bool anyChannel = channel < 0;
    for (Voice& voice : voices)
    {
        if (!voice.active)
            continue;
        if ((anyNote || voice.note == event.note) && (anyChannel || voice.channel == channel))
        {
            voice.released = true;
            voice.releaseTime = 0.0f;
        }
    }
}

Engine::VoiceOutput Engine::renderVoice(Voice& voice) noexcept
{
    if (!voice.active)
        return {};
    const VoiceSettings& s = voiceSettings;
    const float dt = s.dt;

    const float t = voice.time / s.lengthSeconds;

    if ((voice.phaseLockFired & s.phaseLockPoints) != s.phaseLockPoints)
    {
        bool locked = firePhaseLocks(patch.pitchCurve, 0, voice.previousCurveTime, t, voice.phaseLockFired);
        locked = firePhaseLocks(patch.amplitudeCurve, kAmplitudeLockBit, voice.previousCurveTime, t,
                                voice.phaseLockFired) ||
                 locked;
        if (locked)
            voice.phase = mapping::startPhase(currentParameters[parameterIndex(ParameterId::SynthPhase)]);
    }

    // Pitch
    const float keytrackOffset = (voice.snappedNote - 36.0f) * s.keytrack;
    const float bend = voice.channel >= 1 && voice.channel <= 16
                           ? channelBend[static_cast<std::size_t>(voice.channel - 1)]
                           : omniBend;
    const float base = s.tuneSemitones + bend;
    // The plain and the keytracked value share one segment search.
    const CurveSegment pitchSegment = findCurveSegment(patch.pitchCurve, t);
    const float raw = curveSegmentValue(pitchSegment, 0.0f);
    const float keyed = curveSegmentValue(pitchSegment, keytrackOffset);
    voice.targetFrequency = midiNoteToHz((s.pitchCurveDepth * raw + (keyed - raw)) + base);

    const float a = s.glideCoefficient;
    float frequency = a * voice.frequency + (1.0f - a) * voice.targetFrequency;
    frequency =
        frequency < kMinimumFrequencyHz ? kMinimumFrequencyHz : std::min(frequency, s.maximumFrequency);
    voice.frequency = frequency;
    voice.phase = wrapOscillatorPhase(voice.phase + frequency * mapping::kTwoPi * dt);

    // Envelope
    const float amp = std::max(curveValue(patch.amplitudeCurve, t, 0.0f), 0.0f);
    float env = std::max(s.sustainFloor, amp);
    if (voice.released)
    {
        env *= std::exp(-voice.releaseTime / s.releaseTimeConstant);
        voice.releaseTime += dt;
    }
    const float e = (voice.velocityGain * voice.accentGain) * env;

    // Harmonic body
    const float h = s.harmonics;
    const float s1 = std::sin(voice.phase);
    const float triangle = std::asin(s1) * 0.63661975f; // 2 / pi
    const float s2 = std::sin(2.0f * voice.phase);
    const float s3 = std::sin(3.0f * voice.phase);
    const float inner = (s2 * h * 0.22f + s1) + s3 * h * h * 0.1f;
    const float body = (triangle * h * 0.24f + s.fundamentalShare * inner) * e;

    // Bridged resonator, rung once at note on; its tuning scatters with the noise generator.
    const auto scatterStep = static_cast<float>((voice.noiseState >> 20) & 255u);
    const float scatter = ((scatterStep / 255.0f) - 0.5f) * s.tolerance * 0.018f + 1.0f;
    voice.resonator.set(scatter * frequency, s.resonatorQ);
    const float band = voice.resonator.process(voice.impulse);
    voice.impulse = 0.0f;
    const float classic =
        voice.dcBlocker.process(std::tanh((band * 7.0f + 0.3f * body) * (voice.accentGain * 0.4f + 1.0f)) *
                                0.76f) *
        e;

    float character = 0.0f;
    switch (s.mode)
    {
    case mapping::EngineMode::Classic:
        character = classic;
        break;
    case mapping::EngineMode::Hybrid:
        character = body;
        break;
    case mapping::EngineMode::Modern:
        character = classic * s.classicGain + body * s.bodyGain;
        break;
    }

    // Transient: a 2.8 kHz click and decaying filtered noise.
    const float time = voice.time;
    const float click =
        time < kClickSeconds ? std::exp(-3400.0f * time) * std::sin(kClickFrequencyRadians * time) : 0.0f;
    const float uniform = nextNoise(voice.noiseState);
    const float noise = voice.noiseFilter.process(std::exp(-95.0f * time) * uniform);
    float transient =
        (noise * s.noiseLevel + click) * s.transientLevel * voice.velocityGain * voice.accentGain;

    // Recorded residual, played once at its own rate.
    const ResidualAudio& residual = patch.residual;
    if (residual.sampleCount >= 2 && s.residualLevel > 0.0f)
    {
        const auto i = static_cast<std::uint32_t>(voice.residualPosition);
        if (i + 1 < residual.sampleCount)
        {
            const float x0 = residual.samples[i];
            const float x1 = residual.samples[i + 1];
            transient +=
                (x0 + (x1 - x0) * (voice.residualPosition - static_cast<float>(i))) * s.residualLevel;
            const double rate = residual.sampleRate == 0 ? 1.0 : static_cast<double>(residual.sampleRate);
            voice.residualPosition += static_cast<float>(rate / sampleRate);
        }
    }

    const float sub = s1 * e * s.subLevel;
    character *= s.characterScale;

    voice.previousCurveTime = t;
    voice.time += dt;

    // End of voice
    if (voice.released && e < kEndOfReleaseLevel)
    {
        voice.active = false;
    }
    else if (s.sustainOff && voice.time > s.silentAfterSeconds)
    {
        voice.active = false;
    }
    return {sub, character, transient};
}

} // namespace ostrel
