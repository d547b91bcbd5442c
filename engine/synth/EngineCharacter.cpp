// The character chain: oversampled saturation, parallel compression, parallel tape and
// "Translation" harmonics, then the base-rate tone stage (low band, presence, knock).
#include "synth/Engine.h"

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

// Every phase of the newest input at once. Each phase is the same ordered sum as
// PolyphaseOversampler::interpolate; running the independent sums side by side lets them
// overlap instead of waiting on one another.
void interpolateAllPhases(const PolyphaseOversampler& oversampler,
                          std::array<float, PolyphaseOversampler::kMaxFactor>& phases) noexcept
{
    constexpr std::size_t kTaps = PolyphaseOversampler::kTapsPerPhase;
    const std::uint32_t factor = oversampler.factor;
    const float* newest = oversampler.inputHistory.data() + oversampler.inputPosition + (kTaps - 1);
    std::array<float, PolyphaseOversampler::kMaxFactor> sums{};
    for (std::size_t j = 0; j < kTaps; ++j)
    {
        const float x = newest[-static_cast<std::ptrdiff_t>(j)];
        const float* h = oversampler.coefficients.data() + j * factor;
        for (std::uint32_t k = 0; k < factor; ++k)
            sums[k] += h[k] * x;
    }
    for (std::uint32_t k = 0; k < factor; ++k)
        phases[k] = static_cast<float>(factor) * sums[k];
}

} // namespace

float Engine::processCharacter(float x) noexcept
{
    const ChainSettings& s = chainSettings;

    oversampler.pushLowRate(x);
    std::array<float, PolyphaseOversampler::kMaxFactor> u;
    interpolateAllPhases(oversampler, u);
    const unsigned n = oversampler.factor;
    // Stage by stage: every stage keeps its own state, so running all phases through one stage
    // before the next gives the same values and lets the independent ones overlap.
    saturator.processBlock(u.data(), n, s.saturatorDrive, s.saturatorBias);
    std::array<float, PolyphaseOversampler::kMaxFactor> wet;
    // The compressor runs even when its share is 0, so its state follows the signal.
    compressor.processBlock(u.data(), wet.data(), n, lastInputSample, inputPresent);
    for (unsigned k = 0; k < n; ++k)
        u[k] = u[k] * s.compressionDry + wet[k] * s.compressionWet;
    for (unsigned k = 0; k < n; ++k)
        wet[k] = tape.process(u[k]);
    for (unsigned k = 0; k < n; ++k)
        u[k] = u[k] * s.tapeDry + wet[k] * s.tapeWet;
    for (unsigned k = 0; k < n; ++k)
        u[k] = std::tanh(5.0f * u[k]) * s.translation * kTranslationShare + u[k];
    for (unsigned k = 0; k < n; ++k)
        oversampler.pushHighRate(finiteOrZero(u[k]));
    const float y = finiteOrZero(oversampler.decimate());

    // The knock follows Tune and the omni bend (set in refreshDerivedSettings), not the played note.
    const float knock = knockResonator.process(y);
    const float low = presenceFilter.process(y);
    return (s.lowGain * low + s.presenceGain * y) + knock * s.knockLevel * kKnockShare;
}

} // namespace ostrel
