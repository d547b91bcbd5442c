#pragma once

#include "model/PatchState.h"
#include "synth/Event.h"
#include "synth/TransportSnapshot.h"

#include <cstdint>
#include <span>

namespace ostrel
{


// The probability draw in [0, 1] for step number `step` (SplitMix64's output function on the
// seeded step number). A step plays when its draw is at most its chance, so chance 1 always plays.
float stepChanceDraw(std::int64_t step, std::uint64_t seed) noexcept;

// Turns the 64-step pattern into note, slide and parameter-lock events for one block.
// Holds no playback position: every block is computed from the transport position alone, with
// step numbers counted from musical time 0, so stopping, looping and jumping need no handling.
class Sequencer
{
  public:
    static constexpr std::uint64_t kFallbackSeed = 2056;

    void prepare(double newSampleRate) noexcept;

    // The chance decisions of a pattern depend only on the seed and the step number.
    void reset(std::uint64_t newSeed) noexcept;

    // Writes the events whose sample falls inside this block, in generation order (unsorted),
    // with offsets in 0..frames - 1. Returns how many were written.
    std::uint32_t collectEvents(const PatternState& pattern, const TransportSnapshot& transport,
                                std::uint32_t frames,
                                std::span<Event, kMaxEventsPerBlock> out) const noexcept;

  private:
    double sampleRate = 48000.0;
    std::uint64_t seed = kFallbackSeed;
};

} // namespace ostrel
