/*
 * Turns one pass of a pattern into a format-0 Standard MIDI File at 960 ticks per quarter. Each
 * active step within the clamped length expands into a note-on/note-off pair per repeat; its start
 * follows the step's index, swing on odd steps and the step's own timing offset, all in quarter
 * notes. The messages are stable-sorted by tick with note offs first, then delta-encoded into a
 * single track after a tempo event, and wrapped in MThd and MTrk headers. Every input value is
 * clamped or defaulted on the way, so any pattern and tempo give well-formed bytes.
 */
#include "export/PatternMidiEncoder.h"

#include "model/PatternFields.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrel
{
namespace
{

constexpr std::uint8_t kNoteOnStatus = 0x90;
constexpr std::uint8_t kNoteOffStatus = 0x80;

// The largest value a variable-length quantity may carry in a standard MIDI file.
constexpr double kMaxTick = 0x0FFFFFFF;

struct TimedMessage
{
    std::uint32_t tick = 0;
    std::uint8_t status = kNoteOnStatus;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint8_t order = 1; // note offs (0) before note ons (1) at the same tick
};

// NaN counts as 0, so a damaged pattern still gives a well-formed file.
double limited(float value, float low, float high)
{
    if (std::isnan(value))
        return 0.0;
    return static_cast<double>(std::clamp(value, low, high));
}

std::uint32_t tickAt(double quarterNotes)
{
    // For example, 0.25 quarter note rounds to 240 ticks.
    const double ticks = std::round(quarterNotes * kMidiTicksPerQuarter);
    // The negated test sends both negative times and NaN to tick 0.
    if (!(ticks > 0.0))
        return 0;
    return static_cast<std::uint32_t>(std::min(ticks, kMaxTick));
}

std::uint32_t gateTicks(double quarterNotes)
{
    const double ticks = std::round(quarterNotes * kMidiTicksPerQuarter);
    // A gate is at least 1 tick. An off at the same tick as its on would sort before it and leave
    // the note sounding.
    if (!(ticks > 1.0))
        return 1;
    return static_cast<std::uint32_t>(std::min(ticks, kMaxTick));
}

std::uint8_t noteVelocity(const PatternStep& step)
{
    // An accented step reaches up to 127, any other step up to 112; velocity 0.5 without accent
    // gives 56.
    float scaled = step.velocity * (step.accent ? 127.0f : 112.0f);
    // The negated test catches NaN as well as negatives.
    if (!(scaled >= 0.0f))
        scaled = 0.0f;
    const long velocity = std::lroundf(std::min(scaled, 127.0f));
    // Velocity is kept at 1 or more, because a note-on with velocity 0 acts as a note-off in MIDI.
    return static_cast<std::uint8_t>(std::max(velocity, 1L));
}

std::uint8_t noteNumber(const PatternState& pattern, const PatternStep& step)
{
    // The root note is read as a signed 8-bit value before the step's pitch is added, and the sum
    // is clamped to the MIDI note range.
    const int note = static_cast<std::int8_t>(pattern.rootNote) + static_cast<int>(step.pitch);
    return static_cast<std::uint8_t>(std::clamp(note, 0, 127));
}

void appendStepMessages(std::vector<TimedMessage>& messages, const PatternState& pattern, int stepIndex,
                        double stepLength)
{
    const PatternStep& step = pattern.steps[static_cast<std::size_t>(stepIndex)];
    // Only odd-indexed steps are delayed by swing, as a fraction of one step.
    const double swing =
        (stepIndex % 2 == 1) ? limited(pattern.swing, 0.0f, kMaxStepShift) * stepLength : 0.0;
    const double timing = limited(step.timing, -kMaxStepShift, kMaxStepShift);
    // With stepLength 0.25, step 3, swing 0.2 and timing 0, the start is 0.75 + 0.05 = 0.8
    // quarters, which becomes tick 768.
    const double start = timing * stepLength + (stepIndex * stepLength + swing);

    // Repeats split the step evenly: 3 repeats of a 0.25 step start 0.0833 quarters apart.
    const int repeats = std::clamp(static_cast<int>(step.repeats), 1, 8);
    const double sub = stepLength / repeats;
    const std::uint8_t note = noteNumber(pattern, step);
    const std::uint8_t velocity = noteVelocity(step);

    for (int c = 0; c < repeats; ++c)
    {
        const bool lastSlide = step.slide && c == repeats - 1;
        // The last repeat of a sliding step holds to the end of the step. Every other repeat lasts
        // `length` times its sub-division: length 0.5 of a 0.125 sub gives 0.0625 quarters, or 60
        // ticks.
        const double gate = lastSlide ? stepLength - c * sub : static_cast<double>(step.length) * sub;
        const std::uint32_t onTick = tickAt(c * sub + start);
        const auto offTick =
            static_cast<std::uint32_t>(std::min(static_cast<double>(onTick) + gateTicks(gate), kMaxTick));
        messages.push_back({onTick, kNoteOnStatus, note, velocity, 1});
        messages.push_back({offTick, kNoteOffStatus, note, 0, 0});
    }
}

std::uint32_t microsecondsPerQuarter(double bpm)
{
    // Tempo is clamped to 20..400 bpm: 120 bpm gives 500000 microseconds per quarter, and anything
    // below 20 gives the 20 bpm value.
    if (!(bpm >= 20.0)) // NaN as well: the slowest tempo
        return 3000000;
    return static_cast<std::uint32_t>(60000000.0 / std::min(bpm, 400.0));
}

// Writes 7-bit groups, most significant first, with the top bit set on all but the last. For
// example, 960 becomes 0x87 0x40; a 32-bit value needs at most five groups.
void appendVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::array<std::uint8_t, 5> groups{};
    std::size_t count = 0;
    do
    {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7Fu);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80u));
    out.push_back(groups[0]);
}

// Standard MIDI File header fields are big-endian.
void appendBe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFu));
}

void appendTag(std::vector<std::uint8_t>& out, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// The track ends one whole pattern after its start, so a DAW that sizes the clip by the track's
// end loops it at the pattern's length; a note held past the pattern moves the end to its note off.
std::vector<std::uint8_t> trackData(const std::vector<TimedMessage>& messages, std::uint32_t patternEndTick,
                                    double bpm)
{
    std::vector<std::uint8_t> track;
    track.reserve(14 + messages.size() * 7);

    // Delta 0, meta event 0x51 with 3 data bytes: the tempo applies from the first tick.
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
    appendBe(track, microsecondsPerQuarter(bpm), 3);

    std::uint32_t previousTick = 0;
    for (const TimedMessage& message : messages)
    {
        // The sort guarantees ticks never decrease, so the unsigned difference cannot wrap.
        appendVariableLength(track, message.tick - previousTick);
        track.insert(track.end(), {message.status, message.data1, message.data2});
        previousTick = message.tick;
    }

    // If the last event is later than the pattern's end, the delta is 0 and the track ends right
    // after it.
    appendVariableLength(track, std::max(patternEndTick, previousTick) - previousTick);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    return track;
}

} // namespace

std::vector<std::uint8_t> encodePatternMidi(const PatternState& pattern, double bpm)
{
    const double stepLength = stepDurationInQuarters(pattern.rateIndex);
    // Length is clamped to 1..64 steps, so even an empty or damaged pattern spans at least one
    // step.
    const int stepCount = std::clamp(static_cast<int>(pattern.length), 1, 64);

    std::vector<TimedMessage> messages;
    // Room for every step at the most repeats, with two messages each, so filling never
    // reallocates.
    messages.reserve(kPatternStepCapacity * 8 * 2);
    for (int h = 0; h < stepCount; ++h)
    {
        if (pattern.steps[static_cast<std::size_t>(h)].active == 1)
            appendStepMessages(messages, pattern, h, stepLength);
    }
    // A stable sort keeps messages with the same tick and kind in step order.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const TimedMessage& a, const TimedMessage& b)
                     { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });

    const std::vector<std::uint8_t> track = trackData(messages, tickAt(stepCount * stepLength), bpm);

    std::vector<std::uint8_t> file;
    file.reserve(22 + track.size());
    appendTag(file, "MThd");
    // The MThd chunk always holds 6 bytes: format, track count and division.
    appendBe(file, 6, 4);
    appendBe(file, 0, 2); // format 0
    appendBe(file, 1, 2); // one track
    // A positive division means ticks per quarter note.
    appendBe(file, kMidiTicksPerQuarter, 2);
    appendTag(file, "MTrk");
    // The MTrk length counts only the track's event bytes.
    appendBe(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

} // namespace ostrel
