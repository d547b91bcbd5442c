/*
 * Switches the filter to low-pass with a cutoff-derived coefficient, leaving its state untouched.
 */
#include "dsp/OnePole.h"

#include "dsp/DspMath.h"

namespace ostrel
{

void OnePole::setLowpass(double sampleRate, float cutoffHz) noexcept
{
    coefficient = onePoleCoefficient(sampleRate, cutoffHz);
    mode = kLowpass;
}

} // namespace ostrel
