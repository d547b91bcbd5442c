/*
 * Converts one raw MIDI message into an engine event, or into nothing. Malformed or unsupported
 * messages are rejected, the position is clamped into the block, and notes, pressure, pitch bend
 * and the two all-off controllers each map to an event kind.
 */
#include "plugin/MidiConversion.h"

#include <algorithm>

namespace gravlox
{
namespace
{

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kPolyPressure = 0xA0;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kPitchBend = 0xE0;
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kAllNotesOff = 123;
constexpr std::int16_t kAnyNote = -1;
constexpr std::int16_t kUnpitchedNote = 36;

// Channel messages only, with data bytes below 0x80 and the length their status implies.
bool isWellFormedChannelMessage(const std::uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < 2)
        return false;
    const std::uint8_t status = data[0];
    // Status bytes from 0xF0 up are system messages and are refused, as is any first data byte
    // with its top bit set.
    if (status < 0x80 || status > 0xEF || data[1] >= 0x80)
        return false;
    const std::uint8_t type = status & 0xF0;
    if (size != (type == kChannelPressure ? 2 : 3))
        return false;
    // The second data byte matters for note-ons, pressure and bends; controllers are
    // judged by their number, note-offs ignore their velocity.
    return size != 3 || type < kNoteOn || type == kControlChange || data[2] < 0x80;
}

float unitFrom7Bits(std::uint8_t value) noexcept
{
    return static_cast<float>(value) / 127.0f;
}

} // namespace

std::optional<ostrel::Event> eventFromMidi(const std::uint8_t* data, int size, int position,
                                           std::uint32_t numSamples) noexcept
{
    if (!isWellFormedChannelMessage(data, size))
        return std::nullopt;

    const std::uint8_t type = data[0] & 0xF0;
    // An empty block clamps every position to 0. With 64 frames, position 70 becomes 63 and -3
    // becomes 0.
    const std::int64_t lastSample = numSamples > 0 ? static_cast<std::int64_t>(numSamples) - 1 : 0;

    ostrel::Event event;
    event.sampleOffset = static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 0, lastSample));
    // MIDI channels 0–15 become 1–16.
    event.channel = static_cast<std::uint16_t>((data[0] & 0x0F) + 1);
    event.parameter = 0;
    event.note = kUnpitchedNote;
    event.value = 0.0f;
    event.accent = 0.0f;

    switch (type)
    {
    case kNoteOn:
        event.note = data[1];
        // A note-on with velocity 0 is treated as a note-off, following the MIDI convention.
        if (data[2] > 0)
        {
            event.kind = ostrel::EventKind::NoteOn;
            event.value = unitFrom7Bits(data[2]);
            // Velocity 127 gives a value of 1.0. The accent is all or nothing, set only above the
            // threshold.
            event.accent = event.value > kAccentVelocityThreshold ? 1.0f : 0.0f;
        }
        else
        {
            event.kind = ostrel::EventKind::NoteOff;
        }
        return event;
    case kNoteOff:
        event.kind = ostrel::EventKind::NoteOff;
        event.note = data[1];
        return event;
    case kPolyPressure:
        event.kind = ostrel::EventKind::Pressure;
        event.value = unitFrom7Bits(data[2]);
        return event;
    case kChannelPressure:
        event.kind = ostrel::EventKind::Pressure;
        event.value = unitFrom7Bits(data[1]);
        return event;
    case kControlChange:
        // All other controllers are dropped; All Sound Off and All Notes Off both release every
        // note (note -1).
        if (data[1] != kAllSoundOff && data[1] != kAllNotesOff)
            return std::nullopt;
        event.kind = ostrel::EventKind::NoteOff;
        event.note = kAnyNote;
        return event;
    case kPitchBend:
    {
        // The 14-bit bend is centred on 8192. Bytes 0x00 0x40 give 0, 0x7F 0x7F give 8191 (just
        // under the full range), and 0x00 0x00 give exactly minus the range.
        const int raw = data[1] + 128 * data[2] - 8192;
        event.kind = ostrel::EventKind::PitchBend;
        event.value = static_cast<float>(raw) / 8192.0f * kPitchBendRangeSemitones;
        return event;
    }
    default:
        return std::nullopt;
    }
}

} // namespace gravlox
