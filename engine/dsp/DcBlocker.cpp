/*
 * Derives the blocker's pole; for example, 20 Hz at 48 kHz gives about 0.9974.
 */
#include "dsp/DcBlocker.h"

#include <cmath>

namespace ostrel
{

void DcBlocker::prepare(double sampleRate, float cutoffHz) noexcept
{
    pole = std::exp((-6.2831855f * cutoffHz) / static_cast<float>(sampleRate));
}

} // namespace ostrel
