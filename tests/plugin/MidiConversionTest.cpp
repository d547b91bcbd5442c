/*
 * Checks how raw MIDI bytes become engine events. The converter is given a pointer, a length, a
 * position and a block length. The tests pin down which byte sequences give note-on, note-off,
 * pressure or pitch-bend events, how velocities and bends are scaled, and which messages give no
 * event. The position becomes the event's sample offset, clamped into the block. Null data, or a
 * length of zero or below, gives no event.
 */
#include "plugin/MidiConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

using ostrel::EventKind;

// One expected conversion. Rejected messages give only `what`, `bytes` and `converted`, so the
// defaults below are never compared for them.
struct Case
{
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool converted;
    EventKind kind = EventKind::NoteOn;
    // Pressure and bend cases leave this at 36, so those events report note 36 whatever note byte
    // the message has: poly pressure on note 50 still expects 36.
    std::int16_t note = 36;
    // Expected channels are one-based: the status byte's low nibble plus one, so 0x9F gives 16 and
    // 0xB9 gives 10.
    std::uint16_t channel = 1;
    // Note-on velocity divided by 127. Pressure uses its last data byte the same way. Bend is in
    // semitones: the 14-bit value (second byte as the low seven bits, third as the high seven)
    // minus 8192, over 8192, times 48. For 0x7F 0x7F that is 8191 / 8192 * 48, and for 0x00 0x00
    // it is -48.
    float value = 0.0f;
    // Accent is 1 from velocity 108 upwards and 0 below it, as the 107/108 pair shows.
    float accent = 0.0f;
};

TEST(MidiConversion, MessagesAndTheEventsTheyBecome)
{
    // A data byte with its top bit set rejects the message, except in two places: note-off
    // velocity and the value of the all-notes-off controller. Controllers 120 and 123 become a
    // note-off with note -1. Any other controller, program change, system message, running status,
    // or a length that does not fit the status byte gives no event.
    const Case cases[] = {
        {"note-on", {0x90, 48, 64}, true, EventKind::NoteOn, 48, 1, 64.0f / 127.0f, 0.0f},
        {"velocity 108 is accented", {0x90, 36, 108}, true, EventKind::NoteOn, 36, 1, 108.0f / 127.0f, 1.0f},
        {"velocity 107 is not", {0x90, 36, 107}, true, EventKind::NoteOn, 36, 1, 107.0f / 127.0f, 0.0f},
        {"velocity 127", {0x9F, 0, 127}, true, EventKind::NoteOn, 0, 16, 1.0f, 1.0f},
        {"velocity 1", {0x93, 127, 1}, true, EventKind::NoteOn, 127, 4, 1.0f / 127.0f, 0.0f},
        {"velocity 0 is a note-off", {0x92, 40, 0}, true, EventKind::NoteOff, 40, 3, 0.0f, 0.0f},
        {"note-off", {0x80, 40, 99}, true, EventKind::NoteOff, 40, 1, 0.0f, 0.0f},
        {"note-off velocity is not checked", {0x85, 40, 0x80}, true, EventKind::NoteOff, 40, 6, 0.0f, 0.0f},
        {"poly pressure", {0xA1, 50, 127}, true, EventKind::Pressure, 36, 2, 1.0f, 0.0f},
        {"channel pressure", {0xD0, 0}, true, EventKind::Pressure, 36, 1, 0.0f, 0.0f},
        {"channel pressure full", {0xDF, 127}, true, EventKind::Pressure, 36, 16, 1.0f, 0.0f},
        {"all sound off", {0xB0, 120, 0}, true, EventKind::NoteOff, -1, 1, 0.0f, 0.0f},
        {"all notes off", {0xB9, 123, 0}, true, EventKind::NoteOff, -1, 10, 0.0f, 0.0f},
        {"all notes off, odd value byte", {0xB0, 123, 0x80}, true, EventKind::NoteOff, -1, 1, 0.0f, 0.0f},
        {"bend centre", {0xE0, 0x00, 0x40}, true, EventKind::PitchBend, 36, 1, 0.0f, 0.0f},
        {"bend top", {0xE0, 0x7F, 0x7F}, true, EventKind::PitchBend, 36, 1, 8191.0f / 8192.0f * 48.0f, 0.0f},
        {"bend bottom", {0xE1, 0x00, 0x00}, true, EventKind::PitchBend, 36, 2, -48.0f, 0.0f},
        {"sustain pedal", {0xB0, 64, 127}, false},
        {"modulation wheel", {0xB0, 1, 20}, false},
        {"program change", {0xC0, 5}, false},
        {"program change with a third byte", {0xC0, 5, 0}, false},
        {"2-byte note-on", {0x90, 36}, false},
        {"4-byte note-on", {0x90, 36, 100, 0}, false},
        {"note-on velocity 0x80", {0x90, 36, 0x80}, false},
        {"note-on note 0x80", {0x90, 0x80, 100}, false},
        {"poly pressure 0x80", {0xA0, 36, 0x80}, false},
        {"bend 0x80", {0xE0, 0x00, 0x80}, false},
        {"3-byte channel pressure", {0xD0, 10, 10}, false},
        {"controller number 0x80", {0xB0, 0x80 | 123, 0}, false},
        {"running status", {36, 100, 0}, false},
        {"sysex", {0xF0, 0x7E, 0x7F, 0xF7}, false},
        {"clock", {0xF8, 0}, false},
        {"song position", {0xF2, 0, 0}, false},
        {"single byte", {0x90}, false},
    };

    for (const auto& c : cases)
    {
        // Every case is converted at position 10 in a 256-sample block, so each event expects
        // offset 10.
        const auto event = gravlox::eventFromMidi(c.bytes.data(), static_cast<int>(c.bytes.size()), 10, 256);
        ASSERT_EQ(event.has_value(), c.converted) << c.what;
        if (!event)
            continue;
        EXPECT_EQ(event->kind, c.kind) << c.what;
        EXPECT_EQ(event->note, c.note) << c.what;
        EXPECT_EQ(event->channel, c.channel) << c.what;
        EXPECT_FLOAT_EQ(event->value, c.value) << c.what;
        EXPECT_EQ(event->accent, c.accent) << c.what;
        EXPECT_EQ(event->parameter, 0u) << c.what;
        EXPECT_EQ(event->sampleOffset, 10u) << c.what;
    }
}

// The top bend value traced to semitones: 8191 / 8192 * 48 = 47.9941, which sits within half a
// thousandth of 47.994.
TEST(MidiConversion, BendEndsInSemitones)
{
    const std::uint8_t top[] = {0xE0, 0x7F, 0x7F};
    EXPECT_NEAR(gravlox::eventFromMidi(top, 3, 0, 1)->value, 47.994f, 0.0005f);
}

TEST(MidiConversion, OffsetsAreKeptInsideTheBlock)
{
    const std::uint8_t note[] = {0x90, 36, 100};
    struct Offset
    {
        int position;
        std::uint32_t numSamples;
        std::uint32_t expected;
    };
    // Offsets are clamped to [0, numSamples - 1]. Position 256 in a 256-sample block gives 255, -1
    // gives 0, and any position in a one-sample block gives 0.
    const Offset cases[] = {
        {0, 256, 0},  {255, 256, 255},  {256, 256, 255}, {100000, 256, 255},
        {-1, 256, 0}, {-50000, 256, 0}, {7, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gravlox::eventFromMidi(note, 3, c.position, c.numSamples)->sampleOffset, c.expected)
            << c.position << " in " << c.numSamples;
}

TEST(MidiConversion, NoDataIsNoEvent)
{
    EXPECT_FALSE(gravlox::eventFromMidi(nullptr, 3, 0, 256).has_value());
    const std::uint8_t note[] = {0x90, 36, 100};
    EXPECT_FALSE(gravlox::eventFromMidi(note, 0, 0, 256).has_value());
    EXPECT_FALSE(gravlox::eventFromMidi(note, -3, 0, 256).has_value());
}

} // namespace
