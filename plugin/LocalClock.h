#pragma once

#include "synth/TransportSnapshot.h"

#include <cstdint>

namespace ostrel
{

// A source of transport positions, block after block.
class ClockSource
{
  public:
    virtual ~ClockSource() = default;
    // The transport for the next numSamples; advances past them.
    virtual TransportSnapshot snapshot(std::uint32_t numSamples, double sampleRate) noexcept = 0;
};

// The plug-in's own clock, which drives the pattern in the standalone application.
class LocalClock final : public ClockSource
{
  public:
    TransportSnapshot snapshot(std::uint32_t numSamples, double sampleRate) noexcept override;

    bool running = false;
    double bpm = 120.0;
    double positionBeats = 0.0; // quarter notes
    std::uint64_t positionSamples = 0;
};

} // namespace ostrel
