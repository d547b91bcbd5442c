// The synthesis of one 808 voice: pitch and amplitude curves, harmonic body, bridged resonator,
// click and noise transient, recorded residual.
#include "synth/CurveEvaluation.h"
#include "synth/Engine.h"

#include "dsp/DspMath.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrel
{
namespace
{

constexpr float kMinimumFrequencyHz = 18.0f;
constexpr float kClickFrequencyRadians = 17592.92f; // 2 pi 2800 Hz
constexpr float kClickSeconds = 0.0018f;
constexpr float kEndOfReleaseLevel = 0.00001f;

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

Engine::VoiceOutput Engine::renderVoice(Voice& voice) noexcept
{
    VoiceOutput out;
    renderVoiceRun(voice, 1, &out);
    return out;
}

// Sample by sample, a voice is a few short recursions (time, pitch glide, phase, envelope release,
// filters, noise) around costly functions that depend on nothing but the sample's own values. Each
// recursion here runs over the whole run in sample order, and the costly functions of all samples
// are evaluated between them, where they overlap: every value is the one the sample-by-sample order
// gives.
std::uint32_t Engine::renderVoiceRun(Voice& voice, std::uint32_t count, VoiceOutput* out) noexcept
{
    if (!voice.active || count == 0)
        return 0;
    count = std::min(count, kMaxRunLength);
    const VoiceSettings& s = voiceSettings;
    const float dt = s.dt;

    // Time since note on, and normalised curve time.
    std::array<float, kMaxRunLength> time;
    std::array<float, kMaxRunLength> curveTime;
    float now = voice.time;
    for (std::uint32_t r = 0; r < count; ++r)
    {
        time[r] = now;
        curveTime[r] = now / s.lengthSeconds;
        now += dt;
    }

    // Pitch target and amplitude curve.
    const float keytrackOffset = (voice.snappedNote - 36.0f) * s.keytrack;
    const float bend = voice.channel >= 1 && voice.channel <= 16
                           ? channelBend[static_cast<std::size_t>(voice.channel - 1)]
                           : omniBend;
    const float base = s.tuneSemitones + bend;
    std::array<float, kMaxRunLength> targetFrequency;
    std::array<float, kMaxRunLength> amplitude;
    for (std::uint32_t r = 0; r < count; ++r)
    {
        // The plain and the keytracked value share one segment search.
        const CurveSegment pitchSegment = findCurveSegment(patch.pitchCurve, curveTime[r]);
        const float raw = curveSegmentValue(pitchSegment, 0.0f);
        const float keyed = curveSegmentValue(pitchSegment, keytrackOffset);
        targetFrequency[r] = midiNoteToHz((s.pitchCurveDepth * raw + (keyed - raw)) + base);
        amplitude[r] = std::max(evaluateCurve(patch.amplitudeCurve, curveTime[r], 0.0f), 0.0f);
    }

    // Phase locks, glide, phase and envelope, up to the sample on which the voice ends.
    std::array<float, kMaxRunLength> frequency;
    std::array<float, kMaxRunLength> phase;
    std::array<float, kMaxRunLength> level;
    const float a = s.glideCoefficient;
    std::uint32_t rendered = 0;
    while (rendered < count)
    {
        const std::uint32_t r = rendered++;
        const float t = curveTime[r];
        if ((voice.phaseLockFired & s.phaseLockPoints) != s.phaseLockPoints)
        {
            bool locked =
                firePhaseLocks(patch.pitchCurve, 0, voice.previousCurveTime, t, voice.phaseLockFired);
            locked = firePhaseLocks(patch.amplitudeCurve, kAmplitudeLockBit, voice.previousCurveTime, t,
                                    voice.phaseLockFired) ||
                     locked;
            if (locked)
                voice.phase = mapping::startPhase(currentParameters[parameterIndex(ParameterId::SynthPhase)]);
        }
        voice.previousCurveTime = t;

        voice.targetFrequency = targetFrequency[r];
        float f = a * voice.frequency + (1.0f - a) * voice.targetFrequency;
        f = f < kMinimumFrequencyHz ? kMinimumFrequencyHz : std::min(f, s.maximumFrequency);
        voice.frequency = f;
        frequency[r] = f;
        voice.phase = wrapOscillatorPhase(voice.phase + f * mapping::kTwoPi * dt);
        phase[r] = voice.phase;

        float env = std::max(s.sustainFloor, amplitude[r]);
        if (voice.released)
        {
            env *= std::exp(-voice.releaseTime / s.releaseTimeConstant);
            voice.releaseTime += dt;
        }
        const float e = (voice.velocityGain * voice.accentGain) * env;
        level[r] = e;

        voice.time = time[r] + dt;
        if (voice.released && e < kEndOfReleaseLevel)
        {
            voice.active = false;
            break;
        }
        if (s.sustainOff && voice.time > s.silentAfterSeconds)
        {
            voice.active = false;
            break;
        }
    }

    // Harmonic body.
    const float h = s.harmonics;
    std::array<float, kMaxRunLength> body;
    // The fundamental stays the library's sine: asin is steep near +-1, where it would magnify an
    // approximation's last bits into the triangle's peaks.
    std::array<float, kMaxRunLength> fundamental;
    std::array<float, kMaxRunLength> triangle;
    for (std::uint32_t r = 0; r < rendered; ++r)
    {
        fundamental[r] = std::sin(phase[r]);
        triangle[r] = std::asin(fundamental[r]) * 0.63661975f; // 2 / pi
    }
    for (std::uint32_t r = 0; r < rendered; ++r)
    {
        const float s1 = fundamental[r];
        const float s2 = fastSin(2.0f * phase[r]);
        const float s3 = fastSin(3.0f * phase[r]);
        const float inner = (s2 * h * 0.22f + s1) + s3 * h * h * 0.1f;
        body[r] = (triangle[r] * h * 0.24f + s.fundamentalShare * inner) * level[r];
        out[r].sub = s1 * level[r] * s.subLevel;
    }

    // Bridged resonator, rung once at note on; its tuning scatters with the noise generator.
    std::array<float, kMaxRunLength> uniform;
    std::array<float, kMaxRunLength> gain;
    for (std::uint32_t r = 0; r < rendered; ++r)
    {
        const auto scatterStep = static_cast<float>((voice.noiseState >> 20) & 255u);
        uniform[r] = xorshiftNoise(voice.noiseState);
        const float scatter = ((scatterStep / 255.0f) - 0.5f) * s.tolerance * 0.018f + 1.0f;
        gain[r] = scatter * frequency[r];
    }
    for (std::uint32_t r = 0; r < rendered; ++r)
        gain[r] = voice.resonator.gainFor(gain[r]);
    voice.resonator.setQ(s.resonatorQ);
    const float drive = voice.accentGain * 0.4f + 1.0f;
    std::array<float, kMaxRunLength> shaped;
    for (std::uint32_t r = 0; r < rendered; ++r)
    {
        voice.resonator.g = gain[r];
        const float band = voice.resonator.process(voice.impulse);
        voice.impulse = 0.0f;
        shaped[r] = (band * 7.0f + 0.3f * body[r]) * drive;
    }
    for (std::uint32_t r = 0; r < rendered; ++r)
        shaped[r] = std::tanh(shaped[r]);

    for (std::uint32_t r = 0; r < rendered; ++r)
    {
        const float classic = voice.dcBlocker.process(shaped[r] * 0.76f) * level[r];
        float character = 0.0f;
        switch (s.mode)
        {
        case mapping::EngineMode::Classic:
            character = classic;
            break;
        case mapping::EngineMode::Hybrid:
            character = body[r];
            break;
        case mapping::EngineMode::Modern:
            character = classic * s.classicGain + body[r] * s.bodyGain;
            break;
        }
        out[r].character = character * s.characterScale;
    }

    // Transient: a 2.8 kHz click and decaying filtered noise.
    std::array<float, kMaxRunLength> click;
    std::array<float, kMaxRunLength> noiseInput;
    for (std::uint32_t r = 0; r < rendered; ++r)
    {
        const float t = time[r];
        click[r] = t < kClickSeconds ? std::exp(-3400.0f * t) * std::sin(kClickFrequencyRadians * t) : 0.0f;
        noiseInput[r] = std::exp(-95.0f * t) * uniform[r];
    }
    const ResidualAudio& residual = patch.residual;
    const bool playsResidual = residual.sampleCount >= 2 && s.residualLevel > 0.0f;
    for (std::uint32_t r = 0; r < rendered; ++r)
    {
        const float noise = voice.noiseFilter.process(noiseInput[r]);
        float transient =
            (noise * s.noiseLevel + click[r]) * s.transientLevel * voice.velocityGain * voice.accentGain;

        // Recorded residual, played once at its own rate.
        if (playsResidual)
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
        out[r].transient = transient;
    }
    return rendered;
}

} // namespace ostrel
