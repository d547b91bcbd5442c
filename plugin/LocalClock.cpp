/*
 * Reports the clock's position at the start of the block, then moves it past the block.
 */
#include "plugin/LocalClock.h"

namespace ostrel
{

TransportSnapshot LocalClock::snapshot(std::uint32_t numSamples, double sampleRate) noexcept
{
    TransportSnapshot result;
    result.playing = running;
    result.looping = false;
    result.bpm = bpm;
    result.ppqPosition = positionBeats;
    result.loopStartPpq = 0.0;
    result.loopEndPpq = 0.0;
    result.timeInSamples = static_cast<std::int64_t>(positionSamples);

    // Beats advance only while running, but samples always do, so the sample timeline keeps moving
    // while stopped.
    if (sampleRate > 0.0 && running)
        positionBeats += static_cast<double>(numSamples) / sampleRate * bpm / 60.0;
    positionSamples += numSamples;
    return result;
}

} // namespace ostrel
