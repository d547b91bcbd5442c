#include "dsp/TruePeakEstimator.h"

#include "dsp/BlackmanHarris.h"

namespace ostrel
{

void TruePeakEstimator::design() noexcept
{
    float sum = 0.0f;
    for (std::size_t n = 0; n < kTaps; ++n)
    {
        const float x = (static_cast<float>(n) - 31.5f) * 0.24f;
        const float piX = 3.1415927f * x;
        const float sinc = std::fabs(x) < 1e-7f ? 0.24f : 0.24f * std::sin(piX) / piX;
        coefficients[n] = sinc * blackmanHarrisWindow(windowAngle(n, kTaps));
        sum += coefficients[n];
    }
    normalizeToUnitSum(coefficients.data(), kTaps, sum);
}

void TruePeakEstimator::reset() noexcept
{
    history.fill(0.0f);
    position = 0;
}

} // namespace ostrel
