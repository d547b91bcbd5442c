/*
 * Drives a Sequencer through collectEvents with TransportSnapshot values shaped like a host's
 * blocks, and compares the events it returns against samples worked out by hand. Each test edits a
 * PatternState, and the helpers turn each block's offsets into absolute samples counted from the
 * first played sample, so runs with different block sizes, look-aheads and host habits can be
 * compared directly. The groups cover grid timing, block-size independence, latency look-ahead
 * across jumps, tempo changes and loops, the seeded chance draw, and the per-block event limit.
 * Every Sequencer here gets prepare before its first collectEvents, and play also calls reset to
 * set the chance seed.
 */
#include "synth/Sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace ostrel;

namespace
{

// An event placed at its absolute sample, counted from the first sample played.
struct PlacedEvent
{
    // Mirrors Event's payload, but with sample made absolute in place of the block-relative
    // offset, and with no channel (playBlocks checks that it is 0).
    EventKind kind = EventKind::NoteOn;
    std::int64_t sample = 0;
    std::uint32_t parameter = 0;
    int note = 0;
    float value = 0.0f;
    float accent = 0.0f;

    // Defaulted equality compares all six fields, so a vector comparison catches a wrong
    // parameter, velocity or accent as well as a wrong sample.
    bool operator==(const PlacedEvent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PlacedEvent& e)
{
    // Indexed by the EventKind's underlying value, so this order has to follow the enum's order;
    // gtest uses this printer to show events that differ.
    static constexpr const char* kNames[] = {"NoteOn", "NoteOff",  "PitchBend",
                                             "Slide",  "Pressure", "Parameter"};
    return os << kNames[static_cast<int>(e.kind)] << "@" << e.sample << " p" << e.parameter << " n" << e.note
              << " v" << e.value << " a" << e.accent;
}

// The defaults are what a step with untouched fields plays in the cases below: note 36 and
// velocity 0.8, with no accent.
PlacedEvent on(std::int64_t sample, int note = 36, float velocity = 0.8f, float accent = 0.0f)
{
    return {EventKind::NoteOn, sample, 0, note, velocity, accent};
}

PlacedEvent off(std::int64_t sample, int note = 36)
{
    // A note off carries no velocity or accent, only the note it ends.
    return {EventKind::NoteOff, sample, 0, note, 0.0f, 0.0f};
}

// A slide ends a sliding step in place of its note off, with value 1 and no accent.
PlacedEvent slide(std::int64_t sample, int note = 36)
{
    return {EventKind::Slide, sample, 0, note, 1.0f, 0.0f};
}

// A parameter lock carries no note; parameter is one of the ids below and value is the lock after
// clamping.
PlacedEvent lock(std::int64_t sample, std::uint32_t parameter, float value)
{
    return {EventKind::Parameter, sample, parameter, 0, value, 0.0f};
}

// Ids that the cases below expect for a step's decayLock and driveLock respectively.
constexpr std::uint32_t kLength = 3; // synth.length
constexpr std::uint32_t kDrive = 43; // tone.drive

// An enabled 16-step "1/16" pattern with no active step.
PatternState silentPattern()
{
    // Only enabled is set; every other field keeps its default, so each test activates just the
    // steps it checks.
    PatternState pattern;
    pattern.enabled = true;
    return pattern;
}

// Settings for play(): the defaults of 120 bpm at 48 kHz give 24000 samples per quarter note;
// frames is the total split into blockSize chunks, seed goes to reset, and lookAhead to every
// block's transport.
struct Playback
{
    double sampleRate = 48000.0;
    double bpm = 120.0;
    double startPpq = 0.0;
    std::int64_t frames = 0;
    std::uint32_t blockSize = 512;
    std::uint64_t seed = 2056;
    std::uint32_t lookAhead = 0;
};

// The host's transport at the first sample of each block: position, loop and tempo.
struct HostBlock
{
    double ppq = 0.0;
    double bpm = 120.0;
    bool looping = false;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    std::int64_t time = 0; // sample time, 0 when the host gives none
};

// Plays blocks of the given lengths with the transports the host gives them; events at their
// absolute samples, each block's events stably sorted by offset as the engine orders them.
std::vector<PlacedEvent> playBlocks(Sequencer& sequencer, const PatternState& pattern,
                                    const std::vector<std::pair<std::uint32_t, HostBlock>>& blocks,
                                    std::uint32_t lookAhead)
{
    // Reused by every block; only the first count entries written by each call are read.
    std::array<Event, kMaxEventsPerBlock> buffer{};
    std::vector<PlacedEvent> placed;
    // Absolute sample of the current block's first frame, advanced by each block's length, which
    // places every offset on one continuous timeline.
    std::int64_t first = 0;
    for (const auto& [frames, host] : blocks)
    {
        TransportSnapshot transport;
        transport.playing = true;
        transport.bpm = host.bpm;
        transport.ppqPosition = host.ppq;
        transport.looping = host.looping;
        transport.loopStartPpq = host.loopStart;
        transport.loopEndPpq = host.loopEnd;
        // Every block reports the same look-ahead, as a host compensating a fixed latency does.
        transport.lookAheadSamples = lookAhead;
        transport.timeInSamples = host.time;

        // collectEvents returns how many events it wrote into buffer for this block.
        const std::uint32_t count = sequencer.collectEvents(pattern, transport, frames, buffer);
        EXPECT_LE(count, kMaxEventsPerBlock);
        // Stable, so events that share an offset keep the order the sequencer wrote them in, such
        // as locks before their note on; an unstable sort could swap them and fail the
        // comparisons.
        std::stable_sort(buffer.begin(), buffer.begin() + count,
                         [](const Event& a, const Event& b) { return a.sampleOffset < b.sampleOffset; });
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const Event& e = buffer[i];
            // Each offset has to fall inside its own block, and every event goes out on channel 0.
            EXPECT_LT(e.sampleOffset, frames);
            EXPECT_EQ(e.channel, 0);
            placed.push_back({e.kind, first + e.sampleOffset, e.parameter, e.note, e.value, e.accent});
        }
        first += frames;
    }
    return placed;
}

// Plays the pattern in blocks, each block's position derived from its first sample as a host
// does.
std::vector<PlacedEvent> play(const PatternState& pattern, const Playback& playback)
{
    // A fresh sequencer for every call, so no state from an earlier run reaches this one.
    Sequencer sequencer;
    sequencer.prepare(playback.sampleRate);
    sequencer.reset(playback.seed);
    std::vector<std::pair<std::uint32_t, HostBlock>> blocks;
    // The last block may be shorter: 12000 frames in blocks of 512 give 23 full blocks and one of
    // 224.
    for (std::int64_t first = 0; first < playback.frames; first += playback.blockSize)
    {
        const auto frames =
            static_cast<std::uint32_t>(std::min<std::int64_t>(playback.blockSize, playback.frames - first));
        // Each block's position is computed from its first sample, not accumulated: first = 6000
        // at 120 bpm and 48 kHz gives 6000 / 48000 × 2 = 0.25 quarter notes after startPpq.
        const double ppq =
            playback.startPpq + static_cast<double>(first) / playback.sampleRate * playback.bpm / 60.0;
        blocks.push_back({frames, {.ppq = ppq, .bpm = playback.bpm}});
    }
    return playBlocks(sequencer, pattern, blocks, playback.lookAhead);
}

// Keeps only note-on samples, for checks where the offs, slides and locks are not at issue.
std::vector<std::int64_t> noteOnSamples(const std::vector<PlacedEvent>& events)
{
    std::vector<std::int64_t> samples;
    for (const PlacedEvent& e : events)
        if (e.kind == EventKind::NoteOn)
            samples.push_back(e.sample);
    return samples;
}

// Every block-size check runs from a single sample per block up to 4096.
constexpr std::array<std::uint32_t, 4> kBlockSizes{1, 64, 512, 4096};

// SplitMix64's output mix, undone: lets a test pick the seed that gives a step a chosen draw.
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// Inverts y = x ^ (x >> shift) by xoring y with itself shifted by shift, 2 × shift and so on below
// 64, each term cancelling the next higher part; shift 31 gives x = y ^ (y >> 31) ^ (y >> 62).
constexpr std::uint64_t undoXorShift(std::uint64_t y, int shift)
{
    std::uint64_t x = y;
    for (int s = shift; s < 64; s += shift)
        x ^= y >> s;
    return x;
}

// Newton iteration for the inverse modulo 2^64 of an odd number: an odd number squared is 1 modulo
// 8, so the start is right in its low 3 bits, and five doublings give 96 bits, more than the 64
// needed.
constexpr std::uint64_t multiplicativeInverse(std::uint64_t odd)
{
    std::uint64_t x = odd; // correct to 3 bits; each Newton step doubles that
    for (int i = 0; i < 5; ++i)
        x *= 2 - odd * x;
    return x;
}

// Runs SplitMix64's finalizer backwards: undo the xor-shift by 31, multiply by the inverse of the
// second multiplier, undo 27, multiply by the inverse of the first, undo 30. That yields the input
// z whose mix is mixed; the returned seed is the value that, xored with step + kGolden, gives z,
// and the chance tests assert that stepChanceDraw then yields the draw they want.
constexpr std::uint64_t seedGivingMix(std::int64_t step, std::uint64_t mixed)
{
    std::uint64_t z = undoXorShift(mixed, 31) * multiplicativeInverse(0x94D049BB133111EBull);
    z = undoXorShift(z, 27) * multiplicativeInverse(0xBF58476D1CE4E5B9ull);
    z = undoXorShift(z, 30);
    // A negative step converts modulo 2^64, so step -1 adds kGolden - 1.
    return (static_cast<std::uint64_t>(step) + kGolden) ^ z;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Timing: each case plays a short window at 120 bpm, 48 kHz ("1/16" = 6000 samples a step unless
// the case changes the rate) in every block size, and must give exactly the listed events.

struct TimingCase
{
    const char* name;
    // Applied to silentPattern() before playing, so a case states only what differs from the
    // defaults.
    std::function<void(PatternState&)> edit;
    // Window length with no look-ahead; the loop below shortens it by the look-ahead.
    std::int64_t frames;
    std::vector<PlacedEvent> expected;
    double startPpq = 0.0;
};

// Each case lists every event in its window; at 120 bpm and 48 kHz a 1/16 step is 6000 samples,
// and the default gate of 0.8 ends a note 4800 samples after it starts.
TEST(SequencerTiming, TableOfCases)
{
    // Builds an edit that activates step 1, whose grid line is sample 6000, and applies one change
    // to it, so most cases read as one field against a note on at 6000.
    const auto step1 = [](std::function<void(PatternStep&)> editStep)
    {
        return [editStep](PatternState& p)
        {
            p.steps[1].active = 1;
            editStep(p.steps[1]);
        };
    };
    // A two-step pattern with only step 1 active, so the note on falls one step length in: index 0
    // (1/4) puts it at 24000 and its off at 24000 + 0.8 × 24000 = 43200; index 4 (1/8T) puts it at
    // 8000.
    const auto rate = [](std::uint8_t index)
    {
        return [index](PatternState& p)
        {
            p.length = 2;
            p.rateIndex = index;
            p.steps[1].active = 1;
        };
    };

    // Worked values: swing 0.49 delays odd step 1 by 2940 samples to 8940; timing -0.6 clamps to
    // -0.49, giving 6000 - 2940 = 3060; three repeats cut the step into 2000-sample slices, each
    // gated to 1600; twelve repeats clamp to 8, giving 750-sample slices gated to 600; a gate of 4
    // steps ends a note 24000 samples after its start.
    const std::vector<TimingCase> cases{
        {"step 0 from ppq 0, default gate 0.8",
         [](PatternState& p) { p.steps[0].active = 1; },
         12000,
         {on(0), off(4800)}},
        {"rate 1/4", rate(0), 48000, {on(24000), off(43200)}},
        {"rate 1/8", rate(1), 24000, {on(12000), off(21600)}},
        {"rate 1/16", rate(2), 12000, {on(6000), off(10800)}},
        {"rate 1/32", rate(3), 6000, {on(3000), off(5400)}},
        {"rate 1/8T", rate(4), 16000, {on(8000), off(14400)}},
        {"rate 1/16T", rate(5), 8000, {on(4000), off(7200)}},
        {"rate index above 5 plays 1/16T", rate(9), 8000, {on(4000), off(7200)}},
        {"swing 0.49 delays odd steps only",
         [](PatternState& p)
         {
             // With length 2 the pre-roll step -1 is step 1, swung to start at -6000 + 2940 =
             // -3060, so only its off at -3060 + 4800 = 1740 falls in the window.
             p.length = 2;
             p.swing = 0.49f;
             p.steps[0].active = 1;
             p.steps[1].active = 1;
         },
         12000,
         {on(0), off(1740), off(4800), on(8940)}},
        {"swing above 0.49 is 0.49",
         [](PatternState& p) { p.swing = 0.8f, p.steps[1].active = 1; },
         12000,
         {on(8940)}},
        {"negative swing is 0",
         [](PatternState& p) { p.swing = -0.3f, p.steps[1].active = 1; },
         12000,
         {on(6000), off(10800)}},
        {"timing -0.1 starts before its grid line",
         step1([](PatternStep& s) { s.timing = -0.1f; }),
         12000,
         {on(5400), off(10200)}},
        {"timing -0.6 is -0.49",
         step1([](PatternStep& s) { s.timing = -0.6f; }),
         12000,
         {on(3060), off(7860)}},
        {"timing +0.49", step1([](PatternStep& s) { s.timing = 0.49f; }), 14000, {on(8940), off(13740)}},
        {"timing +0.7 is +0.49",
         step1([](PatternStep& s) { s.timing = 0.7f; }),
         14000,
         {on(8940), off(13740)}},
        {"negative timing cancels swing",
         [](PatternState& p)
         {
             // Swing +0.49 and timing -0.49 add to zero, so step 1 stays on its grid line at 6000.
             p.swing = 0.49f;
             p.steps[1].active = 1;
             p.steps[1].timing = -0.49f;
         },
         12000,
         {on(6000), off(10800)}},
        {"timing -0.49 on step 0 plays in pre-roll",
         [](PatternState& p) { p.steps[0].active = 1, p.steps[0].timing = -0.49f; },
         8000,
         {on(3060), off(7860)},
         -0.25},
        {"three repeats of gate 0.8",
         step1([](PatternStep& s) { s.repeats = 3; }),
         12000,
         {on(6000), off(7600), on(8000), off(9600), on(10000), off(11600)}},
        {"repeats 0 plays once", step1([](PatternStep& s) { s.repeats = 0; }), 12000, {on(6000), off(10800)}},
        {"repeats above 8 play 8",
         step1([](PatternStep& s) { s.repeats = 12; }),
         12000,
         {on(6000), off(6600), on(6750), off(7350), on(7500), off(8100), on(8250), off(8850), on(9000),
          off(9600), on(9750), off(10350), on(10500), off(11100), on(11250), off(11850)}},
        {"gate longer than the step",
         step1([](PatternStep& s) { s.length = 4.0f; }),
         31000,
         {on(6000), off(30000)}},
        {"longest delay and longest gate still end",
         [](PatternState& p)
         {
             // The longest delay, 0.49 swing plus 0.49 timing = 0.98 of 6000 = 5880, puts the on
             // at 11880, and a 4-step gate of 24000 ends it at 35880, inside the 36000-sample
             // window.
             p.swing = 0.49f;
             p.steps[1].active = 1;
             p.steps[1].timing = 0.49f;
             p.steps[1].length = 4.0f;
         },
         36000,
         {on(11880), off(35880)}},
        {"slide lasts to the end of its step",
         step1([](PatternStep& s) { s.slide = true; }),
         12001,
         {on(6000), slide(12000)}},
        {"slide with two repeats: note off, then slide at the step's end",
         step1([](PatternStep& s) { s.slide = true, s.repeats = 2; }),
         12001,
         {on(6000), off(8400), on(9000), slide(12000)}},
        {"slide of an advanced step ends one step after its start",
         step1([](PatternStep& s) { s.slide = true, s.timing = -0.2f; }),
         12000,
         {on(4800), slide(10800)}},
        {"decay and drive locks come first, clamped",
         step1([](PatternStep& s) { s.decayLock = 0.3f, s.driveLock = 1.5f; }),
         12000,
         {lock(6000, kLength, 0.3f), lock(6000, kDrive, 1.0f), on(6000), off(10800)}},
        {"lock at 0 is a lock; negative is none",
         step1([](PatternStep& s) { s.decayLock = 0.0f; }),
         12000,
         {lock(6000, kLength, 0.0f), on(6000), off(10800)}},
        {"every repeat carries the locks",
         step1([](PatternStep& s) { s.driveLock = 0.5f, s.repeats = 2; }),
         12000,
         {lock(6000, kDrive, 0.5f), on(6000), off(8400), lock(9000, kDrive, 0.5f), on(9000), off(11400)}},
        {"velocity and accent",
         step1([](PatternStep& s) { s.velocity = 0.33f, s.accent = true; }),
         12000,
         {on(6000, 36, 0.33f, 1.0f), off(10800)}},
        {"root plus pitch",
         [](PatternState& p) { p.rootNote = 40, p.steps[1].active = 1, p.steps[1].pitch = 7; },
         12000,
         {on(6000, 47), off(10800, 47)}},
        {"note above 127 is 127",
         [](PatternState& p) { p.rootNote = 120, p.steps[1].active = 1, p.steps[1].pitch = 48; },
         12000,
         {on(6000, 127), off(10800, 127)}},
        {"note below 0 is 0",
         [](PatternState& p) { p.steps[1].active = 1, p.steps[1].pitch = -48; },
         12000,
         {on(6000, 0), off(10800, 0)}},
        {"root note is a signed byte",
         [](PatternState& p) { p.rootNote = 250, p.steps[1].active = 1, p.steps[1].pitch = 48; },
         12000,
         {on(6000, 42), off(10800, 42)}},
        {"active must be exactly 1", [](PatternState& p) { p.steps[1].active = 2; }, 12000, {}},
        {"pre-roll step -1 plays the last step",
         [](PatternState& p) { p.length = 4, p.steps[3].active = 1; },
         31000,
         {on(6000), off(10800), on(30000)},
         -0.5},
        {"swing applies to odd negative steps",
         [](PatternState& p) { p.length = 4, p.swing = 0.49f, p.steps[3].active = 1; },
         31000,
         {on(8940), off(13740)},
         -0.5},
        {"length 0 plays as 1",
         [](PatternState& p) { p.length = 0, p.steps[0].active = 1; },
         12000,
         {on(0), off(4800), on(6000), off(10800)}},
        {"length 100 plays as 64",
         [](PatternState& p)
         {
             // The length clamps to 64; at 1/32 a step is 3000 samples, so starting on step 63
             // plays it at 0 and then step 0 at 3000, because the pattern wraps after 64 steps.
             p.length = 100;
             p.rateIndex = 3;
             p.steps[0].active = 1;
             p.steps[63].active = 1;
         },
         6000,
         {on(0), off(2400), on(3000), off(5400)},
         63 * 0.125},
    };

    // With a look-ahead every event comes that many samples earlier (so the case's window ends
    // that much earlier too); the ones that would then fall before the start play at once.
    const auto earlier = [](std::vector<PlacedEvent> events, std::int64_t lookAhead)
    {
        // An event due sooner than the look-ahead plays on the first sample: on(0) stays at 0
        // while off(4800) moves to 4729.
        for (PlacedEvent& e : events)
            e.sample = std::max<std::int64_t>(e.sample - lookAhead, 0);
        return events;
    };
    for (const TimingCase& c : cases)
    {
        PatternState pattern = silentPattern();
        c.edit(pattern);
        // Each case runs eight times, two look-aheads by four block sizes; 71 is the same
        // look-ahead kLookAhead uses below.
        for (const std::uint32_t lookAhead : {0u, 71u})
        {
            for (const std::uint32_t blockSize : kBlockSizes)
            {
                SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize) +
                             ", look-ahead " + std::to_string(lookAhead));
                // Sample rate, tempo and seed stay at Playback's defaults, which the listed
                // samples assume.
                EXPECT_EQ(play(pattern, {.startPpq = c.startPpq,
                                         .frames = c.frames - lookAhead,
                                         .blockSize = blockSize,
                                         .lookAhead = lookAhead}),
                          earlier(c.expected, lookAhead));
            }
        }
    }
}

TEST(SequencerTiming, NoteOffOfAnEarlierBlockArrivesLater)
{
    PatternState pattern = silentPattern();
    pattern.steps[0].active = 1;
    Sequencer sequencer;
    sequencer.prepare(48000.0);
    std::array<Event, kMaxEventsPerBlock> buffer{};
    TransportSnapshot transport;
    transport.playing = true;

    // The first 512-sample block holds step 0's note on at 0 but not its off at 4800.
    ASSERT_EQ(sequencer.collectEvents(pattern, transport, 512, buffer), 1u);
    EXPECT_EQ(buffer[0].kind, EventKind::NoteOn);
    EXPECT_EQ(buffer[0].sampleOffset, 0u);

    // The block holding sample 4800 starts at 4608 and knows nothing of the earlier blocks.
    transport.ppqPosition = 4608.0 / 24000.0;
    // The off lands at 4800 - 4608 = 192 in this block, found from the block's position alone,
    // since the block holds no note on.
    ASSERT_EQ(sequencer.collectEvents(pattern, transport, 512, buffer), 1u);
    EXPECT_EQ(buffer[0].kind, EventKind::NoteOff);
    EXPECT_EQ(buffer[0].sampleOffset, 192u);
}

TEST(SequencerTiming, SampleRateBelowOneIsOne)
{
    PatternState pattern = silentPattern();
    // At 1/4, 60 bpm and 1 Hz each sample is one step, so four frames hold four active steps.
    pattern.rateIndex = 0;
    for (std::size_t i = 0; i < 4; ++i)
        pattern.steps[i].active = 1;
    TransportSnapshot transport;
    transport.playing = true;
    transport.bpm = 60.0; // one quarter note per sample at 1 Hz
    std::array<Event, kMaxEventsPerBlock> buffer{};

    // A rate of zero, a negative one or NaN must act exactly as 1.0 does, giving a note on at each
    // of the four samples.
    for (const double rate : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 1.0})
    {
        SCOPED_TRACE(rate);
        // A new sequencer for each rate, so only this prepare call sets the rate in use.
        Sequencer sequencer;
        sequencer.prepare(rate);
        const std::uint32_t count = sequencer.collectEvents(pattern, transport, 4, buffer);
        std::vector<std::uint32_t> noteOns;
        for (std::uint32_t i = 0; i < count; ++i)
            if (buffer[i].kind == EventKind::NoteOn)
                noteOns.push_back(buffer[i].sampleOffset);
        EXPECT_EQ(noteOns, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    }
}

// ---------------------------------------------------------------------------------------------
// Block-size independence: the same transport played in blocks of 1, 64, 512 and 4096 samples
// gives the same events at the same absolute samples, including steps advanced by negative
// timing and steps whose grid line falls exactly on a block boundary.

TEST(SequencerBlockSize, SameEventsInEveryBlockSize)
{
    PatternState pattern = silentPattern();
    pattern.length = 16;
    pattern.swing = 0.3f;
    // Steps mix every feature: positions 3, 8 and 13 are off, timing cycles -0.49, -0.1, +0.25,
    // repeats run 1 to 4, slides fall on steps 2, 6, 10 and 14, gates run 0.2 to 1.4 steps, odd
    // steps have chance 0.6, and steps 1, 7 and 13 lock the decay.
    for (std::size_t i = 0; i < 16; ++i)
    {
        PatternStep& s = pattern.steps[i];
        s.active = (i % 5 == 3) ? 0 : 1;
        s.pitch = static_cast<std::int8_t>(static_cast<int>(i) - 8);
        s.timing = (i % 3 == 0) ? -0.49f : (i % 3 == 1 ? -0.1f : 0.25f);
        s.repeats = static_cast<std::uint8_t>(1 + i % 4);
        s.slide = i % 4 == 2;
        s.length = 0.2f + 0.3f * static_cast<float>(i % 5);
        s.chance = (i % 2 == 0) ? 1.0f : 0.6f;
        s.decayLock = (i % 6 == 1) ? 0.4f : -1.0f;
    }

    struct Transport
    {
        double sampleRate;
        double bpm;
        std::uint8_t rateIndex;
        double startPpq;
    };
    // Sample rates, tempos, rates and start positions chosen so step boundaries fall at fractional
    // samples, including starts before zero, off the grid and far along.
    const Transport transports[] = {
        {48000.0, 120.0, 2, 0.0},   {48000.0, 125.0, 5, 0.0},   {44100.0, 97.0, 2, -1.0},
        {96000.0, 150.0, 4, -0.37}, {44100.0, 140.0, 3, 100.0}, {48000.0, 112.5, 1, 0.0},
    };
    for (const Transport& t : transports)
    {
        pattern.rateIndex = t.rateIndex;
        const double samplesPerStep = stepDurationInQuarters(t.rateIndex) * 60.0 / t.bpm * t.sampleRate;
        // Thirty-six steps, more than two passes of the 16-step pattern, rounded up to whole
        // samples.
        const auto frames = static_cast<std::int64_t>(std::ceil(36 * samplesPerStep));

        const auto reference = play(pattern, {t.sampleRate, t.bpm, t.startPpq, frames, 4096});
        // Guards against a pass that proves nothing because almost nothing played.
        ASSERT_GT(noteOnSamples(reference).size(), 40u);
        for (const std::uint32_t blockSize : kBlockSizes)
        {
            SCOPED_TRACE(std::to_string(t.bpm) + " bpm, rate " + std::to_string(t.rateIndex) +
                         ", blocks of " + std::to_string(blockSize));
            const auto events = play(pattern, {t.sampleRate, t.bpm, t.startPpq, frames, blockSize});
            EXPECT_EQ(noteOnSamples(events), noteOnSamples(reference));
            // Compares whole events, so offs, slides and locks have to match at the same samples
            // as well as the note ons.
            EXPECT_EQ(events, reference);
        }
    }
}

// A grid line that coincides with a block boundary, where the host's next position and this
// block's end differ in the last bit: the note plays once, on the boundary sample.
TEST(SequencerBlockSize, GridLineOnABlockBoundaryPlaysOnce)
{
    PatternState pattern = silentPattern();
    pattern.rateIndex = 5;
    // Length 1 makes every step step 0, so each grid line sounds the same note.
    pattern.length = 1;
    pattern.steps[0].active = 1;
    pattern.steps[0].length = 0.5f;

    // At 125 bpm and 48 kHz a "1/16T" step is 3840 samples: every step starts a 256-sample block.
    const auto events = play(pattern, {.bpm = 125.0, .frames = 3840 * 200, .blockSize = 256});
    // Two hundred steps, one note on each at its exact boundary sample, none doubled and none
    // dropped.
    std::vector<std::int64_t> expected;
    for (std::int64_t h = 0; h < 200; ++h)
        expected.push_back(3840 * h);
    EXPECT_EQ(noteOnSamples(events), expected);
}

// A host that rounds its musical position to 1/1920 beat (12.5 samples at 120 bpm): steps land
// where the exact position puts them. With a sample time the timeline is exact from the start;
// without, it settles within a few steps to within a sample (the rounding of a time that falls
// near half a sample can still go the other way).
TEST(SequencerBlockSize, RoundedHostPositionsDoNotJitter)
{
    PatternState pattern = silentPattern();
    for (std::size_t i = 0; i < 16; ++i)
        pattern.steps[i].active = 1;
    pattern.swing = 0.2f;
    pattern.steps[3].timing = -0.3f;
    struct Case
    {
        double bpm;
        std::uint32_t blockSize;
        bool withTime;
    };
    const Case cases[] = {{120.0, 512, true},  {120.0, 1024, false}, {131.0, 1000, true},
                          {131.0, 256, false}, {97.0, 1024, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bpm) + " bpm, blocks of " + std::to_string(c.blockSize) +
                     (c.withTime ? ", with sample time" : ""));
        std::vector<std::pair<std::uint32_t, HostBlock>> exact;
        std::vector<std::pair<std::uint32_t, HostBlock>> rounded;
        // Three seconds and 77 samples, so no block starts on a grid line.
        const std::int64_t start = 48000 * 3 + 77; // the transport starts off the grid
        for (std::int64_t at = 0; at < 48000 * 20; at += c.blockSize)
        {
            // The exact position comes from the absolute sample; the rounded copy below snaps it
            // to the nearest 1/1920 of a quarter note.
            HostBlock host{.ppq = static_cast<double>(start + at) / 48000.0 * c.bpm / 60.0, .bpm = c.bpm};
            host.time = c.withTime ? start + at : 0;
            exact.push_back({c.blockSize, host});
            host.ppq = std::round(host.ppq * 1920.0) / 1920.0;
            rounded.push_back({c.blockSize, host});
        }
        // Both sequencers see the same blocks; only the reported positions differ.
        Sequencer steady;
        steady.prepare(48000.0);
        Sequencer hostRounded;
        hostRounded.prepare(48000.0);
        const auto expected = noteOnSamples(playBlocks(steady, pattern, exact, 0));
        const auto played = noteOnSamples(playBlocks(hostRounded, pattern, rounded, 0));
        // Equal counts mean the rounding neither dropped nor doubled a step.
        ASSERT_EQ(played.size(), expected.size());
        std::int64_t worst = 0;
        // Without a sample time the first eight note ons are excused while the timeline settles,
        // and later ones may be one sample off; with one, every note on has to match exactly.
        for (std::size_t n = c.withTime ? 0 : 8; n < played.size(); ++n)
            worst = std::max(worst, std::abs(played[n] - expected[n]));
        EXPECT_LE(worst, c.withTime ? 0 : 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Look-ahead: with a host that compensates our latency, each step is played that many samples
// before the transport reaches it. At 120 bpm and 48 kHz a "1/16" step is 6000 samples.

constexpr std::uint32_t kLookAhead = 71;

// All 16 steps of the default pattern active, so a note on is due every 6000 samples at 120 bpm.
PatternState everyStep()
{
    PatternState pattern = silentPattern();
    for (std::size_t i = 0; i < 16; ++i)
        pattern.steps[i].active = 1;
    return pattern;
}

// Blocks of `blockSize` from sample `first` to `last`, the transport continuing from `ppq`.
void appendBlocks(std::vector<std::pair<std::uint32_t, HostBlock>>& blocks, std::int64_t first,
                  std::int64_t last, double ppq, std::uint32_t blockSize, HostBlock host = {})
{
    // Each block's position is measured from first at host.bpm, and the host's loop fields are
    // copied into every block; the last block may be shorter.
    for (std::int64_t at = first; at < last; at += blockSize)
    {
        host.ppq = ppq + static_cast<double>(at - first) / 48000.0 * host.bpm / 60.0;
        blocks.push_back({static_cast<std::uint32_t>(std::min<std::int64_t>(blockSize, last - at)), host});
    }
}

TEST(SequencerLookAhead, AStartPlaysWhatTheLookAheadPassesAtOnce)
{
    struct Case
    {
        const char* name;
        double startPpq;
        std::vector<std::int64_t> noteOns;
    };
    // From 3.6 the step at 4.0 is (4.0 - 3.6) × 24000 = 9600 samples away and plays at 9600 - 71 =
    // 9529; 100 samples before a step it plays at 29, while within 71 samples it plays at once.
    const Case cases[] = {
        {"mid-bar, between steps", 3.6, {9529, 15529}}, // steps at 4.0 and 4.25 (samples 9600, 15600)
        {"on a step", 4.0, {0, 5929}},
        {"30 samples before a step", 4.0 - 30.0 / 24000.0, {0, 5959}},
        {"100 samples before a step", 4.0 - 100.0 / 24000.0, {29, 6029}},
    };
    PatternState pattern = silentPattern();
    // Length 4 makes ppq 4.0 (step 16) step 0 and 4.25 step 1, the only two that sound.
    pattern.length = 4;
    pattern.steps[0].active = 1;
    pattern.steps[1].active = 1;
    for (const Case& c : cases)
    {
        for (const std::uint32_t blockSize : kBlockSizes)
        {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize));
            EXPECT_EQ(noteOnSamples(play(pattern, {.startPpq = c.startPpq,
                                                   .frames = 16000,
                                                   .blockSize = blockSize,
                                                   .lookAhead = kLookAhead})),
                      c.noteOns);
        }
    }
}

// The transport jumps forward and back: every step due in the window plays once.
TEST(SequencerLookAhead, JumpsNeitherDropNorDoubleSteps)
{
    for (const std::uint32_t blockSize : {1u, 64u, 512u})
    {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        std::vector<std::pair<std::uint32_t, HostBlock>> blocks;
        appendBlocks(blocks, 0, 10240, 0.0, blockSize);
        // Forward onto a step (40): it plays at once.
        appendBlocks(blocks, 10240, 22528, 10.0, blockSize);
        // Back onto step 8; step 42 (due at 22240, played at 22169) has already sounded.
        appendBlocks(blocks, 22528, 30000, 2.0, blockSize);
        // Forward by 40 samples, inside the look-ahead: step 10 is then due 40 samples sooner.
        appendBlocks(blocks, 30000, 40000, 2.0 + (7472.0 + 40.0) / 24000.0, blockSize);

        Sequencer sequencer;
        sequencer.prepare(48000.0);
        // Steps 0 and 1 play at 0 and 5929, step 40 at the jump, steps 41 and 42 at 16169 and
        // 22169, step 8 at the jump back, step 9 at 28457, and step 10, due at 34488 after the
        // 40-sample skip, at 34417.
        EXPECT_EQ(noteOnSamples(playBlocks(sequencer, everyStep(), blocks, kLookAhead)),
                  (std::vector<std::int64_t>{0, 5929, 10240, 16169, 22169, 22528, 28457, 34417}));
    }
}

// A tempo change changes how much music the look-ahead spans: a step due in between plays once.
TEST(SequencerLookAhead, TempoChangesNeitherDropNorDoubleSteps)
{
    struct Case
    {
        const char* name;
        double bpmBefore;
        double bpmAfter;
        std::int64_t changeAt; // sample
        std::vector<std::int64_t> noteOns;
    };
    // After the change the next step is 12100 samples away at 60 bpm for "slower" and 6050 at 120
    // bpm for "faster", each played 71 samples early.
    const Case cases[] = {
        // Step 1 (ppq 0.25) is 50 samples ahead at the change: played before it, not again.
        {"slower", 120.0, 60.0, 5950, {0, 5929, 5950 + 12100 - 71}},
        // Step 1 is 100 samples ahead at 60 bpm (not yet played), 50 at 120 bpm: played at once.
        {"faster", 60.0, 120.0, 11900, {0, 11900, 11900 + 6050 - 71}},
    };
    for (const Case& c : cases)
    {
        for (const std::uint32_t blockSize : {1u, 50u, 512u})
        {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize));
            std::vector<std::pair<std::uint32_t, HostBlock>> blocks;
            appendBlocks(blocks, 0, c.changeAt, 0.0, blockSize, {.bpm = c.bpmBefore});
            // The position reached at the change at the old tempo, such as 5950 / 48000 × 2 =
            // 0.2479 quarter notes for "slower", so the new tempo continues without a jump.
            const double changePpq = static_cast<double>(c.changeAt) / 48000.0 * c.bpmBefore / 60.0;
            appendBlocks(blocks, c.changeAt, 20000, changePpq, blockSize, {.bpm = c.bpmAfter});
            Sequencer sequencer;
            sequencer.prepare(48000.0);
            EXPECT_EQ(noteOnSamples(playBlocks(sequencer, everyStep(), blocks, kLookAhead)), c.noteOns);
        }
    }
}

// A one-bar loop announced by the host, which ends its block at the loop's end: the first step
// of every pass is played ahead from the end of the pass before.
TEST(SequencerLookAhead, ALoopContinuesFromItsStart)
{
    PatternState pattern = silentPattern();
    pattern.steps[0].active = 1;
    pattern.steps[6].active = 1;
    // Four quarter notes of 24000 samples each.
    constexpr std::int64_t kPass = 96000; // one bar at 120 bpm
    for (const std::uint32_t blockSize : kBlockSizes)
    {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        std::vector<std::pair<std::uint32_t, HostBlock>> blocks;
        // Every pass restarts at ppq 4.0, and every block says the loop runs from 4 to 8.
        for (int pass = 0; pass < 3; ++pass)
            appendBlocks(blocks, pass * kPass, (pass + 1) * kPass, 4.0, blockSize,
                         {.looping = true, .loopStart = 4.0, .loopEnd = 8.0});
        Sequencer sequencer;
        sequencer.prepare(48000.0);
        const auto events = playBlocks(sequencer, pattern, blocks, kLookAhead);
        // Step 0 plays at 0 and step 6 (ppq 5.5) at 36000 - 71 = 35929; each later pass's step 0
        // plays 71 samples before that pass begins, the last one from the end of the third pass.
        EXPECT_EQ(noteOnSamples(events),
                  (std::vector<std::int64_t>{0, 35929, kPass - 71, kPass + 35929, 2 * kPass - 71,
                                             2 * kPass + 35929, 3 * kPass - 71}));
    }
}

// A host that loops without saying so (the LV2 format carries no loop points) jumps back at the
// loop's end. The first step has then already been played ahead from beyond the loop's end, on
// time; it is not played a second time.
TEST(SequencerLookAhead, AnUnannouncedLoopDoesNotPlayItsFirstStepTwice)
{
    PatternState pattern = silentPattern();
    pattern.steps[0].active = 1;
    // Two repeats cut step 0 into 3000-sample halves, so the second one plays at 2929 of each pass
    // and must not be doubled either.
    pattern.steps[0].repeats = 2;
    pattern.steps[6].active = 1;
    constexpr std::int64_t kPass = 96000;
    for (const std::uint32_t blockSize : kBlockSizes)
    {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        std::vector<std::pair<std::uint32_t, HostBlock>> blocks;
        for (int pass = 0; pass < 3; ++pass)
            appendBlocks(blocks, pass * kPass, (pass + 1) * kPass, 4.0, blockSize);
        Sequencer sequencer;
        sequencer.prepare(48000.0);
        const auto events = playBlocks(sequencer, pattern, blocks, kLookAhead);
        // Each boundary contributes a single note on, 71 samples before it, and none on the
        // boundary itself.
        EXPECT_EQ(
            noteOnSamples(events),
            (std::vector<std::int64_t>{0, 2929, 35929, kPass - 71, kPass + 2929, kPass + 35929,
                                       2 * kPass - 71, 2 * kPass + 2929, 2 * kPass + 35929, 3 * kPass - 71}));
    }
}

TEST(SequencerLookAhead, APauseStartsThePatternAfresh)
{
    std::vector<std::pair<std::uint32_t, HostBlock>> blocks;
    appendBlocks(blocks, 0, 512, 0.0, 512);
    Sequencer sequencer;
    sequencer.prepare(48000.0);
    // One 512-sample block plays step 0 at 0 and leaves step 1 at 6000 ahead.
    playBlocks(sequencer, everyStep(), blocks, kLookAhead);
    sequencer.pause();
    // The next block starts on step 1 (sample 6000): it plays at once.
    blocks = {{512, {.ppq = 0.25}}};
    // Only step 1 sounds; step 2, due at 6000 - 71 after this block's start, lies beyond its 512
    // samples.
    EXPECT_EQ(noteOnSamples(playBlocks(sequencer, everyStep(), blocks, kLookAhead)),
              (std::vector<std::int64_t>{0}));
}

// ---------------------------------------------------------------------------------------------
// Chance

TEST(SequencerChance, DrawMatchesReferenceValues)
{
    struct Case
    {
        std::int64_t step;
        std::uint64_t seed;
        float draw;
    };
    // Computed independently with arbitrary-precision integers.
    const Case cases[] = {
        {0, 2056, 0x1.19c40cp-1f},       {1, 2056, 0x1.4cc4acp-1f},
        {-1, 2056, 0x1.c1ffd0p-5f},      {5, 134765079, 0x1.fb8b08p-1f},
        {-7, 134765079, 0x1.93f81ep-1f}, {std::int64_t{1} << 40, 0xDEADBEEF, 0x1.4b561ap-1f},
    };
    // Exact float equality: each draw has to match its listed value bit for bit.
    for (const Case& c : cases)
        EXPECT_EQ(stepChanceDraw(c.step, c.seed), c.draw) << "step " << c.step << " seed " << c.seed;
}

TEST(SequencerChance, DrawOfExactlyZeroAndExactlyOne)
{
    // Seeds whose mixed values for step 0 are 0 and 0xFFFFFFFF00000000, which the asserts confirm
    // give draws of exactly 0 and 1.
    const std::uint64_t zeroSeed = seedGivingMix(0, 0);
    const std::uint64_t oneSeed = seedGivingMix(0, 0xFFFFFFFF00000000ull);
    ASSERT_EQ(stepChanceDraw(0, zeroSeed), 0.0f);
    ASSERT_EQ(stepChanceDraw(0, oneSeed), 1.0f);

    PatternState pattern = silentPattern();
    pattern.length = 1;
    pattern.steps[0].active = 1;
    // A single 100-sample block, so only step 0's note on at 0 can fall in it.
    const Playback firstStepOnly{.frames = 100, .blockSize = 100};

    // A step plays when its draw is at most its chance: chance 0 plays with draw 0 but not with
    // draw 1, and chance 1 plays with draw 1 while the next float below it does not.
    pattern.steps[0].chance = 0.0f;
    auto playback = firstStepOnly;
    playback.seed = zeroSeed;
    EXPECT_EQ(noteOnSamples(play(pattern, playback)), std::vector<std::int64_t>{0}) << "chance 0, draw 0";
    playback.seed = oneSeed;
    EXPECT_TRUE(play(pattern, playback).empty()) << "chance 0, draw 1";

    pattern.steps[0].chance = 1.0f;
    EXPECT_EQ(noteOnSamples(play(pattern, playback)), std::vector<std::int64_t>{0}) << "chance 1, draw 1";
    pattern.steps[0].chance = std::nextafter(1.0f, 0.0f);
    EXPECT_TRUE(play(pattern, playback).empty()) << "chance just below 1, draw 1";
}

TEST(SequencerChance, StepsPlayWhenTheirDrawIsAtMostTheChanceAndRepeatsShareIt)
{
    PatternState pattern = silentPattern();
    // Length 1 makes every step step 0, while each step's draw is taken from its absolute step
    // number h.
    pattern.length = 1;
    pattern.steps[0].active = 1;
    pattern.steps[0].chance = 0.5f;
    pattern.steps[0].repeats = 4;
    pattern.steps[0].length = 0.5f;

    constexpr std::int64_t kSteps = 400;
    const std::uint64_t seed = 0x1234567;
    // 400 steps of 6000 samples, played with the default blocks of 512.
    const auto events = play(pattern, {.frames = 6000 * kSteps, .seed = seed});

    std::vector<std::int64_t> expected;
    // A step whose draw passes adds all four repeats, 1500 samples apart; one that fails adds
    // none, since repeats share their step's draw.
    for (std::int64_t h = 0; h < kSteps; ++h)
        if (stepChanceDraw(h, seed) <= 0.5f)
            for (std::int64_t c = 0; c < 4; ++c)
                expected.push_back(6000 * h + 1500 * c);
    EXPECT_EQ(noteOnSamples(events), expected);
    // A fair coin over 400 steps lands well inside this.
    EXPECT_GT(expected.size(), 4u * 150u);
    EXPECT_LT(expected.size(), 4u * 250u);
}

TEST(SequencerChance, SeedDecidesAndZeroSeedIsTheFallback)
{
    PatternState pattern = silentPattern();
    for (std::size_t i = 0; i < 16; ++i)
    {
        pattern.steps[i].active = 1;
        pattern.steps[i].chance = 0.5f;
    }
    // 64 steps of 6000 samples, four passes of the pattern.
    const auto withSeed = [&](std::uint64_t seed)
    { return play(pattern, {.frames = 6000 * 64, .seed = seed}); };

    // The same seed reproduces every event, a different one changes at least one of 64 coin flips,
    // and seed 0 plays exactly as kFallbackSeed.
    EXPECT_EQ(withSeed(99), withSeed(99));
    EXPECT_NE(withSeed(99), withSeed(100));
    EXPECT_EQ(withSeed(0), withSeed(Sequencer::kFallbackSeed));
}

// ---------------------------------------------------------------------------------------------
// Blocks that play nothing, and the 512-event limit.

TEST(SequencerLimits, NothingWithoutAPlayingTransportOrEnabledPattern)
{
    struct Case
    {
        const char* name;
        std::function<void(PatternState&, TransportSnapshot&, std::uint32_t&)> edit;
    };
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"pattern disabled", [](PatternState& p, TransportSnapshot&, std::uint32_t&) { p.enabled = false; }},
        {"transport stopped", [](PatternState&, TransportSnapshot& t, std::uint32_t&) { t.playing = false; }},
        {"no frames", [](PatternState&, TransportSnapshot&, std::uint32_t& frames) { frames = 0; }},
        {"bpm 0", [](PatternState&, TransportSnapshot& t, std::uint32_t&) { t.bpm = 0.0; }},
        {"negative bpm", [](PatternState&, TransportSnapshot& t, std::uint32_t&) { t.bpm = -120.0; }},
        {"NaN bpm", [](PatternState&, TransportSnapshot& t, std::uint32_t&) { t.bpm = kNaN; }},
        {"infinite bpm", [](PatternState&, TransportSnapshot& t, std::uint32_t&) { t.bpm = kInf; }},
        {"absurd bpm", [](PatternState&, TransportSnapshot& t, std::uint32_t&) { t.bpm = 1e12; }},
        {"NaN position", [](PatternState&, TransportSnapshot& t, std::uint32_t&) { t.ppqPosition = kNaN; }},
        {"infinite position",
         [](PatternState&, TransportSnapshot& t, std::uint32_t&) { t.ppqPosition = -kInf; }},
        {"position beyond exact step numbers",
         [](PatternState&, TransportSnapshot& t, std::uint32_t&) { t.ppqPosition = 1e300; }},
    };

    // One sequencer for all cases; each first checks that the unedited setup still yields events,
    // so a zero after the edit comes from the edit.
    Sequencer sequencer;
    sequencer.prepare(48000.0);
    for (const Case& c : cases)
    {
        PatternState pattern = silentPattern();
        for (PatternStep& s : pattern.steps)
            s.active = 1;
        TransportSnapshot transport;
        transport.playing = true;
        std::uint32_t frames = 512;
        std::array<Event, kMaxEventsPerBlock> buffer{};
        ASSERT_GT(sequencer.collectEvents(pattern, transport, frames, buffer), 0u);

        c.edit(pattern, transport, frames);
        EXPECT_EQ(sequencer.collectEvents(pattern, transport, frames, buffer), 0u) << c.name;
    }
}

TEST(SequencerLimits, SurplusIsDroppedWithLocksAndNoteOnTogether)
{
    PatternState pattern = silentPattern();
    // 1/32 steps of 8 repeats, each repeat bringing two locks, a note on and a note off.
    pattern.rateIndex = 3;
    pattern.length = 64;
    for (PatternStep& s : pattern.steps)
    {
        s.active = 1;
        s.repeats = 8;
        s.length = 0.5f;
        s.decayLock = 0.2f;
        s.driveLock = 0.7f;
    }
    Sequencer sequencer;
    // A low sample rate and a very fast tempo crowd far more events into one block than the buffer
    // holds.
    sequencer.prepare(8000.0);
    TransportSnapshot transport;
    transport.playing = true;
    transport.bpm = 999.0; // about 68 steps of 8 repeats in 4096 samples: over 2000 events due
    std::array<Event, kMaxEventsPerBlock> buffer{};

    const std::uint32_t count = sequencer.collectEvents(pattern, transport, 4096, buffer);
    // Up to two slots may stay empty, the room a dropped three-event group of locks and note on
    // can leave.
    EXPECT_GE(count, kMaxEventsPerBlock - 2);
    EXPECT_LE(count, kMaxEventsPerBlock);

    // Every note on is preceded by both of its locks, and every lock belongs to a note on.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const Event& e = buffer[i];
        // A length lock opens a group that has to be followed by the drive lock and a note on at
        // the same offset.
        if (e.kind == EventKind::Parameter && e.parameter == kLength)
        {
            ASSERT_LT(i + 2, count) << "locks without their note on at " << i;
            EXPECT_EQ(buffer[i + 1].kind, EventKind::Parameter);
            EXPECT_EQ(buffer[i + 1].parameter, kDrive);
            EXPECT_EQ(buffer[i + 2].kind, EventKind::NoteOn);
            EXPECT_EQ(buffer[i + 2].sampleOffset, e.sampleOffset);
            // Skips the drive lock and note on just checked.
            i += 2;
        }
        else
        {
            // Anything outside a group has to be a note off, so a drive lock or note on standing
            // alone fails here.
            EXPECT_TRUE(e.kind == EventKind::NoteOff) << "unexpected event at " << i;
        }
    }
}
