#include "synth/Sequencer.h"

#include "model/ParameterCatalogue.h"

#include <algorithm>
#include <cmath>

namespace ostrel
{
namespace
{


// Swing and timing move a step by at most this fraction of a step (either way for timing).
constexpr float kMaxStepShift = 0.49f;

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

constexpr auto kLengthLockParameter = static_cast<std::uint32_t>(parameterIndex(ParameterId::SynthLength));
constexpr auto kDriveLockParameter = static_cast<std::uint32_t>(parameterIndex(ParameterId::ToneDrive));

// The block's span of musical time on its sample grid.
struct BlockGrid
{
    double start = 0.0; // quarter notes at the first sample
    double beatsPerSample = 0.0;
    std::uint32_t frames = 0;

    // The frame at which musical time t sounds: the nearest sample, halves rounded up. False when
    // that sample lies in another block. Deciding by the rounded sample, rather than by comparing
    // t with the block's musical end, places every time on one sample whatever the block size,
    // even when the next block's position differs from this block's end in the last bit.
    bool frameOf(double t, std::uint32_t& frame) const noexcept
    {
        const double sample = std::floor((t - start) / beatsPerSample + 0.5);
        if (!(sample >= 0.0 && sample < static_cast<double>(frames)))
            return false;
        frame = static_cast<std::uint32_t>(sample);
        return true;
    }
};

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
void writeNoteOn(const PatternStep& step, std::int16_t note, std::uint32_t frame,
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
    writer.write(makeEvent(EventKind::NoteOn, frame, 0, note, step.velocity, step.accent ? 1.0f : 0.0f));
}

// Every repeat of one step whose note on or note off falls inside the block.
void writeStep(const PatternState& pattern, const PatternStep& step, std::int64_t stepNumber,
               double stepDuration, const BlockGrid& block, EventWriter& writer) noexcept
{
    const double start = stepStart(stepNumber, stepDuration, pattern.swing, step.timing);
    const int repeats = std::clamp(static_cast<int>(step.repeats), 1, kMaxRepeats);
    const double repeatDuration = stepDuration / repeats;
    const std::int16_t note = stepNote(pattern, step);

    for (int c = 0; c < repeats; ++c)
    {
        // A sliding note lasts exactly to the end of its step and is never released.
        const bool slides = step.slide && c == repeats - 1;
        const double on = start + c * repeatDuration;
        const double gate =
            slides ? stepDuration - c * repeatDuration : static_cast<double>(step.length) * repeatDuration;

        std::uint32_t frame = 0;
        if (block.frameOf(on, frame))
            writeNoteOn(step, note, frame, writer);
        if (block.frameOf(on + gate, frame) && writer.hasRoomFor(1))
            writer.write(slides ? makeEvent(EventKind::Slide, frame, 0, note, 1.0f, 0.0f)
                                : makeEvent(EventKind::NoteOff, frame, 0, note, 0.0f, 0.0f));
    }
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
}

void Sequencer::reset(std::uint64_t newSeed) noexcept
{
    seed = newSeed != 0 ? newSeed : kFallbackSeed;
}

std::uint32_t Sequencer::collectEvents(const PatternState& pattern, const TransportSnapshot& transport,
                                       std::uint32_t frames,
                                       std::span<Event, kMaxEventsPerBlock> out) const noexcept
{
    if (!pattern.enabled || frames == 0 || !transport.playing || !(transport.bpm > 0.0))
        return 0;

    const double stepDuration = stepDurationInQuarters(pattern.rateIndex);
    const BlockGrid block{transport.ppqPosition, transport.bpm / (sampleRate * 60.0), frames};
    const double blockEnd = frames * block.beatsPerSample + block.start;

    // Also rejects non-finite tempos and positions, whose step numbers do not exist.
    const double firstGridStep = std::floor(block.start / stepDuration);
    const double lastGridStep = std::floor(blockEnd / stepDuration);
    if (!(std::abs(firstGridStep) < kMaxStepNumber && std::abs(lastGridStep) < kMaxStepNumber))
        return 0;
    const std::int64_t firstStep = static_cast<std::int64_t>(firstGridStep) - kLookBackSteps;
    const std::int64_t lastStep = static_cast<std::int64_t>(lastGridStep) + kLookAheadSteps;
    if (lastStep - firstStep > kMaxVisitedSteps)
        return 0;

    const std::int64_t length = std::clamp<std::int64_t>(pattern.length, 1, kPatternStepCapacity);
    EventWriter writer(out);
    for (std::int64_t stepNumber = firstStep; stepNumber <= lastStep && writer.hasRoomFor(1); ++stepNumber)
    {
        // Non-negative remainder, so pre-roll step -1 plays the pattern's last step.
        const auto index = static_cast<std::size_t>(((stepNumber % length) + length) % length);
        const PatternStep& step = pattern.steps[index];
        if (step.active != 1)
            continue;
        // One decision for all repeats of the step.
        if (stepChanceDraw(stepNumber, seed) > step.chance)
            continue;
        writeStep(pattern, step, stepNumber, stepDuration, block, writer);
    }
    return writer.written();
}

} // namespace ostrel
