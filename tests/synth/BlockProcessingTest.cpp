/*
 * Drives Engine::process through EngineHarness and direct calls, and inspects internal state
 * through EngineTestAccess. Buffers fills every output with a sentinel, so a sample left unwritten
 * is detectable after a call. The tests cover degenerate buses, the block-size cap, event order
 * and limits, and parameter ramps. They also cover bends, slide and pressure accents, and stem
 * latency alignment. The remaining tests check NaN handling, idle detection, audio-input
 * triggering and sequencer gating. Many expected numbers come from the default patch, such as
 * OutputLevel 0.72, ToneLow 0.5 and TapeAge 0.12.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ostrel
{
namespace
{

using Access = EngineTestAccess;

// Buffers for one direct process call, pre-filled with a sentinel.
struct Buffers
{
    // A sample still equal to this after process was never written.
    static constexpr float kSentinel = 7.0f;

    explicit Buffers(std::uint32_t frames)
        : left(frames, kSentinel), right(frames, kSentinel), sub(frames, kSentinel),
          character(frames, kSentinel), transient(frames, kSentinel)
    {
    }

    // Mixes channel layouts on purpose: a mono cleanSub (right null), a character bus whose two
    // channels alias one buffer, and a transient bus with only a right channel.
    OutputBuses buses(std::uint32_t frames)
    {
        OutputBuses b;
        b.main = {left.data(), right.data(), frames};
        b.cleanSub = {sub.data(), nullptr, frames};
        b.character = {character.data(), character.data(), frames};
        b.transient = {nullptr, transient.data(), frames};
        return b;
    }

    std::vector<float> left, right, sub, character, transient;
};

bool allEqual(const std::vector<float>& v, float x)
{
    // Compares exactly, and returns true for an empty vector.
    return std::all_of(v.begin(), v.end(), [x](float s) { return s == x; });
}

TEST(BlockProcessing, NothingHappensWithoutFramesOrMainChannels)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    // This change is queued before any of the rejected calls and must survive them.
    engine.setParameter(ParameterId::OutputLevel, 0.1f, 0);
    Buffers buffers(64);
    const Event on = noteOn(0, 36);

    OutputBuses zeroFrames = buffers.buses(0);
    // Zero frames, or a missing main channel, must write nothing, start no voice and consume no
    // queued change.
    engine.process(zeroFrames, {&on, 1}, {}, {});
    OutputBuses noRight = buffers.buses(64);
    noRight.main.right = nullptr;
    engine.process(noRight, {&on, 1}, {}, {});
    OutputBuses noLeft = buffers.buses(64);
    noLeft.main.left = nullptr;
    engine.process(noLeft, {&on, 1}, {}, {});

    for (const auto* channel :
         {&buffers.left, &buffers.right, &buffers.sub, &buffers.character, &buffers.transient})
        EXPECT_TRUE(allEqual(*channel, Buffers::kSentinel));
    EXPECT_FALSE(Access::voice(engine, 0).active);
    EXPECT_EQ(Access::activeSmoothers(engine), 0u);

    // The queued change is still waiting for the next real block.
    OutputBuses good = buffers.buses(64);
    engine.process(good, {}, {}, {});
    // The 96-sample ramp at 48 kHz starts on this first real block, so 64 samples later 32 remain.
    EXPECT_EQ(Access::rampRemaining(engine, ParameterId::OutputLevel), 96u - 64u);
}

TEST(BlockProcessing, RendersAtMostTheMaximumBlockSize)
{
    EngineHarness harness(48000.0, 32);
    Buffers buffers(64);
    OutputBuses buses = buffers.buses(64);
    const Event on = noteOn(0, 36);
    // The maximum block is 32, so a 64-frame request renders only frames 0 to 31 and leaves the
    // rest as sentinels on every bus.
    harness.engine().process(buses, {&on, 1}, {}, {});
    EXPECT_NE(buffers.left[31], Buffers::kSentinel);
    EXPECT_EQ(buffers.left[32], Buffers::kSentinel);
    EXPECT_EQ(buffers.character[32], Buffers::kSentinel);
}

TEST(BlockProcessing, EventsAtOneOffsetKeepTheirOrder)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    // Both events sit at offset 10 and are applied in the given order.
    harness.render(64, {noteOff(10, 36), noteOn(10, 36)});
    EXPECT_TRUE(Access::voice(engine, 0).active) << "off, then on: the note on wins";
    EXPECT_FALSE(Access::voice(engine, 0).released);

    harness.render(64, {noteOn(5, 40), noteOff(5, 40)});
    EXPECT_TRUE(Access::voice(engine, 0).released) << "on, then off";

    // Out-of-order input is sorted by offset.
    harness.render(64, {noteOff(20, 41), noteOn(3, 41)});
    EXPECT_TRUE(Access::voice(engine, 0).released);
}

TEST(BlockProcessing, OffsetsBeyondTheBlockMoveToTheLastFrame)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    Buffers buffers(512);
    OutputBuses buses = buffers.buses(512);
    // The offset is clamped to frame 511, so the voice has run for exactly one sample when the
    // block ends.
    const Event late = noteOn(100000, 36);
    engine.process(buses, {&late, 1}, {}, {});
    EXPECT_TRUE(Access::voice(engine, 0).active);
    EXPECT_EQ(Access::voice(engine, 0).time, 1.0f / 48000.0f) << "rendered for exactly one sample";
}

TEST(BlockProcessing, AtMost512EventsPerBlock)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    // 512 events fill the block's capacity, so the note-on appended after them is discarded.
    std::vector<Event> events(512, eventOf(EventKind::Pressure, 0, 0.5f));
    events.push_back(noteOn(0, 36)); // the 513th is dropped
    Buffers buffers(64);
    OutputBuses buses = buffers.buses(64);
    engine.setParameter(ParameterId::OutputLevel, 0.0f, 0); // does not fit either
    engine.process(buses, events, {}, {});
    EXPECT_FALSE(Access::voice(engine, 0).active);
    // The queued change is not applied, yet the stored patch already holds its target, while the
    // sound stays at the default 0.72.
    EXPECT_EQ(Access::rampRemaining(engine, ParameterId::OutputLevel), 0u);
    EXPECT_EQ(engine.patchState().parameters[parameterIndex(ParameterId::OutputLevel)], 0.0f)
        << "the target is kept";
    EXPECT_EQ(engine.currentParameter(ParameterId::OutputLevel), 0.72f) << "the sound keeps the old value";

    // With one pressure event removed, the note-on becomes the 512th event and fits.
    events.erase(events.begin());
    engine.process(buses, events, {}, {});
    EXPECT_TRUE(Access::voice(engine, 0).active);
}

TEST(BlockProcessing, QueueOverflowAppliesAtOnce)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    // 512 changes fill the queue, and TapeAge stays at its default 0.12 because queued changes
    // wait for a block.
    for (int n = 0; n < 512; ++n)
        engine.setParameter(ParameterId::TapeAge, 0.5f, 0);
    // With the queue full, this change is applied at once without a ramp, so the current value is
    // already 0.1.
    engine.setParameter(ParameterId::ToneLow, 0.1f, 0);
    EXPECT_EQ(engine.currentParameter(ParameterId::ToneLow), 0.1f);
    EXPECT_EQ(engine.currentParameter(ParameterId::TapeAge), 0.12f);
}

TEST(BlockProcessing, ParameterRampLength)
{
    // The lengths match 2 ms rounded down: 0.002 × 48000 = 96, 0.002 × 44100 = 88.2 gives 88, and
    // 0.002 × 8000 = 16.
    for (const auto& [rate, length] :
         {std::pair{48000.0, 96u}, std::pair{44100.0, 88u}, std::pair{8000.0, 16u}})
    {
        EngineHarness harness(rate, 512);
        Engine& engine = harness.engine();
        engine.setParameter(ParameterId::OutputLevel, 0.0f, 10);
        harness.render(11); // the ramp starts on sample 10 of this block
        // Only one ramp sample has run, so the value has moved 1/length of the way from 0.72
        // toward 0.
        EXPECT_EQ(Access::rampRemaining(engine, ParameterId::OutputLevel), length - 1) << rate;
        EXPECT_NEAR(engine.currentParameter(ParameterId::OutputLevel),
                    0.72f - 0.72f / static_cast<float>(length), 1e-6f);
        // After length − 2 more samples, one step is left and the value is still above the target.
        harness.render(length - 2);
        EXPECT_EQ(Access::rampRemaining(engine, ParameterId::OutputLevel), 1u);
        EXPECT_GT(engine.currentParameter(ParameterId::OutputLevel), 0.0f);
        harness.render(1);
        EXPECT_EQ(Access::rampRemaining(engine, ParameterId::OutputLevel), 0u);
        // On the final step the smoother is retired, so none stays active.
        EXPECT_EQ(engine.currentParameter(ParameterId::OutputLevel), 0.0f) << "ends exactly on the target";
        EXPECT_EQ(Access::activeSmoothers(engine), 0u);
    }
}

TEST(BlockProcessing, ALaterChangeRestartsTheRampFromTheCurrentValue)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    // Stops 50 samples into the 96-sample ramp from the default 0.5 toward 1.0.
    harness.render(50, {parameterChange(0, ParameterId::ToneLow, 1.0f)});
    const float midway = engine.currentParameter(ParameterId::ToneLow);
    harness.render(1, {parameterChange(0, ParameterId::ToneLow, 0.0f)});
    // A new change restarts a full 96-sample ramp from the midway value, and one sample has
    // already run.
    EXPECT_EQ(Access::rampRemaining(engine, ParameterId::ToneLow), 95u);
    EXPECT_NEAR(engine.currentParameter(ParameterId::ToneLow), midway - midway / 96.0f, 1e-6f);
    EXPECT_EQ(Access::activeSmoothers(engine), 1u);
    // The stored target is clamped to the parameter's [0, 1] range.
    harness.render(1, {parameterChange(0, ParameterId::ToneLow, 2.0f)}); // clamped
    EXPECT_EQ(engine.patchState().parameters[parameterIndex(ParameterId::ToneLow)], 1.0f);
}

TEST(BlockProcessing, NonFiniteEventValuesAreIgnored)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    const float nan = std::nanf("");
    // NaN from the direct setter, from parameter events and from bend events on the omni and MIDI
    // channels is dropped. Every value keeps its default.
    engine.setParameter(ParameterId::ToneLow, nan, 0);
    harness.render(64, {parameterChange(0, ParameterId::TapeAge, nan),
                        eventOf(EventKind::PitchBend, 0, nan, 0), eventOf(EventKind::PitchBend, 0, nan, 2)});
    EXPECT_EQ(engine.currentParameter(ParameterId::ToneLow), 0.5f);
    EXPECT_EQ(engine.currentParameter(ParameterId::TapeAge), 0.12f);
    EXPECT_EQ(Access::omniBend(engine), 0.0f);
    EXPECT_EQ(Access::channelBend(engine, 2), 0.0f);
}

TEST(BlockProcessing, PitchBendPerChannelAndOmni)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    PatchState patch = PatchState::makeDefault();
    patch.parameters[parameterIndex(ParameterId::SynthVoiceMode)] = 1.0f; // Overlap
    patch.parameters[parameterIndex(ParameterId::SynthGlide)] = 0.0f;
    harness.setPatch(patch);

    // Overlap mode gives each note its own voice. Voice 0 takes the channel-1 note and voice 1 the
    // channel-0 note, and they share one pitch.
    harness.render(24000, {noteOn(0, 36, 1.0f, 0.0f, 1), noteOn(0, 36, 1.0f, 0.0f, 0)});
    const float midiVoice = Access::voice(engine, 0).targetFrequency;
    const float internalVoice = Access::voice(engine, 1).targetFrequency;
    EXPECT_EQ(midiVoice, internalVoice);

    harness.render(8, {eventOf(EventKind::PitchBend, 0, 12.0f, 1)});
    EXPECT_EQ(Access::channelBend(engine, 1), 12.0f);
    EXPECT_EQ(Access::omniBend(engine), 0.0f) << "MIDI bends never change the omni bend";
    // A +12-semitone bend on channel 1 doubles only voice 0's target frequency.
    EXPECT_NEAR(Access::voice(engine, 0).targetFrequency, 2.0f * midiVoice, 0.01f);
    EXPECT_EQ(Access::voice(engine, 1).targetFrequency, internalVoice);

    harness.render(8, {eventOf(EventKind::PitchBend, 0, -100.0f, 0)});
    EXPECT_EQ(Access::omniBend(engine), -48.0f) << "clamped to 48 semitones";
    EXPECT_NEAR(Access::voice(engine, 0).targetFrequency, 2.0f * midiVoice, 0.01f);
    // -100 clamps to -48 semitones, a factor of 2^-4 = 0.0625. It moves the channel-0 voice and
    // leaves the channel-1 voice at its own bend.
    EXPECT_LT(Access::voice(engine, 1).targetFrequency, 0.07f * internalVoice);

    harness.render(8, {eventOf(EventKind::PitchBend, 0, 3.0f, 17)});
    EXPECT_EQ(Access::omniBend(engine), 3.0f) << "channels outside 1..16 bend omni";
}

TEST(BlockProcessing, SlideUnreleasesItsStepsNoteAndPressureSetsTheAccent)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    PatchState patch = PatchState::makeDefault();
    patch.parameters[parameterIndex(ParameterId::SynthVoiceMode)] = 1.0f;
    patch.parameters[parameterIndex(ParameterId::SynthSustain)] = 0.5f;
    harness.setPatch(patch);

    Event stepNote = noteOn(0, 36);
    stepNote.patternStep = 3;
    // The step note takes voice 0 and the other note voice 1. Both are released at offset 100.
    harness.render(512, {stepNote, noteOn(0, 40, 1.0f, 1.0f), noteOff(100, 36), noteOff(100, 40)});
    EXPECT_TRUE(Access::voice(engine, 0).released);
    EXPECT_TRUE(Access::voice(engine, 1).released);
    Event slide = eventOf(EventKind::Slide, 0, 1.0f);
    slide.note = 36;
    slide.patternStep = 3;
    // The slide names the same note and pattern step as voice 0.
    harness.render(64, {slide});
    EXPECT_FALSE(Access::voice(engine, 0).released);
    EXPECT_TRUE(Access::voice(engine, 1).released) << "a note the pattern did not play stays in its release";

    const struct
    {
        float pressure;
        float accent;
    } cases[] = {{0.0f, 1.0f}, {0.5f, 1.25f}, {1.0f, 1.5f}, {4.0f, 1.5f}, {-1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        harness.render(8, {eventOf(EventKind::Pressure, 0, c.pressure)});
        EXPECT_EQ(Access::voice(engine, 0).accentGain, c.accent) << c.pressure;
        EXPECT_EQ(Access::voice(engine, 1).accentGain, c.accent) << c.pressure;
        EXPECT_EQ(Access::voice(engine, 2).accentGain, 1.0f) << "inactive voices are left alone";
    }
}

// Half-rise index of a step: the first sample reaching half of the largest magnitude seen
// up to `windowEnd`.
std::size_t halfRise(const std::vector<float>& signal, std::size_t windowEnd)
{
    // Only [0, windowEnd) sets the peak, so later, louder audio cannot move the threshold.
    // windowEnd must not exceed the signal's size.
    float peak = 0.0f;
    for (std::size_t i = 0; i < windowEnd; ++i)
        peak = std::max(peak, std::fabs(signal[i]));
    // With a zero peak, the first sample already satisfies the test, so index 0 is returned. The
    // signal's size is returned only when it is empty or nothing reaches the threshold.
    for (std::size_t i = 0; i < signal.size(); ++i)
        if (std::fabs(signal[i]) >= 0.5f * peak)
            return i;
    return signal.size();
}

// A note that starts as a step in both the sub and the character sums: full level at once,
// a flat pitch, no transient.
PatchState stepPatch()
{
    PatchState patch = PatchState::makeDefault();
    // Two flat points, a pitch offset of 0 and an amplitude of 1, hold pitch and level constant
    // over the note.
    patch.pitchCurve.count = 2;
    patch.pitchCurve.points[0] = {0.0f, 0.0f, 0.0f, false, false};
    patch.pitchCurve.points[1] = {1.0f, 0.0f, 0.0f, false, false};
    patch.amplitudeCurve.count = 2;
    patch.amplitudeCurve.points[0] = {0.0f, 1.0f, 0.0f, false, false};
    patch.amplitudeCurve.points[1] = {1.0f, 1.0f, 0.0f, false, false};
    auto set = [&patch](ParameterId id, float v) { patch.parameters[parameterIndex(id)] = v; };
    set(ParameterId::SynthPhase, 0.25f); // starts at the sine's peak
    set(ParameterId::SynthGlide, 0.0f);
    set(ParameterId::SynthMode, 1.0f); // Hybrid: the body only
    set(ParameterId::SynthHarmonics, 0.0f);
    set(ParameterId::TransientLevel, 0.0f);
    set(ParameterId::ToneKnock, 0.0f);
    set(ParameterId::OutputLimiter, 0.0f);
    set(ParameterId::ToneDrive, 0.0f); // keep the saturator gentle so the step keeps its shape
    return patch;
}

TEST(BlockOutput, StemsAndMainShareOneLatency)
{
    for (const double rate : {48000.0, 44100.0, 96000.0})
    {
        EngineHarness harness(rate, 512);
        harness.setPatch(stepPatch());
        const std::uint32_t latency = harness.engine().latencySamples();
        // The lookahead is 1 ms clamped to [1, 383] and truncated: 48 at 48 kHz, 44 at 44.1 kHz
        // and 96 at 96 kHz. With 23 added, the latencies are 71, 67 and 119.
        const auto lookahead = static_cast<std::uint32_t>(std::min(std::max(0.001 * rate, 1.0), 383.0));
        EXPECT_EQ(latency, lookahead + 23u);

        const Rendered out = harness.render(2048, {noteOn(0, 36, 0.5f)});
        // Looking only a few samples past the expected onset makes the half-rise measure the
        // step's front edge.
        const std::size_t window = latency + 8;
        const std::size_t sub = halfRise(out.cleanSub, window);
        const std::size_t character = halfRise(out.character, window);
        const std::size_t main = halfRise(out.mainLeft, window);
        // The sub must be silent until exactly the reported latency. The character and main
        // outputs may differ from it by at most one sample.
        EXPECT_EQ(firstIndexAbove(out.cleanSub, 1e-6f), latency) << rate;
        EXPECT_EQ(sub, latency) << rate;
        EXPECT_LE(std::max(sub, character) - std::min(sub, character), 1u) << rate;
        EXPECT_LE(std::max(sub, main) - std::min(sub, main), 1u) << rate;
        EXPECT_EQ(out.mainLeft, out.mainRight);
    }
}

TEST(BlockOutput, TransientStemArrivesWithTheSub)
{
    EngineHarness harness;
    PatchState patch = stepPatch();
    patch.parameters[parameterIndex(ParameterId::TransientLevel)] = 1.0f;
    harness.setPatch(patch);
    const Rendered out = harness.render(1024, {noteOn(0, 36)});
    EXPECT_EQ(firstIndexAbove(out.transient, 1e-6f), harness.engine().latencySamples());
}

TEST(BlockOutput, NaNInsideTheChainGivesSilenceOnMain)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    harness.render(512, {noteOn(0, 36)});
    // Corrupts the state of two stages directly to simulate a fault inside the chain.
    Access::outputDcBlocker(engine).previousOutput = std::nanf("");
    Access::compressor(engine).envelope = std::nanf("");
    const Rendered out = harness.render(2048);
    // The limiter's lookahead still holds samples from before the fault.
    const std::size_t lookahead = engine.latencySamples() - 23;
    for (std::size_t i = 0; i < out.mainLeft.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(out.mainLeft[i])) << i;
        // Only the first lookahead samples may still carry audio from before the fault. Every
        // later main sample must be exactly zero.
        if (i >= lookahead)
        {
            ASSERT_EQ(out.mainLeft[i], 0.0f) << i;
            ASSERT_EQ(out.mainRight[i], 0.0f) << i;
        }
    }
    for (const float x : out.character)
        ASSERT_TRUE(std::isfinite(x)) << "the chain guards its own stages";
}

TEST(BlockOutput, NullStemPointersAreSkipped)
{
    EngineHarness withStems;
    const Rendered reference = withStems.render(1024, {noteOn(0, 36)});

    EngineHarness harness;
    std::vector<float> left(1024), right(1024);
    OutputBuses buses;
    buses.main = {left.data(), right.data(), 1024};
    buses.cleanSub = {nullptr, nullptr, 1024};
    // Null pointers, and a zero frame count, on stems must be skipped without changing what main
    // receives. Main must therefore match a render made with every stem present.
    buses.character = {nullptr, nullptr, 0};
    const Event on = noteOn(0, 36);
    for (std::uint32_t start = 0; start < 1024; start += 512)
    {
        OutputBuses block = buses;
        block.main.left += start;
        block.main.right += start;
        block.main.frames = 512;
        harness.engine().process(
            block, start == 0 ? std::span<const Event>(&on, 1) : std::span<const Event>{}, {}, {});
    }
    EXPECT_EQ(left, reference.mainLeft);
    EXPECT_EQ(right, reference.mainRight);
}

TEST(BlockOutput, ShortStemBusesGetOnlyWhatTheyHold)
{
    EngineHarness harness;
    harness.setPatch(stepPatch());
    Buffers buffers(512);
    // Each bus is written only up to its own frame count: 100 for sub, none for character, 511 for
    // transient, and the full 512 for main.
    OutputBuses buses = buffers.buses(512);
    buses.cleanSub.frames = 100;
    buses.character.frames = 0;
    buses.transient.frames = 511;
    const Event on = noteOn(0, 36);
    harness.engine().process(buses, {&on, 1}, {}, {});
    EXPECT_NE(buffers.sub[99], Buffers::kSentinel);
    EXPECT_TRUE(std::all_of(buffers.sub.begin() + 100, buffers.sub.end(), [](float x) { return x == 7.0f; }));
    EXPECT_TRUE(allEqual(buffers.character, Buffers::kSentinel));
    EXPECT_NE(buffers.transient[510], Buffers::kSentinel);
    EXPECT_EQ(buffers.transient[511], Buffers::kSentinel);
    EXPECT_NE(buffers.left[511], Buffers::kSentinel);
}

TEST(BlockOutput, WriteSilenceZeroesEveryGivenChannel)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    // After the note, three seconds of silence take the engine past its idle threshold.
    harness.render(20000, {noteOn(0, 36)});
    // Drive the engine idle, then check a block whose stem channels alias each other.
    harness.render(48000 * 3);
    ASSERT_GE(Access::silentSamples(engine), kIdleAfterSilentSamples);
    Buffers buffers(256);
    OutputBuses buses = buffers.buses(256);
    // Both sub channels alias one buffer and the bus holds only 128 frames, so zeroing must stop
    // at each bus's own length.
    buses.cleanSub = {buffers.sub.data(), buffers.sub.data(), 128};
    engine.process(buses, {}, {}, {});
    EXPECT_TRUE(allEqual(buffers.left, 0.0f));
    EXPECT_TRUE(allEqual(buffers.right, 0.0f));
    EXPECT_TRUE(
        std::all_of(buffers.sub.begin(), buffers.sub.begin() + 128, [](float x) { return x == 0.0f; }));
    EXPECT_EQ(buffers.sub[128], Buffers::kSentinel);
    EXPECT_TRUE(allEqual(buffers.character, 0.0f));
    EXPECT_TRUE(allEqual(buffers.transient, 0.0f));
}

TEST(BlockIdle, AfterTheNoteDecaysTheEngineGoesQuiet)
{
    EngineHarness harness(48000.0, 256);
    Engine& engine = harness.engine();
    harness.render(256, {noteOn(0, 36)});
    std::size_t rendered = 256;
    // Waits up to four seconds for voice 0 to finish.
    while (Access::voice(engine, 0).active && rendered < 48000 * 4)
    {
        harness.render(256);
        rendered += 256;
    }
    ASSERT_FALSE(Access::voice(engine, 0).active);
    // Blocks keep rendering until 4096 silent samples have been counted.
    std::size_t blocksUntilIdle = 0;
    // The 1000-block cap stops the loop if the counter never reaches the threshold.
    while (Access::silentSamples(engine) < kIdleAfterSilentSamples && blocksUntilIdle < 1000)
    {
        harness.render(256);
        ++blocksUntilIdle;
    }
    ASSERT_GE(Access::silentSamples(engine), kIdleAfterSilentSamples);
    EXPECT_GE(blocksUntilIdle, kIdleAfterSilentSamples / 256);
    const std::uint32_t counted = Access::silentSamples(engine);
    // Kept so the next check can show the idle block left filter state untouched.
    const DcBlocker before = Access::outputDcBlocker(engine);

    const Rendered idle = harness.render(1024);
    for (const auto* channel :
         {&idle.mainLeft, &idle.mainRight, &idle.cleanSub, &idle.character, &idle.transient})
        EXPECT_TRUE(allEqual(*channel, 0.0f));
    // An idle block writes zeros without running the DSP, so neither the counter nor the DC
    // blocker changes.
    EXPECT_EQ(Access::silentSamples(engine), counted) << "no DSP ran";
    EXPECT_EQ(Access::outputDcBlocker(engine).previousOutput, before.previousOutput);

    harness.render(256, {noteOn(0, 36)});
    EXPECT_TRUE(Access::voice(engine, 0).active) << "an event wakes it";
    // Waking resets the silent-sample count to zero.
    EXPECT_EQ(Access::silentSamples(engine), 0u);
}

TEST(BlockIdle, TapeHissKeepsItRunning)
{
    EngineHarness harness;
    PatchState patch = PatchState::makeDefault();
    patch.parameters[parameterIndex(ParameterId::TapeHiss)] = 1.0f;
    harness.setPatch(patch);
    const Rendered out = harness.render(48000);
    // Hiss keeps the output non-silent, so the counter never reaches the idle threshold.
    EXPECT_LT(Access::silentSamples(harness.engine()), kIdleAfterSilentSamples);
    const std::size_t nonZero = static_cast<std::size_t>(
        std::count_if(out.mainLeft.end() - 4096, out.mainLeft.end(), [](float x) { return x != 0.0f; }));
    // Nearly all of the last 4096 samples must be non-zero, not just occasional ones.
    EXPECT_GT(nonZero, 4000u);

    // With TapeAmount at zero, the hiss must give exact zeros rather than a small signal.
    patch.parameters[parameterIndex(ParameterId::TapeAmount)] = 0.0f;
    harness.setPatch(patch);
    const Rendered quiet = harness.render(48000);
    EXPECT_TRUE(
        std::all_of(quiet.mainLeft.end() - 4096, quiet.mainLeft.end(), [](float x) { return x == 0.0f; }))
        << "hiss without tape is inaudible";
}

TEST(BlockIdle, InputAudioKeepsItRunning)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    harness.render(8192);
    // 8192 silent samples exceed the idle threshold, so the engine is idle before the input
    // arrives.
    ASSERT_GE(Access::silentSamples(engine), kIdleAfterSilentSamples);
    std::vector<float> input(512, 0.0f);
    input[300] = std::nanf("");
    harness.render(512, {}, &input);
    EXPECT_GT(Access::silentSamples(engine), kIdleAfterSilentSamples)
        << "a NaN counts as input and ran the DSP";
    // Only the samples that carry input run: idle is decided sample by sample.
    std::vector<float> right(512, 0.0f);
    right[200] = 0.01f;
    right[511] = 0.01f;
    std::vector<float> left(512, 0.0f);
    const std::uint32_t before = Access::silentSamples(engine);
    harness.render(512, {}, &left, &right);
    // Only the two samples carrying input run the DSP, each adding one silent output sample, so
    // the counter grows by exactly 2.
    EXPECT_EQ(Access::silentSamples(engine), before + 2);
}

TEST(InputTrigger, ConstantInputTriggersOneNote)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    PatchState patch = PatchState::makeDefault();
    patch.parameters[parameterIndex(ParameterId::SynthVoiceMode)] =
        1.0f; // Overlap: every trigger takes a voice
    patch.parameters[parameterIndex(ParameterId::SynthSustain)] = 0.5f;
    harness.setPatch(patch);
    const auto active = [&engine]
    {
        int count = 0;
        for (std::size_t i = 0; i < kVoiceCount; ++i)
            count += Access::voice(engine, i).active ? 1 : 0;
        return count;
    };

    std::vector<float> input(4800, 0.2f);
    harness.render(4800, {}, &input);
    // A steady input of 0.2 triggers one voice, with its level as the velocity, on note 36 and
    // channel 0.
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(Access::voice(engine, 0).velocityGain, 0.2f);
    EXPECT_EQ(Access::voice(engine, 0).note, 36);
    EXPECT_EQ(Access::voice(engine, 0).channel, 0);

    // A short gap does not let the envelope fall to 0.16.
    std::vector<float> gap(20, 0.0f);
    // 0.2 × 0.995^20 ≈ 0.181 stays above 0.16, so the resumed input is not a new onset.
    harness.render(20, {}, &gap);
    harness.render(4800, {}, &input);
    EXPECT_EQ(active(), 1);

    // 0.2 * 0.995^45 < 0.16: the next onset triggers again.
    std::vector<float> longGap(45, 0.0f);
    // 0.2 × 0.995^45 ≈ 0.1596 falls below 0.16, so the resumed input starts a second voice.
    harness.render(45, {}, &longGap);
    harness.render(4800, {}, &input);
    EXPECT_EQ(active(), 2);
}

TEST(InputTrigger, StereoInputUsesTheMean)
{
    EngineHarness harness;
    std::vector<float> left(512, 0.5f);
    std::vector<float> right(512, -0.1f);
    // The velocity is the mean of the channels: (0.5 + (−0.1)) / 2 = 0.2.
    harness.render(512, {}, &left, &right);
    EXPECT_TRUE(Access::voice(harness.engine(), 0).active);
    EXPECT_EQ(Access::voice(harness.engine(), 0).velocityGain, 0.2f);
}

TEST(InputTrigger, NonFiniteInputDoesNotPoisonTheKey)
{
    EngineHarness harness;
    std::vector<float> input(4800, 0.0f);
    input[10] = std::numeric_limits<float>::infinity();
    input[11] = std::nanf("");
    harness.render(4800, {noteOn(0, 36)}, &input);
    // Infinity and NaN must not reach the compressor's envelope, which feeds the key.
    EXPECT_TRUE(std::isfinite(Access::compressor(harness.engine()).envelope));
    // Voice 0 was never restarted, so its time covers almost the whole 4800-sample block.
    EXPECT_GT(Access::voice(harness.engine(), 0).time, 4700.0f / 48000.0f)
        << "no trigger from the bad samples";
    const Rendered out = harness.render(512, {}, &input);
    // A later block still produces sound on the character stem, so the bad samples left no lasting
    // damage.
    EXPECT_TRUE(std::any_of(out.character.begin(), out.character.end(), [](float x) { return x != 0.0f; }));
}

TEST(BlockSequencer, PatternEventsOnlyWhenTheSequencerIsOn)
{
    TransportSnapshot playing;
    playing.playing = true;
    playing.bpm = 120.0;

    EngineHarness off;
    off.render(4800, {}, nullptr, nullptr, playing);
    // The transport is playing, but with the sequencer parameter off no pattern note plays.
    EXPECT_FALSE(Access::voice(off.engine(), 0).active);

    EngineHarness on;
    PatchState patch = PatchState::makeDefault();
    patch.parameters[parameterIndex(ParameterId::SequencerEnabled)] = 1.0f;
    on.setPatch(patch);
    on.render(4800, {}, nullptr, nullptr, playing);
    EXPECT_TRUE(Access::voice(on.engine(), 0).active);
    EXPECT_EQ(Access::voice(on.engine(), 0).note, 36);

    EngineHarness stopped;
    stopped.setPatch(patch);
    // A default transport snapshot is not playing, so the enabled sequencer stays silent.
    stopped.render(4800);
    EXPECT_FALSE(Access::voice(stopped.engine(), 0).active);
}

TEST(BlockSequencer, PatternFollowsTheSequencerParameters)
{
    // The rate comes from the parameter (1/4), not from the pattern (1/16): step 1 plays
    // at beat 1, not after a sixteenth.
    PatchState patch = PatchState::makeDefault();
    for (auto& step : patch.pattern.steps)
        step.active = 0;
    patch.pattern.steps[1].active = 1;
    patch.parameters[parameterIndex(ParameterId::SequencerEnabled)] = 1.0f;
    patch.parameters[parameterIndex(ParameterId::SequencerRate)] = 0.0f; // 1/4
    patch.parameters[parameterIndex(ParameterId::SequencerLength)] = 1.0f / 63.0f;
    TransportSnapshot playing;
    playing.playing = true;
    playing.bpm = 120.0;

    EngineHarness harness;
    harness.setPatch(patch);
    // At 120 bpm and 48 kHz one beat is 24000 samples, so 23000 samples stay inside beat 0, where
    // step 0 is inactive.
    harness.render(23000, {}, nullptr, nullptr, playing);
    EXPECT_FALSE(Access::voice(harness.engine(), 0).active) << "beat 0 plays step 0";
    harness.render(2000, {}, nullptr, nullptr,
                   []
                   {
                       TransportSnapshot t;
                       t.playing = true;
                       t.bpm = 120.0;
                       // Resumes at the position where the previous block ended, so the next 2000
                       // samples cross beat 1 at sample 24000.
                       t.ppqPosition = 23000.0 / 24000.0;
                       return t;
                   }());
    EXPECT_TRUE(Access::voice(harness.engine(), 0).active) << "beat 1 plays step 1";
}

} // namespace
} // namespace ostrel
