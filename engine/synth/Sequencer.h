#pragma once

#include "model/PatchState.h"
#include "synth/Event.h"
#include "synth/TransportSnapshot.h"

#include <array>
#include <cstdint>
#include <span>

namespace ostrel
{

// The probability draw in [0, 1] for step number `step` (SplitMix64's output function on the
// seeded step number). A step plays when its draw is at most its chance, so chance 1 always plays.
float stepChanceDraw(std::int64_t step, std::uint64_t seed) noexcept;

// The pattern step (0..length - 1) sounding at musical time `position` in quarter notes: the
// last step whose grid line, moved later by swing on odd steps, is at or before it (a step's own
// timing does not move it). -1 for a time that is not finite or too far from zero.
int patternStepAt(const PatternState& pattern, double position) noexcept;

// Turns the 64-step pattern into note, slide and parameter-lock events for one block.
// Every block is computed from the transport position, with step numbers counted from musical
// time 0, so the pattern stays locked to the song position. With a look-ahead each time plays
// that many samples before the transport reaches it; the sequencer then remembers how far it has
// played, so that a start or a jump plays at once the steps the look-ahead has passed, and a
// window crossing the end of the transport's loop continues from the loop's start.
class Sequencer
{
  public:
    static constexpr std::uint64_t kFallbackSeed = 2056;

    // Also forgets how far the pattern has played.
    void prepare(double newSampleRate) noexcept;

    // The chance decisions of a pattern depend only on the seed and the step number.
    void reset(std::uint64_t newSeed) noexcept;

    // Writes the events whose sample falls inside this block, in generation order (unsorted),
    // with offsets in 0..frames - 1. Returns how many were written.
    std::uint32_t collectEvents(const PatternState& pattern, const TransportSnapshot& transport,
                                std::uint32_t frames, std::span<Event, kMaxEventsPerBlock> out) noexcept;

    // The pattern does not play in this block: the next one starts it afresh.
    void pause() noexcept
    {
        abandoned = following ? kAllSteps : 0;
        following = false;
        notesAheadCount = 0;
        stepAtEnd = -1;
        anchored = false;
    }

    // After collectEvents or pause: the step sounding at the end of the block (patternStepAt of
    // the transport's position there, inside its loop), or -1 when the pattern did not play.
    int playingStep() const noexcept { return stepAtEnd; }

    // After collectEvents or pause: the steps (bit i: step i) whose notes, started by earlier
    // blocks, the pattern no longer ends, as it stopped, the transport jumped, or its length,
    // rate or swing changed under them. Whoever plays those notes has to end them. (Where the
    // window wraps at the loop's end, collectEvents writes a PatternRelease instead.)
    std::uint64_t abandonedSteps() const noexcept { return abandoned; }

    // A note on played ahead of its time, which the transport had not reached at the end of the
    // previous block. After a jump the same step due at the same moment is not played again.
    struct NoteAhead
    {
        std::uint32_t stepIndex = 0;
        std::uint32_t repeat = 0;
        double samplesAfterEnd = 0.0; // when it is due, counted from the end of the previous block
    };
    static constexpr std::size_t kMaxNotesAhead = 16;

    // What decides when the pattern's steps play, besides the steps themselves.
    struct Timing
    {
        std::uint8_t length = 0;
        std::uint8_t rateIndex = 0;
        float swing = 0.0f;
        bool operator==(const Timing&) const = default;
    };

    // Some hosts give the musical position rounded (to 1/1920 beat, 12.5 samples at 120 bpm), so
    // a pattern placed from each block's value would jitter. While the tempo holds and the reported
    // positions agree with one steady timeline to within that rounding, the position is worked out
    // from the samples played since the timeline was found; a jump or a tempo change finds it anew.
    double steadyPosition(const TransportSnapshot& transport, double beatsPerSample,
                          std::uint32_t frames) noexcept;

  private:
    static constexpr std::uint64_t kAllSteps = ~std::uint64_t{0};

    // The steady timeline: the musical position at its first sample lies in [anchorLow, anchorHigh].
    bool anchored = false;
    double anchorBpm = 0.0;
    double anchorLow = 0.0;
    double anchorHigh = 0.0;
    double samplesSinceAnchor = 0.0;

    double sampleRate = 48000.0;
    std::uint64_t seed = kFallbackSeed;
    std::array<NoteAhead, kMaxNotesAhead> notesAhead{};
    std::uint32_t notesAheadCount = 0;
    // Musical time up to which the previous block played (the end of its look-ahead), when the
    // previous block played the pattern.
    bool following = false;
    double playedUntil = 0.0;
    Timing played; // the previous block's, when following
    std::uint64_t abandoned = 0;
    int stepAtEnd = -1;
};

} // namespace ostrel
