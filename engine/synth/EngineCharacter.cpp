// The character chain: oversampled saturation, parallel compression, parallel tape and
// "Translation" harmonics, then the base-rate tone stage (low band, presence, knock).
#include "synth/Engine.h"

#include <cmath>

namespace ostrel
{
namespace
{

constexpr float kTranslationShare = 0.22f;
constexpr float kKnockShare = 0.45f;

float finiteOrZero(float x) noexcept
{
    return std::isfinite(x) ? x : 0.0f;
}

} // namespace

float Engine::processCharacter(float x) noexcept
{
    const ChainSettings& s = chainSettings;

    oversampler.pushLowRate(x);
    for (unsigned k = 0; k < oversampler.factor; ++k)
    {
        float u = oversampler.interpolate(k);
        u = saturator.process(u, s.saturatorDrive, s.saturatorBias);
        // The compressor runs even when its share is 0, so its state follows the signal.
        u = u * s.compressionDry + compressor.process(u, lastInputSample, inputPresent) * s.compressionWet;
        u = u * s.tapeDry + tape.process(u) * s.tapeWet;
        u = std::tanh(5.0f * u) * s.translation * kTranslationShare + u;
        oversampler.pushHighRate(finiteOrZero(u));
    }
    const float y = finiteOrZero(oversampler.decimate());

    // The knock follows Tune and the omni bend (set in refreshDerivedSettings), not the played note.
    const float knock = knockResonator.process(y);
    const float low = presenceFilter.process(y);
    return (s.lowGain * low + s.presenceGain * y) + knock * s.knockLevel * kKnockShare;
}

} // namespace ostrel
