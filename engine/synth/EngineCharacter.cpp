// The character chain: oversampled saturation, parallel compression, parallel tape and
// "Translation" harmonics, then the base-rate tone stage (low band, presence, knock).
#include "synth/Engine.h"

#include "dsp/Avx2Clone.h"
#include "dsp/FastMath.h"

#include <array>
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
    float y = 0.0f;
    processCharacterRun(&x, &y, 1, inputPresent ? &lastInputSample : nullptr);
    return y;
}

// Stage by stage over the whole run: every stage keeps its own state and sees its input in the
// same order, so this gives the values of one sample after another, while the independent work
// of neighbouring samples overlaps.
OSTREL_AVX2_CLONE
void Engine::processCharacterRun(const float* in, float* out, std::uint32_t count, const float* keys) noexcept
{
    constexpr std::size_t kMaxHighRate = kMaxRunLength * PolyphaseOversampler::kMaxFactor;
    const ChainSettings& s = chainSettings;
    const std::size_t factor = oversampler.factor;
    const std::size_t n = count * factor;

    std::array<float, kMaxHighRate> u;
    std::array<float, kMaxHighRate> wet;
    oversampler.upsample(in, count, u.data());
    saturator.processBlock(u.data(), n, s.saturatorDrive, s.saturatorBias);
    // The compressor runs even when its share is 0, so its state follows the signal.
    if (keys != nullptr)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            compressor.processBlock(u.data() + i * factor, wet.data() + i * factor, factor, keys[i], true);
    }
    else
    {
        compressor.processBlock(u.data(), wet.data(), n, 0.0f, false);
    }
    if (s.compressorCrossfading)
    {
        std::array<float, kMaxHighRate> outgoing;
        if (keys != nullptr)
        {
            for (std::uint32_t i = 0; i < count; ++i)
                outgoingCompressor.processBlock(u.data() + i * factor, outgoing.data() + i * factor, factor,
                                                keys[i], true);
        }
        else
        {
            outgoingCompressor.processBlock(u.data(), outgoing.data(), n, 0.0f, false);
        }
        for (std::size_t k = 0; k < n; ++k)
            wet[k] = outgoing[k] + (wet[k] - outgoing[k]) * s.newCompressorShare;
    }
    for (std::size_t k = 0; k < n; ++k)
        u[k] = u[k] * s.compressionDry + wet[k] * s.compressionWet;
    // At Tape 0 the tape cannot be heard: it rests, and starts afresh when the amount rises, under
    // the fade of the amount's own ramp.
    if (s.tapeWet > 0.0f)
    {
        tapeAtRest = false;
        tape.processBlock(u.data(), wet.data(), n);
        for (std::size_t k = 0; k < n; ++k)
            u[k] = u[k] * s.tapeDry + wet[k] * s.tapeWet;
    }
    else if (!tapeAtRest)
    {
        tape.rest();
        tapeAtRest = true;
    }
    for (std::size_t k = 0; k < n; ++k)
        u[k] = finiteOrZero(fastTanh(5.0f * u[k]) * s.translation * kTranslationShare + u[k]);
    oversampler.decimateBlock(u.data(), count, out);

    // On local copies the filters' states stay in registers: stores to `out` could change the
    // members as far as the compiler knows.
    StateVariableResonator knock = knockResonator;
    OnePole presence = presenceFilter;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const float y = finiteOrZero(out[i]);
        // The knock follows Tune and the omni bend (set in refreshDerivedSettings), not the played note.
        const float band = knock.process(y);
        const float low = presence.process(y);
        out[i] = (s.lowGain * low + s.presenceGain * y) + band * s.knockLevel * kKnockShare;
    }
    knockResonator = knock;
    presenceFilter = presence;
}

} // namespace ostrel
