#pragma once

#include <cstdint>

namespace ostrel
{

// The host (or local) transport at the first sample of a block.
struct TransportSnapshot
{
    bool playing = false;
    bool looping = false;
    double bpm = 120.0;
    double ppqPosition = 0.0; // quarter notes at the block's first sample
    double loopStartPpq = 0.0;
    double loopEndPpq = 0.0;
    std::int64_t timeInSamples = 0;
    // The pattern plays this many samples ahead of the position: a host that compensates the
    // plug-in's latency then hears it on its grid. 0 for a clock nobody compensates.
    std::uint32_t lookAheadSamples = 0;
};

} // namespace ostrel
