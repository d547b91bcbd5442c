#include "dsp/PolyphaseOversampler.h"

#include "dsp/BlackmanHarris.h"

#include <cmath>

namespace ostrel
{

void PolyphaseOversampler::prepare(Quality quality) noexcept
{
    switch (quality)
    {
    case Quality::Preview:
        factor = 2;
        break;
    case Quality::Standard:
        factor = 4;
        break;
    case Quality::Ultra:
    default:
        factor = 8;
        break;
    }
    taps = kTapsPerPhase * factor;
    designFilter();
    reset();
}

void PolyphaseOversampler::designFilter() noexcept
{
    coefficients.fill(0.0f);
    if (taps < 2)
        return;
    // Twice the cut-off in cycles per high-rate sample: 0.44 of the base rate.
    const float w2 = 2.0f * (0.44f / static_cast<float>(factor));
    const float centre = 0.5f * static_cast<float>(taps - 1);
    float sum = 0.0f;
    for (std::size_t n = 0; n < taps; ++n)
    {
        const float x = (static_cast<float>(n) - centre) * w2;
        const float piX = 3.1415927f * x;
        const float sinc = std::fabs(x) < 1e-7f ? 1.0f : std::sin(piX) / piX;
        coefficients[n] = (sinc * w2) * blackmanHarrisWindow(windowAngle(n, taps));
        sum += coefficients[n];
    }
    normalizeToUnitSum(coefficients.data(), taps, sum);
}

void PolyphaseOversampler::reset() noexcept
{
    inputHistory.fill(0.0f);
    outputHistory.fill(0.0f);
    inputPosition = 0;
    outputPosition = 0;
}

void PolyphaseOversampler::upsample(const float* lowRate, std::size_t count, float* highRate) noexcept
{
    for (std::size_t n = 0; n < count; ++n, highRate += factor)
    {
        pushLowRate(lowRate[n]);
        // Every phase at once: each is the ordered sum of interpolate(), and the phases' sums are
        // independent of one another.
        const float* newest = inputHistory.data() + inputPosition + (kTapsPerPhase - 1);
        std::array<float, kMaxFactor> sums{};
        for (std::size_t j = 0; j < kTapsPerPhase; ++j)
        {
            const float x = newest[-static_cast<std::ptrdiff_t>(j)];
            const float* h = coefficients.data() + j * factor;
            for (std::uint32_t k = 0; k < factor; ++k)
                sums[k] += h[k] * x;
        }
        for (std::uint32_t k = 0; k < factor; ++k)
            highRate[k] = static_cast<float>(factor) * sums[k];
    }
}

namespace
{

constexpr std::size_t kDecimateChunk = 64; // outputs per pass
constexpr std::size_t kLanes = 8;          // outputs summed side by side

} // namespace

// Output n sums taps i = 0, 1, ... of the high-rate samples counted back from the last one of
// its group. With the samples laid out as phase[d][g] (group g, position d in the group), tap
// i = factor m + r reads phase[factor - 1 - r][newestGroup(n) - m], so neighbouring outputs read
// neighbouring elements and their sums can share instructions while each keeps its own order.
void PolyphaseOversampler::decimateBlock(const float* highRate, std::size_t count, float* lowRate) noexcept
{
    constexpr std::size_t kOldGroups = kTapsPerPhase - 1;
    const std::size_t f = factor;
    if (taps != kTapsPerPhase * f || f == 0 || f > kMaxFactor)
    {
        for (std::size_t n = 0; n < count; ++n)
        {
            for (std::size_t d = 0; d < f; ++d)
                pushHighRate(highRate[n * f + d]);
            lowRate[n] = decimate();
        }
        return;
    }

    while (count > 0)
    {
        const std::size_t chunk = count < kDecimateChunk ? count : kDecimateChunk;
        std::array<std::array<float, kOldGroups + kDecimateChunk>, kMaxFactor> phase;
        // The newest taps - factor pushed samples fill the first 23 groups, oldest first.
        const float* newest = outputHistory.data() + outputPosition + (taps - 1);
        for (std::size_t g = 0; g < kOldGroups; ++g)
            for (std::size_t d = 0; d < f; ++d)
                phase[d][g] = newest[-static_cast<std::ptrdiff_t>((kOldGroups - 1 - g) * f + (f - 1 - d))];
        for (std::size_t n = 0; n < chunk; ++n)
            for (std::size_t d = 0; d < f; ++d)
                phase[d][kOldGroups + n] = highRate[n * f + d];

        std::size_t n0 = 0;
        for (; n0 + kLanes <= chunk; n0 += kLanes)
        {
            std::array<float, kLanes> sums{};
            for (std::size_t m = 0; m < kTapsPerPhase; ++m)
            {
                for (std::size_t r = 0; r < f; ++r)
                {
                    const float c = coefficients[m * f + r];
                    const float* x = phase[f - 1 - r].data() + (kOldGroups + n0 - m);
                    for (std::size_t l = 0; l < kLanes; ++l)
                        sums[l] += c * x[l];
                }
            }
            for (std::size_t l = 0; l < kLanes; ++l)
                lowRate[n0 + l] = sums[l];
        }
        for (; n0 < chunk; ++n0)
        {
            float sum = 0.0f;
            for (std::size_t m = 0; m < kTapsPerPhase; ++m)
                for (std::size_t r = 0; r < f; ++r)
                    sum += coefficients[m * f + r] * phase[f - 1 - r][kOldGroups + n0 - m];
            lowRate[n0] = sum;
        }

        for (std::size_t k = 0; k < chunk * f; ++k)
            pushHighRate(highRate[k]);
        highRate += chunk * f;
        lowRate += chunk;
        count -= chunk;
    }
}

} // namespace ostrel
