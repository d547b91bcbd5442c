#pragma once

#include "model/PatchState.h"

#include <cstdint>
#include <vector>

namespace ostrel
{

inline constexpr std::uint16_t kMidiTicksPerQuarter = 960;

// One pass of the pattern as a format-0 Standard MIDI File at the given tempo. Every active step
// is written (chance is ignored) with the live sequencer's timing rules; parameter locks are not
// exported. The track ends at the end of the pattern (length times the step duration), or at the
// last note off when that is later. Every pattern gives a valid file.
std::vector<std::uint8_t> encodePatternMidi(const PatternState& pattern, double bpm);

} // namespace ostrel
