// The synthesis of one 808 voice: pitch and amplitude curves, harmonic body, bridged resonator,
// click and noise transient, recorded residual.
#include "synth/CurveEvaluation.h"
#include "synth/Engine.h"

#include "dsp/Avx2Clone.h"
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

// A fading voice's outputs go down a smoothstep from 1 to 0 over `length` samples; the voice ends
// with its fade. Returns how many samples the voice still rendered.
std::uint32_t applyFadeOut(Engine::Voice& voice, std::uint32_t length, Engine::VoiceOutput* out,
                           std::uint32_t rendered) noexcept
{
    const std::uint32_t n = std::min(rendered, voice.fadeRemaining);
    const float step = 1.0f / static_cast<float>(length);
    for (std::uint32_t r = 0; r < n; ++r)
    {
        const float x = static_cast<float>(voice.fadeRemaining - r) * step;
        const float gain = x * x * (3.0f - 2.0f * x);
        out[r].sub *= gain;
        out[r].character *= gain;
        out[r].transient *= gain;
    }
    voice.fadeRemaining -= n;
    if (voice.fadeRemaining > 0)
        return rendered;
    voice.active = false;
    return n;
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
// recursion here runs over the whole run in sample order on local copies of its state, and the
// costly functions of all samples are evaluated between them, where they overlap: every value is
// the one the sample-by-sample order gives.
OSTREL_AVX2_CLONE
std::uint32_t Engine::renderVoiceRun(Voice& voice, std::uint32_t count, VoiceOutput* out) noexcept
{
    static_assert(kMaxRunLength <= 64, "phase resets are one bit per sample of a run");
    if (!voice.active || count == 0)
        return 0;
    count = std::min(count, kMaxRunLength);
    const VoiceSettings& s = voiceSettings;
    const float dt = s.dt;
    const float velocityGain = voice.velocityGain;
    const float accentGain = voice.accentGain;

    // Time since note on before each sample (after the last one at [count]), normalised curve time.
    std::array<float, kMaxRunLength + 1> time;
    time[0] = voice.time;
    for (std::uint32_t r = 0; r < count; ++r)
        time[r + 1] = time[r] + dt;
    std::array<float, kMaxRunLength> curveTime;
    const float lengthSeconds = s.lengthSeconds;
    for (std::uint32_t r = 0; r < count; ++r)
        curveTime[r] = time[r] / lengthSeconds;

    // Pitch target: the plain and the keytracked curve value.
    const float keytrackOffset = (voice.snappedNote - 36.0f) * s.keytrack;
    const float bend = voice.channel >= 1 && voice.channel <= 16
                           ? channelBend[static_cast<std::size_t>(voice.channel - 1)]
                           : omniBend;
    const float base = s.tuneSemitones + bend;
    const float pitchCurveDepth = s.pitchCurveDepth;
    std::array<float, kMaxRunLength> raw;
    std::array<float, kMaxRunLength> keyed;
    evaluateCurveRun(patch.pitchCurve, curveTime.data(), count, 0.0f, raw.data());
    evaluateCurveRun(patch.pitchCurve, curveTime.data(), count, keytrackOffset, keyed.data());
    std::array<float, kMaxRunLength> note;
    for (std::uint32_t r = 0; r < count; ++r)
        note[r] = (pitchCurveDepth * raw[r] + (keyed[r] - raw[r])) + base;
    // The note holds still after the curve's last point: its frequency is only worked out anew
    // where it moves.
    std::array<float, kMaxRunLength> targetFrequency;
    std::uint32_t moves = 0;
    for (std::uint32_t r = 1; r < count; ++r)
        moves += note[r] == note[0] ? 0u : 1u;
    if (moves == 0)
    {
        std::fill_n(targetFrequency.begin(), count, midiNoteToHz(note[0]));
    }
    else
    {
        targetFrequency[0] = midiNoteToHz(note[0]);
        for (std::uint32_t r = 1; r < count; ++r)
            targetFrequency[r] = note[r] == note[r - 1] ? targetFrequency[r - 1] : midiNoteToHz(note[r]);
    }

    // Envelope: the amplitude curve above the sustain floor, the release, velocity and accent.
    std::array<float, kMaxRunLength> level;
    evaluateCurveRun(patch.amplitudeCurve, curveTime.data(), count, 0.0f, level.data());
    const float sustainFloor = s.sustainFloor;
    for (std::uint32_t r = 0; r < count; ++r)
        level[r] = std::max(sustainFloor, std::max(level[r], 0.0f));
    const bool released = voice.released;
    std::array<float, kMaxRunLength + 1> releaseTime;
    if (released)
    {
        releaseTime[0] = voice.releaseTime;
        for (std::uint32_t r = 0; r < count; ++r)
            releaseTime[r + 1] = releaseTime[r] + dt;
        const float releaseTimeConstant = s.releaseTimeConstant;
        for (std::uint32_t r = 0; r < count; ++r)
            level[r] *= fastExp(-releaseTime[r] / releaseTimeConstant);
    }
    const float levelGain = velocityGain * accentGain;
    for (std::uint32_t r = 0; r < count; ++r)
        level[r] = levelGain * level[r];

    // The voice ends on the sample after which the sustain-less voice is silent (the samples
    // before it are a run from the start: counted without a branch per sample), or on the one that
    // takes a release below the floor.
    std::uint32_t ending = count;
    if (s.sustainOff)
    {
        const float silentAfterSeconds = s.silentAfterSeconds;
        std::uint32_t sounding = 0;
        for (std::uint32_t r = 0; r < count; ++r)
            sounding += time[r + 1] > silentAfterSeconds ? 0u : 1u;
        ending = sounding;
    }
    if (released)
    {
        for (std::uint32_t r = 0; r < ending; ++r)
        {
            if (level[r] < kEndOfReleaseLevel)
            {
                ending = r;
                break;
            }
        }
    }
    const std::uint32_t rendered = ending < count ? ending + 1 : count;
    if (ending < count)
        voice.active = false;
    voice.time = time[rendered];
    if (released)
        voice.releaseTime = releaseTime[rendered];

    // Phase locks the curve time crossed: bit r for sample r.
    std::uint64_t phaseResets = 0;
    if ((voice.phaseLockFired & s.phaseLockPoints) != s.phaseLockPoints)
    {
        float previous = voice.previousCurveTime;
        for (std::uint32_t r = 0; r < rendered; ++r)
        {
            const float t = curveTime[r];
            bool locked = firePhaseLocks(patch.pitchCurve, 0, previous, t, voice.phaseLockFired);
            locked =
                firePhaseLocks(patch.amplitudeCurve, kAmplitudeLockBit, previous, t, voice.phaseLockFired) ||
                locked;
            if (locked)
                phaseResets |= std::uint64_t{1} << r;
            previous = t;
        }
    }
    voice.previousCurveTime = curveTime[rendered - 1];

    // Glide and phase.
    std::array<float, kMaxRunLength> frequency;
    std::array<float, kMaxRunLength> phase;
    {
        const float a = s.glideCoefficient;
        const float maximumFrequency = s.maximumFrequency;
        const float startPhase =
            mapping::startPhase(currentParameters[parameterIndex(ParameterId::SynthPhase)]);
        float f = voice.frequency;
        float p = voice.phase;
        for (std::uint32_t r = 0; r < rendered; ++r)
        {
            f = a * f + (1.0f - a) * targetFrequency[r];
            f = f < kMinimumFrequencyHz ? kMinimumFrequencyHz : std::min(f, maximumFrequency);
            frequency[r] = f;
            if (((phaseResets >> r) & 1u) != 0)
                p = startPhase;
            p = wrapOscillatorPhase(p + f * mapping::kTwoPi * dt);
            phase[r] = p;
        }
        voice.targetFrequency = targetFrequency[rendered - 1];
        voice.frequency = f;
        voice.phase = p;
    }

    // Harmonic body.
    const float h = s.harmonics;
    const float fundamentalShare = s.fundamentalShare;
    const float subLevel = s.subLevel;
    std::array<float, kMaxRunLength> body;
    // asin is steep near +-1, where it would magnify an approximate fundamental's last bits into the
    // triangle's peaks: the fundamental is the correctly rounded sine.
    std::array<float, kMaxRunLength> fundamental;
    for (std::uint32_t r = 0; r < rendered; ++r)
        fundamental[r] = fastSinRounded(phase[r]);
    std::array<float, kMaxRunLength> triangle;
    for (std::uint32_t r = 0; r < rendered; ++r)
        triangle[r] = fastAsin(fundamental[r]) * 0.63661975f; // 2 / pi
    for (std::uint32_t r = 0; r < rendered; ++r)
    {
        const float s1 = fundamental[r];
        const float s2 = fastSin(2.0f * phase[r]);
        const float s3 = fastSin(3.0f * phase[r]);
        const float inner = (s2 * h * 0.22f + s1) + s3 * h * h * 0.1f;
        body[r] = (triangle[r] * h * 0.24f + fundamentalShare * inner) * level[r];
        out[r].sub = s1 * level[r] * subLevel;
    }

    // Bridged resonator, rung once at note on; its tuning scatters with the noise generator.
    // Sample r scatters by the noise state before it and takes the noise of the state after it.
    std::array<std::uint64_t, kMaxRunLength + 1> noiseState;
    noiseState[0] = voice.noiseState;
    for (std::uint32_t r = 0; r < rendered; ++r)
        noiseState[r + 1] = xorshiftNext(noiseState[r]);
    voice.noiseState = noiseState[rendered];
    std::array<float, kMaxRunLength> uniform;
    for (std::uint32_t r = 0; r < rendered; ++r)
        uniform[r] = xorshiftUniform(noiseState[r + 1]);
    const float tolerance = s.tolerance;
    std::array<float, kMaxRunLength> gain;
    for (std::uint32_t r = 0; r < rendered; ++r)
    {
        const auto scatterStep = static_cast<float>(static_cast<std::uint32_t>(noiseState[r] >> 20) & 255u);
        const float scatter = ((scatterStep / 255.0f) - 0.5f) * tolerance * 0.018f + 1.0f;
        gain[r] = scatter * frequency[r];
    }
    for (std::uint32_t r = 0; r < rendered; ++r)
        gain[r] = voice.resonator.gainFor(gain[r]);
    voice.resonator.setQ(s.resonatorQ);
    std::array<float, kMaxRunLength> shaped;
    {
        StateVariableResonator resonator = voice.resonator;
        float impulse = voice.impulse;
        for (std::uint32_t r = 0; r < rendered; ++r)
        {
            resonator.g = gain[r];
            shaped[r] = resonator.process(impulse);
            impulse = 0.0f;
        }
        voice.resonator = resonator;
        voice.impulse = 0.0f;
    }
    const float drive = accentGain * 0.4f + 1.0f;
    for (std::uint32_t r = 0; r < rendered; ++r)
        shaped[r] = fastTanh((shaped[r] * 7.0f + 0.3f * body[r]) * drive);

    std::array<float, kMaxRunLength> classic;
    {
        DcBlocker dcBlocker = voice.dcBlocker;
        for (std::uint32_t r = 0; r < rendered; ++r)
            classic[r] = dcBlocker.process(shaped[r] * 0.76f) * level[r];
        voice.dcBlocker = dcBlocker;
    }
    const float characterScale = s.characterScale;
    switch (s.mode)
    {
    case mapping::EngineMode::Classic:
        for (std::uint32_t r = 0; r < rendered; ++r)
            out[r].character = classic[r] * characterScale;
        break;
    case mapping::EngineMode::Hybrid:
        for (std::uint32_t r = 0; r < rendered; ++r)
            out[r].character = body[r] * characterScale;
        break;
    case mapping::EngineMode::Modern:
    {
        const float classicGain = s.classicGain;
        const float bodyGain = s.bodyGain;
        for (std::uint32_t r = 0; r < rendered; ++r)
            out[r].character = (classic[r] * classicGain + body[r] * bodyGain) * characterScale;
        break;
    }
    default:
        for (std::uint32_t r = 0; r < rendered; ++r)
            out[r].character = 0.0f;
        break;
    }

    // Transient: a 2.8 kHz click (on a run of samples from note on) and decaying filtered noise.
    std::array<float, kMaxRunLength> click;
    std::uint32_t clicking = 0;
    for (std::uint32_t r = 0; r < rendered; ++r)
        clicking += time[r] < kClickSeconds ? 1u : 0u;
    for (std::uint32_t r = 0; r < clicking; ++r)
        click[r] = std::exp(-3400.0f * time[r]) * std::sin(kClickFrequencyRadians * time[r]);
    std::fill(click.begin() + clicking, click.begin() + rendered, 0.0f);
    std::array<float, kMaxRunLength> noise;
    for (std::uint32_t r = 0; r < rendered; ++r)
        noise[r] = fastExp(-95.0f * time[r]) * uniform[r];
    {
        OnePole noiseFilter = voice.noiseFilter;
        for (std::uint32_t r = 0; r < rendered; ++r)
            noise[r] = noiseFilter.process(noise[r]);
        voice.noiseFilter = noiseFilter;
    }
    const float noiseLevel = s.noiseLevel;
    const float transientLevel = s.transientLevel;
    for (std::uint32_t r = 0; r < rendered; ++r)
        out[r].transient = (noise[r] * noiseLevel + click[r]) * transientLevel * velocityGain * accentGain;

    // Recorded residual, played once at its own rate.
    const ResidualAudio& residual = patch.residual;
    const float residualLevel = s.residualLevel;
    if (residual.sampleCount >= 2 && residualLevel > 0.0f)
    {
        const double rate = residual.sampleRate == 0 ? 1.0 : static_cast<double>(residual.sampleRate);
        const auto step = static_cast<float>(rate / sampleRate);
        float position = voice.residualPosition;
        for (std::uint32_t r = 0; r < rendered; ++r)
        {
            const auto i = static_cast<std::uint32_t>(position);
            if (i + 1 < residual.sampleCount)
            {
                const float x0 = residual.samples[i];
                const float x1 = residual.samples[i + 1];
                out[r].transient += (x0 + (x1 - x0) * (position - static_cast<float>(i))) * residualLevel;
                position += step;
            }
        }
        voice.residualPosition = position;
    }
    if (voice.fadeRemaining > 0)
        return applyFadeOut(voice, restrikeFadeSamples, out, rendered);
    return rendered;
}

} // namespace ostrel
