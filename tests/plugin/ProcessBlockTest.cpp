// The processor's audio block path: preparation and latency, rendering in chunks, MIDI and
// editor notes with their overflow panic, muting, the hand-over of patches and parameters,
// the host and local transports and the meter.
#include "model/ParameterCatalogue.h"
#include "plugin/GravloxProcessor.h"
#include "plugin/HostTransport.h"
#include "plugin/StateParameterNotification.h"
#include "plugin/support/FakePlayHead.h"
#include "plugin/support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace
{

using gravlox::test::FakePlayHead;
using gravlox::test::playingPosition;
using ostrel::ParameterId;

// The sample rate every test uses unless a case gives its own.
constexpr double kRate = 48000.0;
// Buffers are pre-filled with NaN. A sample the processor never writes stays NaN, `peak` then
// returns NaN, and both EXPECT_GT and EXPECT_LT on NaN fail.
constexpr float kUnwritten = std::numeric_limits<float>::quiet_NaN();
// An engine with nothing sounding still leaves a trace of its tape model's state.
constexpr float kSilence = 1.0e-6f;

// Moves a parameter as a host would; choices are given by their index.
void setFromHost(GravloxProcessor& processor, ParameterId id, float denormalised)
{
    auto& p = processor.parameter(id);
    // The host interface takes normalised values, so the plain value (or the choice index) is
    // first mapped into 0..1 by the parameter's own range.
    p.setValueNotifyingHost(p.convertTo0to1(denormalised));
}

// One input bus, the sidechain (disabled by default), and four output buses: a stereo main plus
// three buses in the `stems` layout. With stereo stems that is the eight output channels the tests
// loop over.
void enableOutputs(GravloxProcessor& processor, const juce::AudioChannelSet& stems,
                   const juce::AudioChannelSet& sidechain = juce::AudioChannelSet::disabled())
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(sidechain);
    layout.outputBuses.addArray({juce::AudioChannelSet::stereo(), stems, stems, stems});
    ASSERT_TRUE(processor.setBusesLayout(layout));
}

int channelCount(const GravloxProcessor& processor)
{
    // processBlock gets a single buffer shared by inputs and outputs, so it must hold as many
    // channels as the larger of the two.
    return std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
}

juce::MidiBuffer noteOn(int position, int velocity = 110, int note = 36)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity)), position);
    return midi;
}

// One block, every channel filled with `fill` beforehand so that samples left unwritten show.
juce::AudioBuffer<float> render(GravloxProcessor& processor, int numSamples, juce::MidiBuffer midi = {},
                                float fill = kUnwritten)
{
    // Filling every channel first means that anything the processor leaves alone keeps the fill
    // value. With a non-NaN fill, the fill also serves as the sidechain input.
    juce::AudioBuffer<float> buffer(channelCount(processor), numSamples);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), fill, numSamples);
    processor.processBlock(buffer, midi);
    return buffer;
}

// The largest magnitude over some channels; NaN if any sample is not finite.
float peak(const juce::AudioBuffer<float>& buffer, int firstChannel = 0, int channels = 2)
{
    float result = 0.0f;
    for (int channel = firstChannel; channel < firstChannel + channels; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample(channel, i);
            // A non-finite sample ends the scan at once, so NaN propagates to the caller instead
            // of being lost in std::max.
            if (!std::isfinite(x))
                return kUnwritten;
            result = std::max(result, std::abs(x));
        }
    return result;
}

bool sameSamples(const juce::AudioBuffer<float>& a, int aStart, const juce::AudioBuffer<float>& b, int bStart,
                 int count)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < count; ++i)
        {
            const float x = a.getSample(channel, aStart + i);
            const float y = b.getSample(channel, bStart + i);
            // Samples are compared by their bits, so 0.0 and -0.0 differ and two identical NaNs
            // match. Only the first mismatch is reported, which keeps a failing chunk from
            // flooding the log.
            if (std::memcmp(&x, &y, sizeof x) != 0)
            {
                ADD_FAILURE() << "channel " << channel << " sample " << aStart + i << ": " << x << " vs "
                              << y;
                return false;
            }
        }
    return true;
}

std::unique_ptr<GravloxProcessor> preparedProcessor(int blockSize = 512, double rate = kRate)
{
    auto processor = std::make_unique<GravloxProcessor>();
    processor->prepareToPlay(rate, blockSize);
    return processor;
}

TEST(ProcessBlock, LatencyIsTheLimiterLookaheadPlusTheChainDelay)
{
    struct Case
    {
        double rate;
        int latency;
    };
    // Latency per sample rate, as the processor must report it after prepareToPlay.
    const Case cases[] = {{48000.0, 71}, {44100.0, 67}, {96000.0, 119}, {8000.0, 31}, {768000.0, 406}};
    for (const auto& c : cases)
        EXPECT_EQ(preparedProcessor(512, c.rate)->getLatencySamples(), c.latency) << c.rate;
}

TEST(ProcessBlock, PreparationClampsTheAnnouncedBlockSize)
{
    struct Case
    {
        int announced;
        std::uint32_t prepared;
    };
    // The announced block size is clamped to [1, 4096]: 8192 is prepared as 4096, and zero or a
    // negative size as 1.
    const Case cases[] = {{256, 256}, {4096, 4096}, {8192, 4096}, {0, 1}, {-64, 1}};
    for (const auto& c : cases)
    {
        GravloxProcessor processor;
        processor.prepareToPlay(44100.0, c.announced);
        const auto& engine = GravloxProcessorTestAccess::engine(processor);
        EXPECT_EQ(engine.preparedMaximumBlockSize(), c.prepared) << c.announced;
        EXPECT_EQ(engine.preparedSampleRate(), 44100.0);
        EXPECT_EQ(engine.preparedQuality(), ostrel::Quality::Standard);
    }
}

TEST(ProcessBlock, ReleasingResourcesSilencesWhatSounds)
{
    auto processor = preparedProcessor();
    // A note must be sounding before the release for the silence afterwards to mean anything.
    ASSERT_GT(peak(render(*processor, 512, noteOn(0))), 0.01f);
    processor->releaseResources();
    EXPECT_LT(peak(render(*processor, 512)), kSilence);
}

TEST(ProcessBlock, ANoteSoundsOnEveryEnabledBusAfterTheLatency)
{
    GravloxProcessor processor;
    enableOutputs(processor, juce::AudioChannelSet::stereo());
    processor.prepareToPlay(kRate, 512);

    // With stereo stems the block has eight channels: main 0-1, then the three stem buses.
    const auto block = render(processor, 512, noteOn(0));
    const int latency = processor.getLatencySamples();
    for (int channel = 0; channel < 8; ++channel)
    {
        // before the latency only the oversampling filters' pre-ring, below -40 dB
        for (int i = 0; i < latency; ++i)
            ASSERT_LT(std::abs(block.getSample(channel, i)), 0.01f) << channel << " " << i;
        EXPECT_GT(peak(block, channel, 1), 0.01f) << "channel " << channel;
    }
    // the hit starts at the reported latency
    EXPECT_LT(std::abs(block.getSample(0, latency - 1)), 0.01f);
    // The first sample of the hit is exactly at index `latency`: the sample before is still below
    // 0.01 and this one is above 0.1.
    EXPECT_GT(std::abs(block.getSample(0, latency)), 0.1f);
    // the main output is mono on both channels
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(block.getSample(0, i), block.getSample(1, i));
}

TEST(ProcessBlock, MonoAndDisabledStemsGetTheirShare)
{
    GravloxProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::disabled());
    // The mono stem takes one channel and the disabled stem none, so the stereo stem follows
    // directly at channels 3-4.
    layout.outputBuses.addArray({juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(),
                                 juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo()});
    ASSERT_TRUE(processor.setBusesLayout(layout));
    processor.prepareToPlay(kRate, 512);
    ASSERT_EQ(channelCount(processor), 5); // main 0-1, clean sub 2, transient 3-4

    const auto block = render(processor, 512, noteOn(0));
    for (int channel = 0; channel < 5; ++channel)
        EXPECT_GT(peak(block, channel, 1), 0.01f) << "channel " << channel;
}

// A block with the transport stopped, so that parameter changes made before it have arrived
// when the pattern starts.
void settle(GravloxProcessor& processor, FakePlayHead& playHead)
{
    juce::AudioPlayHead::PositionInfo stopped;
    stopped.setIsPlaying(false);
    playHead.position = stopped;
    // A short block is enough: it only has to pass the queued parameter changes to the engine with
    // nothing playing.
    render(processor, 64);
}

// A host block longer than the prepared block size is rendered in chunks of that size: the
// same as host blocks of the chunk size with the transport advanced and the events moved
// into their chunks. MIDI stamped beyond the block plays at its last sample, stamped
// before it at sample 0.
TEST(ProcessBlock, LongBlocksAreRenderedInChunksOfThePreparedSize)
{
    struct Case
    {
        int preparedBlockSize;
        int hostBlock;
        int chunk;
    };
    // The expected chunk follows the clamp checked above: a prepared size of 8192 renders in
    // chunks of 4096, and 0 in chunks of 1.
    const Case cases[] = {{4096, 10000, 4096}, {256, 2048, 256}, {8192, 10000, 4096}, {0, 150, 1}};
    // At 400 BPM a beat is 60 / 400 s, which is 7200 samples at 48 kHz, so a sixteenth is 1800
    // samples.
    constexpr double kBpm = 400.0; // a 1/16 step every 1800 samples

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "prepared " << c.preparedBlockSize << ", block " << c.hostBlock);
        struct Note
        {
            int stamped;
            int plays;
            int note;
        };
        // Where each note must play. Stamped at -20, a note plays at 0. Stamped at hostBlock +
        // 500, it plays at the last sample. For a 10000-sample block the two middle notes play at
        // 3000 and 7500.
        const std::vector<Note> notes = {{-20, 0, 40},
                                         {c.hostBlock * 3 / 10, c.hostBlock * 3 / 10, 43},
                                         {c.hostBlock * 3 / 4, c.hostBlock * 3 / 4, 31},
                                         {c.hostBlock + 500, c.hostBlock - 1, 48}};

        auto setUp = [&](GravloxProcessor& processor, FakePlayHead& playHead)
        {
            // The same setup for both processors. Settling after prepareToPlay makes the sequencer
            // switch take effect before the transport starts.
            enableOutputs(processor, juce::AudioChannelSet::stereo());
            setFromHost(processor, ParameterId::SequencerEnabled, 1.0f);
            processor.setPlayHead(&playHead);
            processor.prepareToPlay(kRate, c.preparedBlockSize);
            settle(processor, playHead);
        };

        GravloxProcessor whole;
        FakePlayHead wholeHead;
        setUp(whole, wholeHead);
        wholeHead.position = playingPosition(0.0, kBpm, 0);
        juce::MidiBuffer midi;
        for (const auto& n : notes)
            midi.addEvent(juce::MidiMessage::noteOn(1, n.note, static_cast<juce::uint8>(100)), n.stamped);
        const auto block = render(whole, c.hostBlock, midi);
        // A NaN here means some chunk of the long block was never written.
        ASSERT_FALSE(std::isnan(peak(block, 0, 8))) << "a sample was left unwritten";
        EXPECT_GT(peak(block), 0.01f);

        GravloxProcessor chunked;
        FakePlayHead chunkHead;
        setUp(chunked, chunkHead);
        for (int start = 0; start < c.hostBlock; start += c.chunk)
        {
            const int n = std::min(c.chunk, c.hostBlock - start);
            // Each chunk reports the musical position of its own start. For example, start 4096 is
            // 4096 / 48000 * 400 / 60 ≈ 0.569 beats.
            chunkHead.position =
                playingPosition(static_cast<double>(start) / kRate * kBpm / 60.0, kBpm, start);
            juce::MidiBuffer part;
            for (const auto& note : notes)
                if (note.plays >= start && note.plays < start + n)
                    part.addEvent(juce::MidiMessage::noteOn(1, note.note, static_cast<juce::uint8>(100)),
                                  note.plays - start);
            const auto piece = render(chunked, n, part);
            // After one mismatch the chunks that follow would differ too, so the loop stops there.
            if (!sameSamples(block, start, piece, 0, n))
                break;
        }
    }
}

TEST(ProcessBlock, TooManyEventsInABlockArePanic)
{
    struct Case
    {
        const char* what;
        int noteOns;
        int ignoredMessages;
        bool panic;
    };
    // The limits are 512 note-ons, or 4096 messages of any kind, in one block. 1 note-on plus 4095
    // controllers is still fine, and one more message triggers the panic.
    const Case cases[] = {
        {"one note", 1, 0, false},   {"512 notes", 512, 0, false},      {"513 notes", 513, 0, true},
        {"600 notes", 600, 0, true}, {"4096 messages", 1, 4095, false}, {"4097 messages", 1, 4096, true},
    };
    for (const auto& c : cases)
    {
        auto processor = preparedProcessor();
        // a note already sounding before the crowded block
        ASSERT_GT(peak(render(*processor, 512, noteOn(0))), 0.01f) << c.what;

        juce::MidiBuffer crowded;
        for (int i = 0; i < c.ignoredMessages; ++i)
            crowded.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
        for (int i = 0; i < c.noteOns; ++i)
            crowded.addEvent(juce::MidiMessage::noteOn(1, 30 + i % 40, static_cast<juce::uint8>(100)),
                             i % 512);
        const float crowdedPeak = peak(render(*processor, 512, crowded));
        const float afterPeak = peak(render(*processor, 512));
        // A panic silences the crowded block itself and also cuts the note that was sounding
        // before it, so the next block is silent too.
        if (c.panic)
        {
            EXPECT_LT(crowdedPeak, kSilence) << c.what;
            EXPECT_LT(afterPeak, kSilence) << c.what;
        }
        else
        {
            EXPECT_GT(crowdedPeak, 0.01f) << c.what;
        }
    }
}

ostrel::Event auditionNote(std::int16_t note)
{
    ostrel::Event e;
    e.kind = ostrel::EventKind::NoteOn;
    e.note = note;
    // The audition velocity. The sample offset is left at the event's default.
    e.value = 0.9f;
    return e;
}

TEST(ProcessBlock, AuditionNotesPlayAndAFullQueueIsPanic)
{
    auto processor = preparedProcessor();
    ASSERT_LT(peak(render(*processor, 512)), kSilence);

    for (std::int16_t i = 0; i < 64; ++i)
        ASSERT_TRUE(processor->audition(auditionNote(static_cast<std::int16_t>(30 + i % 12))));
    EXPECT_GT(peak(render(*processor, 512)), 0.01f);

    auto crowded = preparedProcessor();
    for (std::int16_t i = 0; i < 64; ++i)
        ASSERT_TRUE(crowded->audition(auditionNote(36)));
    // The 65th note is refused. Refusing it triggers a panic that empties the queue, so none of
    // the 64 waiting notes ever plays.
    EXPECT_FALSE(crowded->audition(auditionNote(36)));
    EXPECT_LT(peak(render(*crowded, 512)), kSilence);
    // the queue was drained by the panic: nothing waits for the next block
    EXPECT_LT(peak(render(*crowded, 512)), kSilence);
    ASSERT_TRUE(crowded->audition(auditionNote(36)));
    EXPECT_GT(peak(render(*crowded, 512)), 0.01f);
}

TEST(ProcessBlock, AuditionNotesStampedBeyondTheBlockStillPlay)
{
    auto processor = preparedProcessor();
    auto note = auditionNote(36);
    // Far beyond the 512-sample block. The first block's output is not checked; the note must be
    // sounding by the block after it.
    note.sampleOffset = 100000;
    ASSERT_TRUE(processor->audition(note));
    render(*processor, 512);
    EXPECT_GT(peak(render(*processor, 512)), 0.01f);
}

TEST(ProcessBlock, MutedOutputIsExactZerosAndForgetsWhatArrived)
{
    GravloxProcessor processor;
    enableOutputs(processor, juce::AudioChannelSet::stereo());
    FakePlayHead playHead;
    playHead.position = playingPosition(0.0, 120.0, 0);
    processor.setPlayHead(&playHead);
    processor.prepareToPlay(kRate, 512);
    ASSERT_GT(peak(render(processor, 512, noteOn(0)), 0, 8), 0.01f);
    EXPECT_GT(processor.playheadPosition(), 0.0);

    GravloxProcessorTestAccess::setOutputMuted(processor, true);
    for (int block = 0; block < 3; ++block)
    {
        ASSERT_TRUE(processor.audition(auditionNote(36)));
        // The fill is 0.5, so a channel the muted path fails to overwrite shows as non-zero
        // instead of the NaN that `peak` would reject.
        const auto muted = render(processor, 512, noteOn(10), 0.5f);
        for (int channel = 0; channel < 8; ++channel)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(muted.getSample(channel, i), 0.0f) << channel << " " << i;
        // While muted, the play head is reported as -1, the same as a stopped transport.
        EXPECT_EQ(processor.playheadPosition(), -1.0);
    }

    // The note from before was cut and nothing that arrived while muted plays later.
    GravloxProcessorTestAccess::setOutputMuted(processor, false);
    // With no musical position and no sample time the host counts as stopped. The pattern
    // therefore stays quiet, and only a note held from before, or one kept from the muted blocks,
    // could make sound here.
    playHead.position = playingPosition(std::nullopt, 120.0, std::nullopt);
    EXPECT_LT(peak(render(processor, 512), 0, 8), kSilence);
    EXPECT_LT(peak(render(processor, 512), 0, 8), kSilence);
    EXPECT_GT(peak(render(processor, 512, noteOn(0)), 0, 8), 0.01f);
}

TEST(ProcessBlock, HostParameterChangesReachTheEngineInTheNextBlock)
{
    auto loud = preparedProcessor();
    auto quiet = preparedProcessor();
    // Set on the quiet processor only; both then render the same 512-sample block so that the
    // change has ramped in before the notes.
    setFromHost(*quiet, ParameterId::OutputLevel, 0.0f);
    // the change ramps in over the block after it
    render(*loud, 512);
    render(*quiet, 512);
    const float loudPeak = peak(render(*loud, 4096, noteOn(0)));
    const float quietPeak = peak(render(*quiet, 4096, noteOn(0)));
    EXPECT_GT(loudPeak, 0.01f);
    EXPECT_LT(quietPeak, loudPeak * 0.5f);
}

TEST(ProcessBlock, ParameterValuesOfAnotherPatchAreNotApplied)
{
    auto reference = preparedProcessor();
    auto tagged = preparedProcessor();
    const auto index = ostrel::parameterIndex(ParameterId::OutputLevel);
    const std::uint32_t current = tagged->currentParameterGeneration();
    // Values are notified under generations that are not the processor's current one.
    for (const std::uint32_t generation : {current + 1, current + 7})
    {
        const gravlox::ScopedStateParameterNotification notification({tagged.get(), index, 0.0f, generation});
        tagged->parameter(ParameterId::OutputLevel).setValueNotifyingHost(0.0f);
        // The value does reach the host parameter's slot with its generation. The engine must
        // still ignore it, so the tagged processor renders the reference's samples bit for bit.
        ASSERT_EQ(tagged->hostParameterValue(ParameterId::OutputLevel).generation, generation);
    }
    const auto expected = render(*reference, 2048, noteOn(0));
    EXPECT_TRUE(sameSamples(expected, 0, render(*tagged, 2048, noteOn(0)), 0, 2048));
}

std::unique_ptr<ostrel::PatchState> patchWithLevel(float level)
{
    auto patch = std::make_unique<ostrel::PatchState>(ostrel::PatchState::makeDefault());
    patch->parameters[ostrel::parameterIndex(ParameterId::OutputLevel)] = level;
    return patch;
}

TEST(ProcessBlock, ASubmittedPatchIsAppliedAtTheNextBlock)
{
    auto loud = preparedProcessor();
    auto quiet = preparedProcessor();
    juce::String error;
    // Default submission options. The patch is taken at the next processBlock.
    ASSERT_TRUE(quiet->enqueuePatchState(*patchWithLevel(0.0f), &error, {})) << error;
    const float loudPeak = peak(render(*loud, 4096, noteOn(0)));
    EXPECT_LT(peak(render(*quiet, 4096, noteOn(0))), loudPeak * 0.5f);

    // Host automation made for the old patch no longer applies; automation after it does.
    const auto index = ostrel::parameterIndex(ParameterId::OutputLevel);
    {
        // Automation tagged with generation 1, which this test expects to be out of date once the
        // patch has been submitted, is not applied.
        const gravlox::ScopedStateParameterNotification old({quiet.get(), index, 1.0f, 1});
        quiet->parameter(ParameterId::OutputLevel).setValueNotifyingHost(1.0f);
    }
    EXPECT_LT(peak(render(*quiet, 4096, noteOn(0))), loudPeak * 0.5f);
    // An untagged host change after the submission is applied again, once a 512-sample block has
    // passed it to the engine.
    setFromHost(*quiet, ParameterId::OutputLevel, 0.72f);
    render(*quiet, 512);
    EXPECT_GT(peak(render(*quiet, 4096, noteOn(0))), loudPeak * 0.8f);
}

TEST(ProcessBlock, OnlyTheNewestOfSeveralSubmissionsIsApplied)
{
    auto several = preparedProcessor();
    auto single = preparedProcessor();
    juce::String error;
    // Two submissions before any block. Only the second reaches the engine, so the output matches
    // one submission of it exactly.
    ASSERT_TRUE(several->enqueuePatchState(*patchWithLevel(0.0f), &error, {}));
    ASSERT_TRUE(several->enqueuePatchState(*patchWithLevel(0.9f), &error, {}));
    ASSERT_TRUE(single->enqueuePatchState(*patchWithLevel(0.9f), &error, {}));
    const auto expected = render(*single, 2048, noteOn(0));
    EXPECT_TRUE(sameSamples(expected, 0, render(*several, 2048, noteOn(0)), 0, 2048));
}

TEST(ProcessBlock, TheMeterKeepsTheLoudestSampleUntilTheEditorTakesIt)
{
    auto processor = preparedProcessor();
    const auto block = render(*processor, 4096, noteOn(0));
    const float blockPeak = peak(block);
    ASSERT_GT(blockPeak, 0.01f);
    // The meter holds the exact loudest main-output sample of the block, not a smoothed level.
    EXPECT_EQ(GravloxProcessorTestAccess::outputPeak(*processor), blockPeak);

    // A quieter block does not lower the held peak.
    render(*processor, 512); // quieter: the peak stays
    EXPECT_EQ(processor->takeOutputPeak(), blockPeak);
    processor->releaseResources();
    render(*processor, 512);
    // After releaseResources and one more block the meter reads near zero.
    EXPECT_LT(GravloxProcessorTestAccess::outputPeak(*processor), kSilence);
}

TEST(ProcessBlock, SidechainAudioTriggersANote)
{
    GravloxProcessor processor;
    enableOutputs(processor, juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo());
    processor.prepareToPlay(kRate, 512);
    // Stems are disabled and the stereo sidechain input lies on the main output's two channels, so
    // the fill value is also what the processor hears as sidechain audio.
    ASSERT_EQ(channelCount(processor), 2); // the sidechain shares the main output's channels

    // Silence on the sidechain (fill 0) triggers nothing; a steady 0.2 on it over 2048 samples
    // does trigger a note.
    EXPECT_LT(peak(render(processor, 512, {}, 0.0f)), kSilence);
    const auto triggered = render(processor, 2048, {}, 0.2f);
    EXPECT_GT(peak(triggered), 0.01f);
}

// -- Transport -------------------------------------------------------------------------------

TEST(HostTransport, PositionsAsTheHostReportsThem)
{
    using Info = juce::AudioPlayHead::PositionInfo;
    struct Case
    {
        const char* what;
        juce::Optional<Info> position;
        bool playing;
        double bpm;
        double ppq;
        std::int64_t time;
    };
    Info looping = playingPosition(8.0, 90.0, 48000);
    looping.setIsLooping(true);
    looping.setLoopPoints(juce::AudioPlayHead::LoopPoints{4.0, 12.0});
    Info stopped = playingPosition(2.0, 100.0);
    stopped.setIsPlaying(false);
    Info noTempo;
    noTempo.setIsPlaying(true);
    noTempo.setPpqPosition(3.0);

    // Each case traced at 48 kHz. No position: stopped at the default 120 BPM. Stopped at beat 2
    // and 100 BPM: 2 × 0.6 s × 48000 = 57600. No tempo at beat 3: 3 × 0.5 s × 48000 = 72000. No
    // musical position, sample time 96000 at 120 BPM: 96000 / 24000 = 4 beats, and -24000 gives
    // -1. NaN position, 48000 at 60 BPM: 1 beat.
    const Case cases[] = {
        {"no position", {}, false, 120.0, 0.0, 0},
        {"playing", playingPosition(2.5, 140.0, 96000), true, 140.0, 2.5, 96000},
        {"looping", looping, true, 90.0, 8.0, 48000},
        {"stopped", stopped, false, 100.0, 2.0, 57600},
        {"no tempo, no sample time: the time from the position", noTempo, true, 120.0, 3.0, 72000},
        {"no musical position: from the sample time", playingPosition(std::nullopt, 120.0, 96000), true,
         120.0, 4.0, 96000},
        {"no musical position, pre-roll", playingPosition(std::nullopt, 120.0, -24000), true, 120.0, -1.0,
         -24000},
        {"neither position nor time: stopped", playingPosition(std::nullopt, 120.0), false, 120.0, 0.0, 0},
        {"NaN position: from the sample time", playingPosition(std::nan(""), 60.0, 48000), true, 60.0, 1.0,
         48000},
    };
    for (const auto& c : cases)
    {
        const auto t = gravlox::transportFromHost(c.position, kRate);
        EXPECT_EQ(t.playing, c.playing) << c.what;
        EXPECT_EQ(t.bpm, c.bpm) << c.what;
        EXPECT_DOUBLE_EQ(t.ppqPosition, c.ppq) << c.what;
        EXPECT_EQ(t.timeInSamples, c.time) << c.what;
    }
    // Looping and the loop points pass through only when the host reports them.
    const auto t = gravlox::transportFromHost(looping, kRate);
    EXPECT_TRUE(t.looping);
    EXPECT_EQ(t.loopStartPpq, 4.0);
    EXPECT_EQ(t.loopEndPpq, 12.0);
}

TEST(ProcessBlock, PlayheadAndTempoFollowTheHost)
{
    auto processor = preparedProcessor();
    FakePlayHead playHead;
    processor->setPlayHead(&playHead);

    playHead.position = playingPosition(4.0, 150.0, 0);
    render(*processor, 480);
    // The reported position is the end of the block. 480 samples are 0.01 s, which at 150 BPM is
    // 0.025 beats past beat 4.
    EXPECT_DOUBLE_EQ(processor->playheadPosition(), 4.0 + 150.0 * 0.01 / 60.0);
    EXPECT_EQ(processor->currentTempo(), 150.0f);

    juce::AudioPlayHead::PositionInfo stopped = playingPosition(4.0, 95.0);
    stopped.setIsPlaying(false);
    playHead.position = stopped;
    render(*processor, 480);
    // Stopped: no play head position, but the host's tempo is still followed.
    EXPECT_EQ(processor->playheadPosition(), -1.0);
    EXPECT_EQ(processor->currentTempo(), 95.0f);

    processor->setPlayHead(nullptr);
    render(*processor, 480);
    EXPECT_EQ(processor->playheadPosition(), -1.0);
    // Without a play head the tempo falls back to 120 BPM.
    EXPECT_EQ(processor->currentTempo(), 120.0f);
}

// Renders 24 blocks of 256 samples with the pattern on, the play head giving what `position`
// returns for each block start.
// The main output of 24 blocks of 256 samples with the pattern on, the play head giving
// what `position` returns for each block start.
template <typename Position> std::vector<float> patternRun(Position position)
{
    GravloxProcessor processor;
    FakePlayHead playHead;
    processor.setPlayHead(&playHead);
    setFromHost(processor, ParameterId::SequencerEnabled, 1.0f);
    // The sequencer switch is set before prepareToPlay, and settling then passes it to the engine
    // ahead of the first playing block.
    processor.prepareToPlay(kRate, 256);
    settle(processor, playHead);
    std::vector<float> out;
    for (int block = 0; block < 24; ++block)
    {
        // Each block asks `position` for the sample at its own start: 0, 256, 512 and so on.
        playHead.position = position(block * 256);
        const auto buffer = render(processor, 256);
        // Only the left main channel is kept; the main output is the same on both channels.
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 256);
    }
    return out;
}

// The peak of a plain sample run, for the pattern renders.
float peak(const std::vector<float>& samples)
{
    float result = 0.0f;
    for (const float x : samples)
        result = std::max(result, std::abs(x));
    return result;
}

// A host that plays but gives no musical position must not restart the pattern every block.
TEST(ProcessBlock, AHostWithoutAMusicalPositionIsPlacedByItsSampleTime)
{
    constexpr double kBpm = 120.0; // the first step's hit only, in these 6144 samples
    const auto withPosition = patternRun(
        [](int start)
        { return playingPosition(static_cast<double>(start) / kRate * kBpm / 60.0, kBpm, start); });
    // Placed by sample time alone, the host must produce the very same samples as one reporting
    // the matching musical position.
    const auto fromTime = patternRun([](int start) { return playingPosition(std::nullopt, kBpm, start); });
    // With neither a position nor a time the host counts as stopped, so the pattern must stay
    // silent.
    const auto neither = patternRun([](int) { return playingPosition(std::nullopt, kBpm); });

    ASSERT_GT(peak(withPosition), 0.01f);
    EXPECT_EQ(fromTime, withPosition);
    EXPECT_LT(peak(neither), kSilence);
}

// -- The standalone application's own clock ---------------------------------------------------

std::unique_ptr<GravloxProcessor> standaloneProcessor()
{
    // Marks the next processor created as the standalone application. The mark is cleared at once
    // so that later processors are plug-ins again.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<GravloxProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    processor->prepareToPlay(kRate, 480);
    return processor;
}

TEST(LocalClock, TempoIsClampedToTheClocksRange)
{
    auto processor = standaloneProcessor();
    struct Case
    {
        float slider;
        float bpm;
    };
    // The local tempo is clamped to [20, 400] BPM. A NaN tempo gives 400.
    const Case cases[] = {
        {500.0f, 400.0f}, {10.0f, 20.0f}, {133.0f, 133.0f}, {400.0f, 400.0f}, {std::nanf(""), 400.0f}};
    for (const auto& c : cases)
    {
        processor->setLocalTransport(true, c.slider);
        render(*processor, 480);
        EXPECT_EQ(processor->currentTempo(), c.bpm) << c.slider;
    }
}

TEST(LocalClock, StartPlaysFromBeatZeroAndStopSilences)
{
    auto processor = standaloneProcessor();
    // This play head reports playing at beat 100; the standalone clock must ignore it.
    FakePlayHead playHead; // ignored by the standalone application
    playHead.position = playingPosition(100.0, 60.0, 0);
    processor->setPlayHead(&playHead);
    setFromHost(*processor, ParameterId::SequencerEnabled, 1.0f);
    processor->setLocalTransport(false, 150.0f);

    render(*processor, 480);
    // With the local transport stopped, neither a position nor a playing step is reported.
    EXPECT_EQ(processor->playheadPosition(), -1.0);
    EXPECT_EQ(processor->playingStep(), -1);

    // One 480-sample block at 48 kHz is 0.01 s, which at 150 BPM is 0.025 beats.
    const double afterOneBlock = 150.0 * 0.01 / 60.0;
    processor->setLocalTransport(true, 150.0f);
    const auto first = render(*processor, 480);
    EXPECT_DOUBLE_EQ(processor->playheadPosition(), afterOneBlock);
    EXPECT_EQ(processor->playingStep(), 0);
    EXPECT_GT(peak(first), 0.01f); // step 1 plays at beat 0
    for (int block = 0; block < 9; ++block)
        render(*processor, 480);
    // Ten blocks in all: 0.25 beats.
    EXPECT_DOUBLE_EQ(processor->playheadPosition(), 10.0 * afterOneBlock);

    processor->setLocalTransport(false, 150.0f);
    EXPECT_LT(peak(render(*processor, 480)), kSilence);
    EXPECT_EQ(processor->playheadPosition(), -1.0);
    EXPECT_EQ(processor->playingStep(), -1);

    processor->setLocalTransport(true, 150.0f);
    const auto restarted = render(*processor, 480);
    EXPECT_DOUBLE_EQ(processor->playheadPosition(), afterOneBlock);
    // A restart begins again at beat 0 with the same sound. Stopping first cleared what was
    // playing, so the restarted block matches the first one bit for bit.
    EXPECT_TRUE(sameSamples(first, 0, restarted, 0, 480));
}

} // namespace
