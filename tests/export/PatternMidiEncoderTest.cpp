/*
 * Checks encodePatternMidi byte by byte. Each test builds a PatternState and encodes it. It then
 * compares the whole file, or parses its single track with readTrack into note messages and an end
 * tick. Expected ticks follow from 960 ticks per quarter, so a step is 960, 480, 240, 120, 320 or
 * 160 ticks for rate indexes 0 to 5. The tests pin how out-of-range and non-finite values are
 * limited, how messages are ordered by tick and how delta times are encoded.
 */
#include "export/PatternMidiEncoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace ostrel
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kTrackStart = 22; // "MThd" chunk (14 bytes), "MTrk" and its length
// The tempo event the encoder writes at 120 bpm, used to assemble expected tracks.
const Bytes kTempo120 = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};

// One note message with its absolute tick; status 0x90 is note on and 0x80 note off, both on
// channel 0.
struct NoteMessage
{
    std::uint32_t tick;
    std::uint8_t status;
    std::uint8_t note;
    std::uint8_t velocity;

    bool operator==(const NoteMessage&) const = default;
};

// gtest finds this overload by argument-dependent lookup and uses it in failure messages, so
// mismatched note lists print as readable ticks.
void PrintTo(const NoteMessage& m, std::ostream* os)
{
    *os << "{tick " << m.tick << ", " << (m.status == 0x90 ? "on" : "off") << ", note " << int(m.note)
        << ", velocity " << int(m.velocity) << "}";
}

NoteMessage on(std::uint32_t tick, int note, int velocity)
{
    return {tick, 0x90, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)};
}

NoteMessage off(std::uint32_t tick, int note)
{
    return {tick, 0x80, static_cast<std::uint8_t>(note), 0};
}

// Big-endian, as MIDI stores chunk lengths; offset 18 is the MTrk length field.
std::uint32_t be32(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) << 24 |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 8 | bytes[offset + 3];
}

// endTick is the absolute tick of the end-of-track event.
struct Track
{
    std::vector<NoteMessage> notes;
    std::uint32_t endTick = 0;
};

// Reads the track of one of our files, checking the framing on the way: the track length, the
// leading tempo event and the end-of-track event as the last bytes.
Track readTrack(const Bytes& file)
{
    Track track;
    // 33 bytes is the smallest file: 22 framing bytes, the 7-byte tempo event, a one-byte delta
    // and the 3-byte end of track.
    EXPECT_GE(file.size(), 33u);
    if (file.size() < 33u)
        return track;
    EXPECT_EQ(be32(file, 18), file.size() - kTrackStart) << "track length field";

    // Skips the tempo event, which other tests compare directly.
    std::size_t position = kTrackStart + 7;
    std::uint32_t tick = 0;
    while (position < file.size())
    {
        std::uint32_t delta = 0;
        std::uint8_t byte = 0;
        // Variable-length delta, seven bits per byte with the high bit set on all but the last:
        // 0x81 0x48 gives 1, then 1 << 7 | 0x48 = 200.
        do
        {
            byte = file[position++];
            delta = delta << 7 | (byte & 0x7Fu);
        } while ((byte & 0x80u) != 0 && position < file.size());
        // Deltas are relative, so the running sum gives each message's absolute tick.
        tick += delta;
        if (position + 3 > file.size())
        {
            ADD_FAILURE() << "truncated message";
            break;
        }
        // A meta event here must be the end of track and the file's last bytes; anything else is
        // read as a full three-byte note message with its own status byte.
        if (file[position] == 0xFF)
        {
            EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(position), file.end()),
                      (Bytes{0xFF, 0x2F, 0x00}))
                << "end of track, and nothing after it";
            track.endTick = tick;
            return track;
        }
        track.notes.push_back({tick, file[position], file[position + 1], file[position + 2]});
        position += 3;
    }
    ADD_FAILURE() << "no end of track";
    return track;
}

std::vector<NoteMessage> readNotes(const Bytes& file)
{
    return readTrack(file).notes;
}

PatternState emptyPattern()
{
    // Sixteen sixteenth steps on root note 36 with nothing active; each test activates the steps
    // it needs.
    PatternState pattern;
    pattern.length = 16;
    pattern.rateIndex = 2;
    pattern.rootNote = 36;
    return pattern;
}

PatternStep& activate(PatternState& pattern, std::size_t index)
{
    // Returns the step so a test can set its fields in the same expression.
    pattern.steps[index].active = 1;
    return pattern.steps[index];
}

TEST(PatternMidiEncoder, EmptyPatternHoldsTempoAndEndOfPatternOnly)
{
    // 16 steps of 240 ticks: the end of track 3840 ticks (9E 00) after the tempo.
    const Bytes expected = {'M',  'T',  'h',  'd',  0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01,
                            0x03, 0xC0, 'M',  'T',  'r',  'k',  0x00, 0x00, 0x00, 0x0C, 0x00, 0xFF,
                            0x51, 0x03, 0x07, 0xA1, 0x20, 0x9E, 0x00, 0xFF, 0x2F, 0x00};
    PatternState allSilent = emptyPattern();
    for (auto& step : allSilent.steps)
        step.active = 2; // only 1 plays

    EXPECT_EQ(encodePatternMidi(emptyPattern(), 120.0), expected);
    EXPECT_EQ(encodePatternMidi(allSilent, 120.0), expected);
}

TEST(PatternMidiEncoder, TempoIsMicrosecondsPerQuarterWithinTwentyTo400Bpm)
{
    struct Case
    {
        double bpm;
        std::array<std::uint8_t, 3> bytes;
    };
    // Only the tempo bytes are compared: 20 and 400 bpm bound the range, so 10, 19.99, negatives
    // and NaN give the 20 bpm value and 1000 the 400 bpm one.
    const std::array<Case, 9> cases = {{
        {120.0, {0x07, 0xA1, 0x20}},  // 500000
        {10.0, {0x2D, 0xC6, 0xC0}},   // 3000000
        {1000.0, {0x02, 0x49, 0xF0}}, // 150000
        {20.0, {0x2D, 0xC6, 0xC0}},
        {19.99, {0x2D, 0xC6, 0xC0}},
        {400.0, {0x02, 0x49, 0xF0}},
        {90.0, {0x0A, 0x2C, 0x2A}}, // 666666.67 truncated
        {-5.0, {0x2D, 0xC6, 0xC0}},
        {std::numeric_limits<double>::quiet_NaN(), {0x2D, 0xC6, 0xC0}},
    }};
    for (const Case& c : cases)
    {
        const Bytes file = encodePatternMidi(emptyPattern(), c.bpm);
        // An empty pattern keeps the file at 34 bytes, so the tempo sits at the same offset for
        // every bpm.
        ASSERT_EQ(file.size(), 34u);
        const Bytes tempo(file.begin() + kTrackStart, file.begin() + kTrackStart + 7);
        EXPECT_EQ(tempo, (Bytes{0x00, 0xFF, 0x51, 0x03, c.bytes[0], c.bytes[1], c.bytes[2]}))
            << "bpm " << c.bpm;
    }
}

TEST(PatternMidiEncoder, DefaultPatternWritesFiveSixteenthNotes)
{
    const PatchState patch = PatchState::makeDefault();
    // Velocity 0.8: lroundf(0.8 * 112) = 90 plain, lroundf(0.8 * 127) = 102 accented (step 9).
    const std::vector<NoteMessage> expected = {
        on(0, 36, 90), off(192, 36),     on(960, 36, 90), off(1152, 36),    on(1920, 36, 102),
        off(2112, 36), on(2640, 36, 90), off(2832, 36),   on(3360, 36, 90), off(3552, 36),
    };
    // Notes fall on steps 0, 4, 8, 11 and 14 (ticks 0, 960, 1920, 2640, 3360), each gated for 192
    // ticks.
    EXPECT_EQ(readNotes(encodePatternMidi(patch.pattern, 120.0)), expected);
}

TEST(PatternMidiEncoder, SwingDelaysOddStepsAndTimingIsLimited)
{
    PatternState pattern = emptyPattern();
    // Swing delays odd steps by swing times the step: 0.49 × 240 = 117.6.
    pattern.swing = 0.49f;
    activate(pattern, 1);
    activate(pattern, 2);
    // Messages are sorted by tick across steps, so step 2's note on at 480 comes before step 1's
    // note off at 550 (358 + 192).
    EXPECT_EQ(readNotes(encodePatternMidi(pattern, 120.0)),
              (std::vector<NoteMessage>{on(358, 36, 90), on(480, 36, 90), off(550, 36), off(672, 36)}))
        << "step 1: 240 + 117.6 rounds to 358; even steps are not swung";

    pattern.swing = 3.0f; // limited to 0.49
    pattern.steps[2].active = 0;
    EXPECT_EQ(readNotes(encodePatternMidi(pattern, 120.0)).front(), on(358, 36, 90));
    pattern.swing = -1.0f; // treated as 0
    EXPECT_EQ(readNotes(encodePatternMidi(pattern, 120.0)).front(), on(240, 36, 90));

    // Timing shifts a step by its value times the step: 0.25 × 240 = 60 puts step 8 at 1980. Step
    // 0's start of -117.6 becomes 0 and its gate counts from there, ending at 192.
    PatternState early = emptyPattern();
    activate(early, 0).timing = -0.49f;
    activate(early, 4).timing = -0.6f; // limited to -0.49: 960 - 117.6
    activate(early, 8).timing = 0.25f;
    EXPECT_EQ(readNotes(encodePatternMidi(early, 120.0)),
              (std::vector<NoteMessage>{on(0, 36, 90), off(192, 36), on(842, 36, 90), off(1034, 36),
                                        on(1980, 36, 90), off(2172, 36)}))
        << "a start before the pattern is written at tick 0";
}

TEST(PatternMidiEncoder, VelocityScalesByAccentAndNeverWritesZero)
{
    struct Case
    {
        float velocity;
        bool accent;
        int expected;
    };
    // Plain steps scale by 112 and accented ones by 127, then round and are held to 1..127: 1.5 ×
    // 112 = 168 gives 127, 0.005 × 127 gives 1, and NaN gives 1, since a note on with velocity 0
    // reads in MIDI as a note off.
    const std::array<Case, 10> cases = {{
        {0.0f, false, 1},
        {0.0f, true, 1},
        {1.0f, true, 127},
        {1.0f, false, 112},
        {0.8f, false, 90},
        {0.8f, true, 102},
        {0.005f, true, 1},
        {1.5f, false, 127},
        {-0.5f, true, 1},
        {std::numeric_limits<float>::quiet_NaN(), false, 1},
    }};
    for (const Case& c : cases)
    {
        PatternState pattern = emptyPattern();
        PatternStep& step = activate(pattern, 0);
        step.velocity = c.velocity;
        step.accent = c.accent;
        const auto notes = readNotes(encodePatternMidi(pattern, 120.0));
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].velocity, c.expected) << "velocity " << c.velocity << " accent " << c.accent;
        EXPECT_EQ(notes[1].velocity, 0);
    }
}

TEST(PatternMidiEncoder, RepeatsSplitTheStepEvenly)
{
    PatternState pattern = emptyPattern();
    pattern.rateIndex = 1; // 1/8: d = 0.5, three repeats of 160 ticks, gates 0.8 * 160 = 128
    activate(pattern, 0).repeats = 3;
    EXPECT_EQ(readNotes(encodePatternMidi(pattern, 120.0)),
              (std::vector<NoteMessage>{on(0, 36, 90), off(128, 36), on(160, 36, 90), off(288, 36),
                                        on(320, 36, 90), off(448, 36)}));

    pattern.steps[0].repeats = 0; // as 1
    EXPECT_EQ(readNotes(encodePatternMidi(pattern, 120.0)).size(), 2u);
    pattern.steps[0].repeats = 12; // as 8
    // Eight repeats, each an on and an off: 16 messages.
    EXPECT_EQ(readNotes(encodePatternMidi(pattern, 120.0)).size(), 16u);
}

TEST(PatternMidiEncoder, SlideHoldsTheLastRepeatToTheNextStep)
{
    PatternState pattern = emptyPattern();
    PatternStep& sliding = activate(pattern, 0);
    sliding.slide = true;
    sliding.repeats = 2;
    activate(pattern, 1).pitch = 5;
    // Two repeats make 120-tick parts: the first gates 0.8 × 120 = 96, the sliding last one runs
    // from 120 to step 1's start at 240, where pitch 5 gives note 41.
    EXPECT_EQ(readNotes(encodePatternMidi(pattern, 120.0)),
              (std::vector<NoteMessage>{on(0, 36, 90), off(96, 36), on(120, 36, 90), off(240, 36),
                                        on(240, 41, 90), off(432, 41)}))
        << "the slide's note off precedes the next note on at the same tick";
}

TEST(PatternMidiEncoder, NotesAreRootPlusPitchWithinMidiRange)
{
    struct Case
    {
        std::uint8_t root;
        std::int8_t pitch;
        int expected;
    };
    // Root plus signed pitch is held to 0..127: 36 - 48 gives 0, 120 + 48 gives 127.
    const std::array<Case, 4> cases = {{{36, 12, 48}, {36, -48, 0}, {120, 48, 127}, {0, 0, 0}}};
    for (const Case& c : cases)
    {
        PatternState pattern = emptyPattern();
        pattern.rootNote = c.root;
        activate(pattern, 0).pitch = c.pitch;
        const auto notes = readNotes(encodePatternMidi(pattern, 120.0));
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].note, c.expected) << int(c.root) << " + " << int(c.pitch);
        EXPECT_EQ(notes[1].note, c.expected);
    }
}

TEST(PatternMidiEncoder, ChanceAndLocksDoNotChangeTheFile)
{
    PatternState plain = emptyPattern();
    activate(plain, 0);
    activate(plain, 3);
    PatternState decorated = plain;
    decorated.steps[0].chance = 0.0f;
    decorated.steps[3].decayLock = 0.5f;
    decorated.steps[3].driveLock = 1.0f;
    // The whole file is compared, so even chance 0 must neither drop step 0 nor change a byte.
    EXPECT_EQ(encodePatternMidi(decorated, 120.0), encodePatternMidi(plain, 120.0));
}

TEST(PatternMidiEncoder, LengthAndRateAreLimited)
{
    PatternState pattern = emptyPattern();
    activate(pattern, 0);
    activate(pattern, 1);
    // Steps 1 and 63 only play when the length reaches them; 63 is the last step of a 64-step
    // pattern.
    activate(pattern, 63);

    pattern.length = 0; // as 1
    EXPECT_EQ(readNotes(encodePatternMidi(pattern, 120.0)).size(), 2u);
    pattern.length = 100; // as 64
    EXPECT_EQ(readNotes(encodePatternMidi(pattern, 120.0)).back(), off(63 * 240 + 192, 36));

    pattern.length = 2;
    pattern.rateIndex = 9; // as 5, 1/16T: 160 ticks per step
    EXPECT_EQ(readNotes(encodePatternMidi(pattern, 120.0)),
              (std::vector<NoteMessage>{on(0, 36, 90), off(128, 36), on(160, 36, 90), off(288, 36)}));
}

TEST(PatternMidiEncoder, DamagedStepValuesStillGiveOrderedNotes)
{
    PatternState pattern = emptyPattern();
    PatternStep& step = activate(pattern, 0);
    step.length = std::numeric_limits<float>::quiet_NaN();
    step.timing = std::numeric_limits<float>::quiet_NaN();
    PatternStep& endless = activate(pattern, 1);
    endless.length = std::numeric_limits<float>::infinity();
    activate(pattern, 2).length = -3.0f;
    pattern.swing = std::numeric_limits<float>::quiet_NaN();

    // NaN length and -3 both give a one-tick gate, NaN timing and swing act as 0 so step 1 stays
    // at 240, and the infinite gate stops at 0x0FFFFFFF.
    EXPECT_EQ(readNotes(encodePatternMidi(pattern, 120.0)),
              (std::vector<NoteMessage>{on(0, 36, 90), off(1, 36), on(240, 36, 90), on(480, 36, 90),
                                        off(481, 36), off(0x0FFFFFFF, 36)}))
        << "gates are at least one tick and end within the largest time a MIDI file can hold";
}

TEST(PatternMidiEncoder, TrackEndsAfterOnePatternOrAtTheLastNoteOff)
{
    struct Case
    {
        const char* what;
        std::uint8_t length;
        std::uint8_t rateIndex;
        int lastStep; // -1: no note
        float lastLength;
        std::uint32_t endTick;
    };
    // The end tick is the later of the pattern's length and the last note off: 16 × 240 = 3840
    // outlasts a short last note, while a four-step note from 3600 ends at 4560.
    const std::array<Case, 9> cases = {{
        {"16 sixteenths, last note short", 16, 2, 15, 0.8f, 3840},
        {"one quarter, no note", 1, 0, -1, 0.0f, 960},
        {"64 sixteenths", 64, 2, 0, 0.8f, 15360},
        {"three eighth triplets", 3, 4, 2, 0.5f, 960},
        {"five sixteenth triplets", 5, 5, -1, 0.0f, 800},
        {"seven thirty-seconds", 7, 3, 6, 1.0f, 840}, // the note off is the end
        {"last note held past the end", 16, 2, 15, 4.0f, 3600 + 960},
        {"length 0 as one step", 0, 2, 0, 0.8f, 240},
        {"length 100 as 64 steps", 100, 2, -1, 0.0f, 15360},
    }};
    for (const Case& c : cases)
    {
        PatternState pattern = emptyPattern();
        pattern.length = c.length;
        pattern.rateIndex = c.rateIndex;
        if (c.lastStep >= 0)
            activate(pattern, static_cast<std::size_t>(c.lastStep)).length = c.lastLength;
        EXPECT_EQ(readTrack(encodePatternMidi(pattern, 120.0)).endTick, c.endTick) << c.what;
    }

    PatternState swung = emptyPattern();
    swung.swing = 0.49f;
    // Step 15 is odd, so swing moves it to 3717.6; the 240-tick gate is added before rounding,
    // giving 3957.6, written as 3958.
    activate(swung, 15).length = 1.0f; // starts at 3600 + 117.6, lasts a whole step
    EXPECT_EQ(readTrack(encodePatternMidi(swung, 120.0)).endTick, 3958u) << "a swung last step";
}

TEST(PatternMidiEncoder, DeltaTimesAreVariableLengthQuantities)
{
    struct Case
    {
        float firstLength; // quarter notes at 1/4 rate
        float laterTiming;
        Bytes firstOffDelta;
        Bytes laterOnDelta;
        Bytes endDelta;
    };
    // Step 0's note off falls at round(960 * length); step 17 starts at 16320 + round(960 * timing)
    // and ends 768 ticks later; the pattern ends at 18 * 960 = 17280.
    const std::array<Case, 3> cases = {{
        {200.0f / 960.0f, 0.0f, {0x81, 0x48}, {0xFD, 0x78}, {0x81, 0x40}}, // 200; 16120; 192
        {0.0001f, 64.0f / 960.0f, {0x01}, {0xFF, 0x7F}, {0x81, 0x00}},     // 1; 16383; 128
        {0.0001f, 65.0f / 960.0f, {0x01}, {0x81, 0x80, 0x00}, {0x7F}},     // 1; 16384; 127
    }};
    // 16383 is the largest delta two bytes hold and 16384 the smallest needing three, so the last
    // two cases straddle that boundary, as the end delta does between 128 and 127.
    for (const Case& c : cases)
    {
        PatternState pattern = emptyPattern();
        pattern.rateIndex = 0;
        pattern.length = 18;
        activate(pattern, 0).length = c.firstLength;
        activate(pattern, 17).timing = c.laterTiming;
        pattern.steps[17].pitch = 1;

        // Built from the tempo event, step 0's on at delta 0, the three varying deltas and a fixed
        // 768-tick gate (0.8 × 960).
        Bytes track = kTempo120;
        track.insert(track.end(), {0x00, 0x90, 36, 90});
        track.insert(track.end(), c.firstOffDelta.begin(), c.firstOffDelta.end());
        track.insert(track.end(), {0x80, 36, 0});
        track.insert(track.end(), c.laterOnDelta.begin(), c.laterOnDelta.end());
        track.insert(track.end(), {0x90, 37, 90});
        track.insert(track.end(), {0x86, 0x00, 0x80, 37, 0}); // 768 ticks later, no running status
        track.insert(track.end(), c.endDelta.begin(), c.endDelta.end());
        track.insert(track.end(), {0xFF, 0x2F, 0x00});

        const Bytes file = encodePatternMidi(pattern, 120.0);
        // The size check also covers the length field growing with a three-byte delta.
        ASSERT_EQ(file.size(), kTrackStart + track.size());
        EXPECT_EQ(be32(file, 18), track.size());
        EXPECT_EQ(Bytes(file.begin() + kTrackStart, file.end()), track) << "first length " << c.firstLength;
    }
}

} // namespace
} // namespace ostrel
