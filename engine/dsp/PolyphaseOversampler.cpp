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

} // namespace ostrel
