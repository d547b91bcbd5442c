#include "synth/Sequencer.h"

#include "model/ParameterCatalogue.h"
#include "model/PatternFields.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrel
{
namespace
{

constexpr int kMaxRepeats = 8;

// A note ends at most 4.98 steps after its grid line (0.98 of swing and timing, a 4-step gate),
// so five steps of look-back reach every note that can still end inside the block.
constexpr std::int64_t kLookBackSteps = 5;

// A step advanced by negative timing starts before its grid line, possibly in a block that
// ends before that line.
constexpr std::int64_t kLookAheadSteps = 1;

// Step numbers stay exact in double up to 2^53.
constexpr double kMaxStepNumber = 9007199254740992.0;

// Only absurd tempos make one block span this many steps; such a block plays nothing rather
// than keeping the audio thread busy.
constexpr std::int64_t kMaxVisitedSteps = 65536;

// A block's window wraps at the loop's end at most this many times less one; beyond that (only
// loops a few samples long get there) the rest of the window plays on past the loop's end.
constexpr std::size_t kMaxLoopSpans = 16;

constexpr auto kLengthLockParameter = static_cast<std::uint32_t>(parameterIndex(ParameterId::SynthLength));
constexpr auto kDriveLockParameter = static_cast<std::uint32_t>(parameterIndex(ParameterId::ToneDrive));

// A stretch of the block's window: the samples [firstFrame, endFrame), counted from the block's
// first sample after the look-ahead, sound musical time from `anchorTime` on, which falls on sample
// `anchorFrame`. Samples below 0 are due already and play at once.
struct WindowSpan
{
    double anchorTime = 0.0; // quarter notes
    double anchorFrame = 0.0;
    double beatsPerSample = 0.0;
    double firstFrame = 0.0;
    double endFrame = 0.0;

    // The frame at which musical time t sounds: the nearest sample, halves rounded up. False when
    // that sample lies outside the span. Deciding by the rounded sample, rather than by comparing
    // t with the span's musical end, places every time on one sample whatever the block size,
    // even when the next block's position differs from this block's end in the last bit.
    bool frameOf(double t, std::uint32_t& frame) const noexcept
    {
        double sample = 0.0;
        return frameOf(t, frame, sample);
    }

    // Also gives the sample before a due time is moved to the block's start.
    bool frameOf(double t, std::uint32_t& frame, double& sample) const noexcept
    {
        sample = std::floor((t - anchorTime) / beatsPerSample + 0.5) + anchorFrame;
        if (!(sample >= firstFrame && sample < endFrame))
            return false;
        frame = sample > 0.0 ? static_cast<std::uint32_t>(sample) : 0u;
        return true;
    }

    double timeAt(double frame) const noexcept { return anchorTime + (frame - anchorFrame) * beatsPerSample; }
};

// The transport's loop, when it loops and the block starts before the loop's end.
struct ActiveLoop
{
    bool active = false;
    double start = 0.0;
    double end = 0.0;
};

ActiveLoop activeLoop(const TransportSnapshot& transport) noexcept
{
    const double start = transport.loopStartPpq;
    const double end = transport.loopEndPpq;
    if (!transport.looping || !std::isfinite(start) || !std::isfinite(end) || !(end > start) ||
        !(transport.ppqPosition < end))
        return {};
    return {true, start, end};
}

class EventWriter
{
  public:
    explicit EventWriter(std::span<Event, kMaxEventsPerBlock> destination) noexcept : out(destination) {}

    bool hasRoomFor(std::uint32_t n) const noexcept { return count + n <= out.size(); }
    void write(const Event& event) noexcept { out[count++] = event; }
    std::uint32_t written() const noexcept { return count; }

  private:
    std::span<Event, kMaxEventsPerBlock> out;
    std::uint32_t count = 0;
};

Event makeEvent(EventKind kind, std::uint32_t frame, std::uint32_t parameter, std::int16_t note, float value,
                float accent) noexcept
{
    return {.kind = kind,
            .sampleOffset = frame,
            .parameter = parameter,
            .note = note,
            .channel = 0,
            .value = value,
            .accent = accent};
}

std::int16_t stepNote(const PatternState& pattern, const PatternStep& step) noexcept
{
    const int root = static_cast<std::int8_t>(pattern.rootNote);
    return static_cast<std::int16_t>(std::clamp(root + step.pitch, 0, 127));
}

// Grid line plus swing (every odd step) plus the step's own timing, in quarter notes.
double stepStart(std::int64_t stepNumber, double stepDuration, float swing, float timing) noexcept
{
    double start = static_cast<double>(stepNumber) * stepDuration;
    if ((stepNumber & 1) != 0)
        start += static_cast<double>(std::clamp(swing, 0.0f, kMaxStepShift)) * stepDuration;
    return start + static_cast<double>(std::clamp(timing, -kMaxStepShift, kMaxStepShift)) * stepDuration;
}

// The locks and the note on travel together: none of them is written unless all fit.
void writeNoteOn(const PatternStep& step, std::size_t stepIndex, std::int16_t note, std::uint32_t frame,
                 EventWriter& writer) noexcept
{
    const bool locksLength = step.decayLock >= 0.0f;
    const bool locksDrive = step.driveLock >= 0.0f;
    if (!writer.hasRoomFor(1u + (locksLength ? 1u : 0u) + (locksDrive ? 1u : 0u)))
        return;
    if (locksLength)
        writer.write(makeEvent(EventKind::Parameter, frame, kLengthLockParameter, 0,
                               clampNormalized(step.decayLock), 0.0f));
    if (locksDrive)
        writer.write(makeEvent(EventKind::Parameter, frame, kDriveLockParameter, 0,
                               clampNormalized(step.driveLock), 0.0f));
    Event noteOn = makeEvent(EventKind::NoteOn, frame, 0, note, step.velocity, step.accent ? 1.0f : 0.0f);
    noteOn.patternStep = static_cast<std::int16_t>(stepIndex);
    writer.write(noteOn);
}

// The note ons played ahead of their time: those of earlier blocks that are still ahead after
// this one, and this block's own.
class NotesAheadTracker
{
  public:
    using NoteAhead = Sequencer::NoteAhead;

    NotesAheadTracker(std::span<const NoteAhead> earlier, double lookAheadSamples,
                      double blockFrames) noexcept
        : sounding(earlier), lookAhead(lookAheadSamples), frames(blockFrames)
    {
        for (const NoteAhead& note : sounding)
            remember({note.stepIndex, note.repeat, note.samplesAfterEnd - frames});
    }

    // A step that was due before the block's start (so plays at once) is already sounding when
    // an earlier block played the same step ahead for the same moment: the transport jumped to
    // where that note is due, as at a loop's end the host did not announce. Such steps are
    // remembered as sounding on.
    bool alreadySounding(std::size_t stepIndex, int repeat, double sample) noexcept
    {
        if (sample >= 0.0)
            return false;
        const double due = sample + lookAhead;
        for (const NoteAhead& note : sounding)
            if (note.stepIndex == stepIndex && note.repeat == static_cast<std::uint32_t>(repeat) &&
                std::abs(note.samplesAfterEnd - due) <= 1.0)
            {
                soundingOn |= std::uint64_t{1} << (stepIndex % kPatternStepCapacity);
                return true;
            }
        return false;
    }

    // The steps whose earlier notes alreadySounding found due again in this block.
    std::uint64_t stepsSoundingOn() const noexcept { return soundingOn; }

    void played(std::size_t stepIndex, int repeat, double sample) noexcept
    {
        remember({static_cast<std::uint32_t>(stepIndex), static_cast<std::uint32_t>(repeat),
                  sample + lookAhead - frames});
    }

    std::span<const NoteAhead> stillAhead() const noexcept { return {kept.data(), keptCount}; }

  private:
    void remember(const NoteAhead& note) noexcept
    {
        if (note.samplesAfterEnd >= 0.0 && keptCount < kept.size())
            kept[keptCount++] = note;
    }

    std::span<const NoteAhead> sounding;
    double lookAhead;
    double frames;
    std::array<NoteAhead, Sequencer::kMaxNotesAhead> kept{};
    std::size_t keptCount = 0;
    std::uint64_t soundingOn = 0;
};

int repeatsOf(const PatternStep& step) noexcept
{
    return std::clamp(static_cast<int>(step.repeats), 1, kMaxRepeats);
}

// When repeat `c` of a step starts and how long it lasts, in quarter notes.
struct NoteTimes
{
    double on = 0.0;
    double gate = 0.0;
    bool slides = false;
};

NoteTimes noteTimes(const PatternStep& step, std::int64_t stepNumber, int c, double stepDuration,
                    float swing) noexcept
{
    const double start = stepStart(stepNumber, stepDuration, swing, step.timing);
    const int repeats = repeatsOf(step);
    const double repeatDuration = stepDuration / repeats;
    // A sliding note lasts exactly to the end of its step and is never released.
    const bool slides = step.slide && c == repeats - 1;
    const double gate =
        slides ? stepDuration - c * repeatDuration : static_cast<double>(step.length) * repeatDuration;
    return {start + c * repeatDuration, gate, slides};
}

std::size_t stepIndexOf(std::int64_t stepNumber, std::int64_t length) noexcept
{
    // Non-negative remainder, so pre-roll step -1 plays the pattern's last step.
    return static_cast<std::size_t>(((stepNumber % length) + length) % length);
}

std::int64_t lengthOf(const PatternState& pattern) noexcept
{
    return std::clamp<std::int64_t>(pattern.length, 1, kPatternStepCapacity);
}

// Every repeat of one step whose note on or note off falls inside the block.
void writeStep(const PatternState& pattern, std::size_t stepIndex, std::int64_t stepNumber,
               double stepDuration, const WindowSpan& block, EventWriter& writer,
               NotesAheadTracker& ahead) noexcept
{
    const PatternStep& step = pattern.steps[stepIndex];
    const int repeats = repeatsOf(step);
    const std::int16_t note = stepNote(pattern, step);

    for (int c = 0; c < repeats; ++c)
    {
        const auto [on, gate, slides] = noteTimes(step, stepNumber, c, stepDuration, pattern.swing);

        std::uint32_t frame = 0;
        double sample = 0.0;
        if (block.frameOf(on, frame, sample) && !ahead.alreadySounding(stepIndex, c, sample))
        {
            const std::uint32_t before = writer.written();
            writeNoteOn(step, stepIndex, note, frame, writer);
            if (writer.written() != before)
                ahead.played(stepIndex, c, sample);
        }
        if (block.frameOf(on + gate, frame) && writer.hasRoomFor(1))
        {
            if (slides)
            {
                Event slide = makeEvent(EventKind::Slide, frame, 0, note, 1.0f, 0.0f);
                slide.patternStep = static_cast<std::int16_t>(stepIndex);
                writer.write(slide);
            }
            else
            {
                writer.write(makeEvent(EventKind::NoteOff, frame, 0, note, 0.0f, 0.0f));
            }
        }
    }
}

// The steps (bit i: step i) with a note that sounds at `now` as the earlier timing played it,
// which the pattern's timing now does not hold through `now` from the same start: its note off
// would not come, or it would start again. `margin` (a sample) keeps rounding on the safe side.
std::uint64_t stepsLostByRetiming(const PatternState& pattern, const Sequencer::Timing& before,
                                  std::uint64_t seed, double now, double margin) noexcept
{
    const double duration = stepDurationInQuarters(before.rateIndex);
    const double grid = std::floor(now / duration);
    if (!(std::abs(grid) < kMaxStepNumber))
        return ~std::uint64_t{0};
    const auto lastStep = static_cast<std::int64_t>(grid) + kLookAheadSteps;
    const std::int64_t lengthBefore = std::clamp<std::int64_t>(before.length, 1, kPatternStepCapacity);
    std::uint64_t lost = 0;
    for (std::int64_t n = lastStep - kLookAheadSteps - kLookBackSteps; n <= lastStep; ++n)
    {
        const std::size_t index = stepIndexOf(n, lengthBefore);
        const PatternStep& step = pattern.steps[index];
        if (step.active != 1 || stepChanceDraw(n, seed) > step.chance)
            continue;
        const bool sameStep = stepIndexOf(n, lengthOf(pattern)) == index;
        for (int c = 0; c < repeatsOf(step); ++c)
        {
            const NoteTimes was = noteTimes(step, n, c, duration, before.swing);
            if (!(was.on < now + margin && was.on + was.gate > now - margin))
                continue;
            const NoteTimes is =
                noteTimes(step, n, c, stepDurationInQuarters(pattern.rateIndex), pattern.swing);
            if (!sameStep || !(is.on < now - margin && is.on + is.gate > now + margin))
                lost |= std::uint64_t{1} << index;
        }
    }
    return lost;
}

} // namespace

float stepChanceDraw(std::int64_t step, std::uint64_t seed) noexcept
{
    std::uint64_t z = (static_cast<std::uint64_t>(step) + 0x9E3779B97F4A7C15ull) ^ seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    const auto upper = static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    // Single precision on purpose: the largest values round up to exactly 1.
    return static_cast<float>(upper) * 0x1p-32f;
}

void Sequencer::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate >= 1.0 ? newSampleRate : 1.0;
    pause();
}

void Sequencer::reset(std::uint64_t newSeed) noexcept
{
    seed = newSeed != 0 ? newSeed : kFallbackSeed;
}

namespace
{

// Where this block's window starts, in samples after the look-ahead: 0 when it continues where
// the previous block's window ended, -lookAhead (everything the look-ahead passes plays at once)
// when the transport starts or jumps further than the look-ahead, and in between for a small
// jump or a change of tempo, so that no time is played twice or left out.
struct WindowStart
{
    double frame = 0.0;
    bool jumped = false; // the pattern played up to the previous block, somewhere else
};

WindowStart windowStartFrame(bool following, double playedUntil, double position, double beatsPerSample,
                             double lookAhead, const ActiveLoop& loop) noexcept
{
    if (!following)
        return {-lookAhead, false};
    const double limit = lookAhead + 0.5;
    const auto framesAhead = [&](double until) { return (until - position) / beatsPerSample - lookAhead; };
    double ahead = framesAhead(playedUntil);
    // The previous window may have wrapped past the loop's end while the transport has not yet.
    if (!(std::abs(ahead) <= limit) && loop.active)
        ahead = framesAhead(playedUntil + (loop.end - loop.start));
    if (!(std::abs(ahead) <= limit))
        return {-lookAhead, true};
    return {std::round(ahead), false};
}

} // namespace

int patternStepAt(const PatternState& pattern, double position) noexcept
{
    const double stepDuration = stepDurationInQuarters(pattern.rateIndex);
    const double grid = std::floor(position / stepDuration);
    if (!(std::abs(grid) < kMaxStepNumber))
        return -1;
    auto stepNumber = static_cast<std::int64_t>(grid);
    // An odd step starts `swing` late: until then the step before it still sounds.
    if ((stepNumber & 1) != 0 && position < stepStart(stepNumber, stepDuration, pattern.swing, 0.0f))
        --stepNumber;
    return static_cast<int>(stepIndexOf(stepNumber, lengthOf(pattern)));
}

double Sequencer::steadyPosition(const TransportSnapshot& transport, double beatsPerSample,
                                 std::uint32_t frames) noexcept
{
    // Half the coarsest rounding a host is known to apply, with room for the last bits.
    constexpr double kRounding = 0.55 / 1920.0;
    const double reported = transport.ppqPosition;
    const double elapsed = samplesSinceAnchor * beatsPerSample;
    if (anchored && transport.bpm == anchorBpm)
    {
        const double low = std::max(anchorLow, reported - kRounding - elapsed);
        const double high = std::min(anchorHigh, reported + kRounding - elapsed);
        if (low <= high)
        {
            anchorLow = low;
            anchorHigh = high;
            samplesSinceAnchor += frames;
            return 0.5 * (low + high) + elapsed;
        }
    }
    anchored = true;
    anchorBpm = transport.bpm;
    samplesSinceAnchor = frames;
    // A tempo that has held since the timeline's start puts the position at its sample time exactly.
    const double fromTime = static_cast<double>(transport.timeInSamples) * beatsPerSample;
    if (transport.timeInSamples != 0 && std::abs(fromTime - reported) <= kRounding)
    {
        anchorLow = anchorHigh = fromTime;
        return fromTime;
    }
    anchorLow = reported - kRounding;
    anchorHigh = reported + kRounding;
    return reported;
}

std::uint32_t Sequencer::collectEvents(const PatternState& pattern, const TransportSnapshot& transport,
                                       std::uint32_t frames,
                                       std::span<Event, kMaxEventsPerBlock> out) noexcept
{
    abandoned = 0;
    const double beatsPerSample = transport.bpm / (sampleRate * 60.0);
    if (!pattern.enabled || frames == 0 || !transport.playing || !(transport.bpm > 0.0) ||
        !std::isfinite(beatsPerSample) || !std::isfinite(transport.ppqPosition))
    {
        pause();
        return 0;
    }

    const double position = steadyPosition(transport, beatsPerSample, frames);
    const auto lookAhead = static_cast<double>(transport.lookAheadSamples);
    const auto blockFrames = static_cast<double>(frames);
    const ActiveLoop loop = activeLoop(transport);
    const WindowStart windowStart =
        windowStartFrame(following, playedUntil, position, beatsPerSample, lookAhead, loop);
    const double firstFrame = std::min(windowStart.frame, blockFrames);
    // Note offs come from the timing played now: notes started with another one may lose theirs.
    const Timing timing{pattern.length, pattern.rateIndex, pattern.swing};
    const Timing before = played;
    const bool retimed = following && timing != before;
    played = timing;

    // The window in spans: a new one starts wherever it crosses the loop's end.
    std::array<WindowSpan, kMaxLoopSpans> spans;
    std::size_t spanCount = 0;
    WindowSpan span{position, -lookAhead, beatsPerSample, firstFrame, blockFrames};
    while (loop.active && spanCount + 1 < spans.size())
    {
        const double loopEndFrame =
            std::floor((loop.end - span.anchorTime) / beatsPerSample + 0.5) + span.anchorFrame;
        if (!(loopEndFrame < blockFrames))
            break;
        span.endFrame = std::max(loopEndFrame, span.firstFrame);
        spans[spanCount++] = span;
        span = {loop.start, loopEndFrame, beatsPerSample, span.endFrame, blockFrames};
    }
    spans[spanCount++] = span;
    if (firstFrame < blockFrames)
        playedUntil = span.timeAt(blockFrames);
    NotesAheadTracker ahead({notesAhead.data(), following ? notesAheadCount : 0u}, lookAhead, blockFrames);
    following = true;

    const double stepDuration = stepDurationInQuarters(pattern.rateIndex);
    const std::int64_t length = lengthOf(pattern);
    EventWriter writer(out);
    for (std::size_t k = 0; k < spanCount; ++k)
    {
        const WindowSpan& window = spans[k];
        // The loop wrapped: the note offs of gates that reach its end never come.
        if (k > 0 && window.firstFrame < blockFrames && writer.hasRoomFor(1))
        {
            const auto wrapFrame = static_cast<std::uint32_t>(std::max(window.firstFrame, 0.0));
            writer.write(makeEvent(EventKind::PatternRelease, wrapFrame, 0, 0, 0.0f, 0.0f));
        }
        if (!(window.firstFrame < window.endFrame))
            continue;
        // Also rejects non-finite positions, whose step numbers do not exist.
        const double firstGridStep = std::floor(window.timeAt(window.firstFrame) / stepDuration);
        const double lastGridStep = std::floor(window.timeAt(window.endFrame) / stepDuration);
        if (!(std::abs(firstGridStep) < kMaxStepNumber && std::abs(lastGridStep) < kMaxStepNumber))
            continue;
        const std::int64_t firstStep = static_cast<std::int64_t>(firstGridStep) - kLookBackSteps;
        const std::int64_t lastStep = static_cast<std::int64_t>(lastGridStep) + kLookAheadSteps;
        if (lastStep - firstStep > kMaxVisitedSteps)
            continue;

        for (std::int64_t stepNumber = firstStep; stepNumber <= lastStep && writer.hasRoomFor(1);
             ++stepNumber)
        {
            const std::size_t index = stepIndexOf(stepNumber, length);
            const PatternStep& step = pattern.steps[index];
            if (step.active != 1)
                continue;
            // One decision for all repeats of the step.
            if (stepChanceDraw(stepNumber, seed) > step.chance)
                continue;
            writeStep(pattern, index, stepNumber, stepDuration, window, writer, ahead);
        }
    }
    if (windowStart.jumped)
        abandoned = ~ahead.stepsSoundingOn();
    else if (retimed)
        abandoned =
            stepsLostByRetiming(pattern, before, seed, spans[0].timeAt(spans[0].firstFrame), beatsPerSample);
    double endTime = position + blockFrames * beatsPerSample;
    if (loop.active && endTime >= loop.end)
        endTime = loop.start + std::fmod(endTime - loop.start, loop.end - loop.start);
    stepAtEnd = patternStepAt(pattern, endTime);

    const auto stillAhead = ahead.stillAhead();
    notesAheadCount = static_cast<std::uint32_t>(stillAhead.size());
    std::copy(stillAhead.begin(), stillAhead.end(), notesAhead.begin());
    return writer.written();
}

} // namespace ostrel
