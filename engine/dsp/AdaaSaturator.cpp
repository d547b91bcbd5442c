#include "dsp/AdaaSaturator.h"

#include <cmath>

namespace ostrel
{

namespace
{

// ln(cosh(z)); the series near 0 avoids the cancellation in log1p(e^(-2|z|)) - ln 2.
float logCosh(float z) noexcept
{
    if (std::fabs(z) < 0.05f)
    {
        const float z2 = z * z;
        return z2 * (0.5f + z2 * (-0.0833333358f + z2 / 45.0f)); // z^2/2 - z^4/12 + z^6/45
    }
    const float magnitude = std::fabs(z);
    return magnitude + std::log1p(std::exp(-2.0f * magnitude)) - 0.693147182f;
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

// F(u) = (L(drive (u + offset)) / drive - dcTerm u) / normalizer, the antiderivative of f.
float AdaaSaturator::antiderivative(float u) const noexcept
{
    return (logCosh(drive * (u + offset)) / drive - dcTerm * u) / normalizer;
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
        y = (std::tanh(((previousInput + x) * 0.5f + offset) * drive) - dcTerm) / normalizer;
        hasCachedIntegral = false;
    }
    else
    {
        const float previousIntegral = hasCachedIntegral ? cachedIntegral : antiderivative(previousInput);
        const float integral = antiderivative(x);
        y = (integral - previousIntegral) / dx;
        cachedIntegral = integral;
        hasCachedIntegral = true;
    }
    previousInput = x;
    return std::isfinite(y) ? y : 0.0f;
}

} // namespace ostrel
