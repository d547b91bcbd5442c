#include "dsp/AdaaSaturator.h"

#include "dsp/Avx2Clone.h"
#include "dsp/FastMath.h"

#include <cmath>

namespace ostrel
{

namespace
{

// ln(cosh(z)); the series near 0 avoids the cancellation in log1p(e^(-2|z|)) - ln 2. Both forms
// are evaluated and one is chosen, so that a run of them vectorises.
inline double logCosh(double z) noexcept
{
    const double magnitude = std::fabs(z);
    const double z2 = z * z;
    const double series = z2 * (0.5 + z2 * (-1.0 / 12.0 + z2 / 45.0)); // z^2/2 - z^4/12 + z^6/45
    const double full = fastLogCosh(magnitude);
    return magnitude < 0.05 ? series : full;
}

} // namespace

void AdaaSaturator::reset() noexcept
{
    previousInput = 0.0f;
    hasCachedIntegral = false;
}

void AdaaSaturator::updateShape(float newDrive, float bias) noexcept
{
    lastDrive = newDrive;
    lastBias = bias;
    drive = newDrive > 0.01f ? newDrive : 0.01f;
    offset = bias * 0.18f;
    dcTerm = std::tanh((bias * drive) * 0.18f);
    const float fullScale = std::tanh(drive);
    normalizer = fullScale > 0.001f ? fullScale : 0.001f;
    hasCachedIntegral = false;
}

// F(u) = (L(drive (u + offset)) / drive - dcTerm u) / normalizer, the antiderivative of f, in
// double precision: the quotient (F(x) - F(x1)) / (x - x1) divides F's rounding error by input
// steps down to 1e-5, which in single precision would leave errors of percent level.
double AdaaSaturator::antiderivative(float u) const noexcept
{
    const double d = drive;
    return (logCosh(d * (static_cast<double>(u) + offset)) / d - static_cast<double>(dcTerm) * u) / normalizer;
}

float AdaaSaturator::process(float x, float newDrive, float bias) noexcept
{
    // A normalizer of 0 means the shape was never derived (a new object called with drive 0, bias 0).
    if (newDrive != lastDrive || bias != lastBias || normalizer == 0.0f)
        updateShape(newDrive, bias);

    const float dx = x - previousInput;
    float y;
    if (std::fabs(dx) < 0.00001f)
    {
        // Nearly equal inputs: the nonlinearity at the midpoint.
        y = (fastTanh(((previousInput + x) * 0.5f + offset) * drive) - dcTerm) / normalizer;
        hasCachedIntegral = false;
    }
    else
    {
        const double previousIntegral = hasCachedIntegral ? cachedIntegral : antiderivative(previousInput);
        const double integral = antiderivative(x);
        y = static_cast<float>((integral - previousIntegral) / (static_cast<double>(x) - previousInput));
        cachedIntegral = integral;
        hasCachedIntegral = true;
    }
    previousInput = x;
    return std::isfinite(y) ? y : 0.0f;
}

void AdaaSaturator::processBlock(float* x, std::size_t count, float newDrive, float bias) noexcept
{
    // The shape only depends on the arguments, so deriving it once serves every sample.
    if (newDrive != lastDrive || bias != lastBias || normalizer == 0.0f)
        updateShape(newDrive, bias);
    while (count > 0)
    {
        const std::size_t n = count < kRun ? count : kRun;
        processRun(x, n);
        x += n;
        count -= n;
    }
}

// F is a pure function of its input and the shape, so F(previousInput) recomputed equals the cached
// value, and each sample's result is the one process() gives.
OSTREL_AVX2_CLONE
void AdaaSaturator::processRun(float* x, std::size_t count) noexcept
{
    float input[kRun + 1]; // input[0] is the previous input, input[k + 1] is x[k]
    bool nearlyEqual[kRun];
    bool needed[kRun + 1] = {};
    input[0] = previousInput;
    for (std::size_t k = 0; k < count; ++k)
    {
        input[k + 1] = x[k];
        nearlyEqual[k] = std::fabs(x[k] - input[k]) < 0.00001f;
        if (!nearlyEqual[k])
        {
            needed[k] = true;
            needed[k + 1] = true;
        }
    }

    // Every antiderivative of the run (padded to whole groups) side by side; the first from the
    // cache when there is one.
    const std::size_t padded = (count + kGroup - 1) / kGroup * kGroup;
    for (std::size_t k = count; k < padded; ++k)
        input[k + 1] = input[count];
    double integral[kRun + 1];
    for (std::size_t g = 0; g < padded; g += kGroup)
        for (std::size_t j = 1; j <= kGroup; ++j)
            integral[g + j] = antiderivative(input[g + j]);
    if (needed[0])
        integral[0] = hasCachedIntegral ? cachedIntegral : antiderivative(input[0]);

    for (std::size_t k = 0; k < count; ++k)
    {
        float y;
        if (nearlyEqual[k])
            y = (fastTanh(((input[k] + input[k + 1]) * 0.5f + offset) * drive) - dcTerm) / normalizer;
        else
            y = static_cast<float>((integral[k + 1] - integral[k]) /
                                   (static_cast<double>(input[k + 1]) - input[k]));
        x[k] = std::isfinite(y) ? y : 0.0f;
    }

    previousInput = input[count];
    hasCachedIntegral = !nearlyEqual[count - 1];
    if (hasCachedIntegral)
        cachedIntegral = integral[count];
}

} // namespace ostrel
