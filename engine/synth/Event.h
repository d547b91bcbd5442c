#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ostrel
{

enum class EventKind : std::uint8_t
{
    NoteOn = 0,
    NoteOff = 1,
    PitchBend = 2,
    Slide = 3,
    Pressure = 4,
    Parameter = 5,
    PatternRelease = 6, // the pattern's held notes end with their release (its loop wrapped)
};

// One timed engine event, produced by the processor (MIDI, audition) and the sequencer.
struct Event
{
    EventKind kind = EventKind::NoteOn;
    std::uint32_t sampleOffset = 0; // frame within the block
    std::uint32_t parameter = 0;    // parameter index for Parameter events, else 0
    std::int16_t note = 36;         // NoteOff: negative means any note
    std::uint16_t channel = 0;      // MIDI channel 1..16, 0 internal; NoteOff: negative as int16 means any
    float value = 0.0f;             // velocity, semitones, pressure, normalised value, or 1 for Slide
    float accent = 0.0f;            // > 0.5 is accented (NoteOn only)
    std::int16_t patternStep = -1;  // NoteOn and Slide from the pattern: the step that plays it, else -1
    std::uint32_t rampSamples = 0;  // Parameter: ramp length when longer than the standard 2 ms
};

inline constexpr std::uint32_t kMaxEventsPerBlock = 512;

// Stable insertion sort by sample offset, so events at one sample keep their order; block
// event lists are short and mostly in order already (MIDI arrives sorted).
inline void sortEventsByOffset(std::span<Event> events) noexcept
{
    for (std::size_t i = 1; i < events.size(); ++i)
    {
        const Event item = events[i];
        std::size_t j = i;
        for (; j > 0 && events[j - 1].sampleOffset > item.sampleOffset; --j)
            events[j] = events[j - 1];
        events[j] = item;
    }
}

} // namespace ostrel
