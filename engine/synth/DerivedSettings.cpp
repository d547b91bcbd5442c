/*
 * Turns the current normalised parameters into the voice and chain quantities the synth uses per
 * sample, mostly through the mapping functions. Two helpers give equal-power crossfades and the
 * knock frequency. deriveVoiceSettings also reads the pitch and amplitude curves, for their
 * phase-lock flags and for the end time of the amplitude curve. deriveChainSettings needs only the
 * parameters. Both build fresh structs and keep no shared state.
 */
#include "synth/DerivedSettings.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace ostrel
{

using mapping::value;
using P = ParameterId;

CrossfadeGains equalPowerCrossfade(float amount) noexcept
{
    // Written as !(amount > 0) so that NaN also gives the default (1, 0) pair. At 0.5 the angle is
    // pi/4, and both gains are about 0.707.
    if (!(amount > 0.0f))
        return {};
    const float angle = std::min(amount, 1.0f) * 0.5f * mapping::kPi;
    return {std::cos(angle), std::sin(angle)};
}

float knockFrequencyHz(float tune, float omniBend) noexcept
{
    const float f = midiNoteToHz(mapping::baseNote(tune) + omniBend) * 3.1f;
    return f < 90.0f ? 90.0f : std::min(f, 420.0f);
}

namespace
{

std::uint32_t phaseLockMask(const Curve& curve, std::uint32_t firstBit) noexcept
{
    std::uint32_t mask = 0;
    const std::size_t count = std::min<std::size_t>(curve.count, Curve::kCapacity);
    for (std::size_t i = 0; i < count; ++i)
        if (curve.points[i].phaseLock)
            mask |= 1u << (firstBit + i);
    return mask;
}

} // namespace

VoiceSettings deriveVoiceSettings(const mapping::Parameters& p, double sampleRate, const Curve& pitchCurve,
                                  const Curve& amplitudeCurve) noexcept
{
    VoiceSettings s;
    const auto rate = static_cast<float>(sampleRate);
    s.dt = 1.0f / rate;
    s.maximumFrequency = static_cast<float>(0.35 * sampleRate);

    const float length = value(p, P::SynthLength);
    s.lengthSeconds = mapping::lengthSeconds(length);
    s.releaseTimeConstant = mapping::releaseTimeConstant(length);
    s.tuneSemitones =
        mapping::fineSemitones(value(p, P::SynthFine)) + mapping::baseNote(value(p, P::SynthTune));
    s.keytrack = value(p, P::SynthKeytrack);
    s.pitchCurveDepth = mapping::pitchCurveDepth(value(p, P::SynthPunch));

    const float glide = mapping::glideMs(value(p, P::SynthGlide));
    // One-pole coefficient for the glide time: at 48 kHz and 10 ms it is exp(-1/480), about
    // 0.9979. Glides of 0.01 ms or less turn the smoothing off.
    s.glideCoefficient = glide <= 0.01f ? 0.0f : std::exp(-1.0f / (rate * (glide * 0.001f)));

    const float sustain = value(p, P::SynthSustain);
    s.sustainFloor = mapping::sustainFloor(sustain);
    s.sustainOff = sustain < 0.001f;

    s.harmonics = value(p, P::SynthHarmonics);
    s.fundamentalShare = 1.0f - 0.3f * s.harmonics;
    s.tolerance = value(p, P::SynthTolerance);
    s.resonatorQ = mapping::resonatorQ(value(p, P::SynthWeight));

    s.mode = mapping::engineMode(value(p, P::SynthMode));
    // The same equal-power law as equalPowerCrossfade, but without its lower guard: a blend of 0
    // gives all body and no classic.
    const float blendAngle = std::min(value(p, P::SynthClassicBlend), 1.0f) * 0.5f * mapping::kPi;
    s.classicGain = std::sin(blendAngle);
    s.bodyGain = std::cos(blendAngle);

    s.transientLevel = value(p, P::TransientLevel);
    s.noiseLevel = value(p, P::TransientNoise);
    s.residualLevel = value(p, P::TransientSample);

    const float subLock = value(p, P::SynthSubLock);
    s.subLevel = subLock;
    s.characterScale = mapping::characterScale(subLock);

    s.phaseLockPoints = phaseLockMask(pitchCurve, 0) | phaseLockMask(amplitudeCurve, kAmplitudeLockBit);
    const std::size_t count = std::min<std::size_t>(amplitudeCurve.count, Curve::kCapacity);
    const float curveEnd = count > 0 ? amplitudeCurve.points[count - 1].time : 0.0f;
    // A length of 0.5 s with a last amplitude point at time 1 gives 0.75 s; an empty amplitude
    // curve leaves only the 0.25 s tail.
    s.silentAfterSeconds = s.lengthSeconds * curveEnd + kSilentTailSeconds;
    return s;
}

ChainSettings deriveChainSettings(const mapping::Parameters& p) noexcept
{
    ChainSettings s;
    s.saturatorDrive = mapping::saturatorDrive(value(p, P::ToneDrive));
    s.saturatorBias = mapping::saturatorBias(value(p, P::SynthHarmonics));
    const CrossfadeGains compression =
        equalPowerCrossfade(value(p, P::DynamicsMix) * value(p, P::DynamicsAmount));
    s.compressionDry = compression.dry;
    s.compressionWet = compression.wet;
    const CrossfadeGains tape = equalPowerCrossfade(value(p, P::TapeAmount));
    s.tapeDry = tape.dry;
    s.tapeWet = tape.wet;
    s.translation = value(p, P::TonePhone);
    s.lowGain = mapping::lowGain(value(p, P::ToneLow));
    s.presenceGain = mapping::presenceGain(value(p, P::TonePresence));
    s.knockLevel = value(p, P::ToneKnock);

    s.subMixGain = mapping::subMixGain(value(p, P::SynthWeight));
    s.clipDrive = mapping::clipDrive(value(p, P::OutputClip));
    // The floor keeps the normalizer at 0.01 or more, even when the drive is near zero.
    s.clipNormalizer = std::max(std::tanh(s.clipDrive), 0.01f);
    s.outputGain = dbToGain(mapping::outputLevelDb(value(p, P::OutputLevel)));
    return s;
}

} // namespace ostrel
