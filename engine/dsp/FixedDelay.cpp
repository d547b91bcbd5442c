/*
 * Sets the ring delay's length, capped at 64, and clears stale samples on every change.
 */
#include "dsp/FixedDelay.h"

namespace ostrel
{

void FixedDelay::configure(unsigned delay) noexcept
{
    delaySamples = delay < kMaxDelay ? delay : kMaxDelay;
    reset();
}

void FixedDelay::reset() noexcept
{
    writeIndex = 0;
    buffer.fill(0.0f);
}

} // namespace ostrel
