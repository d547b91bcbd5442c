#pragma once

#include "synth/Event.h"

#include <cstdint>
#include <optional>

namespace gravlox
{

// Bends span this many semitones either way at the wheel's ends.
inline constexpr float kPitchBendRangeSemitones = 48.0f;
// A note-on louder than this (velocity / 127) is accented: velocity 108 and up.
inline constexpr float kAccentVelocityThreshold = 0.85f;

// The engine event one MIDI message becomes, or nothing for a message the instrument does not
// play (malformed, system, program change, other controllers). `position` is the message's
// sample in a block of `numSamples` (at least 1) and is clamped into it.
std::optional<ostrel::Event> eventFromMidi(const std::uint8_t* data, int size, int position,
                                           std::uint32_t numSamples) noexcept;

} // namespace gravlox
