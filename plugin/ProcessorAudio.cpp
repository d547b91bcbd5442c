// The audio thread's side of the processor: preparation, and each host block from the
// hand-over of patches and parameters to the engine's render and the meter. Nothing here
// allocates, locks or waits.
#include "model/PatternFields.h"
#include "plugin/GravloxProcessor.h"
#include "plugin/HostTransport.h"
#include "plugin/MidiConversion.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace
{

constexpr std::uint64_t kMaxMidiMessagesPerBlock = 4096;
constexpr std::uint32_t kAuditionEventsPerBlock = 64;
constexpr int kMainBus = 0;
constexpr int kSidechainBus = 0;

// The first two channels of an output bus from sample `start`; a mono bus gives its one
// channel twice, a disabled or missing bus gives none.
ostrel::StereoBus outputBus(const juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                            int busIndex, int start, std::uint32_t frames) noexcept
{
    const auto* bus = processor.getBus(false, busIndex);
    if (bus == nullptr || !bus->isEnabled() || bus->getNumberOfChannels() < 1)
        return {};
    const int first = processor.getChannelIndexInProcessBlockBuffer(false, busIndex, 0);
    if (first >= buffer.getNumChannels())
        return {};
    float* left = buffer.getWritePointer(first, start);
    const bool stereo = bus->getNumberOfChannels() >= 2 && first + 1 < buffer.getNumChannels();
    return {left, stereo ? buffer.getWritePointer(first + 1, start) : left, frames};
}

// The sidechain input from sample `start`. It shares channel memory with the main output.
ostrel::AudioBlock sidechainInput(const juce::AudioProcessor& processor,
                                  const juce::AudioBuffer<float>& buffer, int start,
                                  std::uint32_t frames) noexcept
{
    const auto* bus = processor.getBus(true, kSidechainBus);
    if (bus == nullptr || !bus->isEnabled() || bus->getNumberOfChannels() < 1)
        return {};
    const int first = processor.getChannelIndexInProcessBlockBuffer(true, kSidechainBus, 0);
    if (first >= buffer.getNumChannels())
        return {};
    const bool stereo = bus->getNumberOfChannels() >= 2 && first + 1 < buffer.getNumChannels();
    return {buffer.getReadPointer(first, start), stereo ? buffer.getReadPointer(first + 1, start) : nullptr,
            frames};
}

ostrel::OutputBuses engineOutputs(const juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                  int start, std::uint32_t frames) noexcept
{
    return {outputBus(processor, buffer, 0, start, frames), outputBus(processor, buffer, 1, start, frames),
            outputBus(processor, buffer, 2, start, frames), outputBus(processor, buffer, 3, start, frames)};
}

void clearOutputBuses(const juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer) noexcept
{
    for (int busIndex = 0; busIndex < processor.getBusCount(false); ++busIndex)
    {
        const auto* bus = processor.getBus(false, busIndex);
        if (bus == nullptr || !bus->isEnabled())
            continue;
        const int first = processor.getChannelIndexInProcessBlockBuffer(false, busIndex, 0);
        for (int channel = first; channel < first + bus->getNumberOfChannels(); ++channel)
            if (channel < buffer.getNumChannels())
                buffer.clear(channel, 0, buffer.getNumSamples());
    }
}

} // namespace

void GravloxProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    ostrel::PrepareSpec spec;
    spec.sampleRate = sampleRate;
    spec.maximumBlockSize =
        static_cast<std::uint32_t>(std::clamp(samplesPerBlock, 1, static_cast<int>(ostrel::kMaxBlockSize)));
    spec.quality = ostrel::Quality::Standard;
    engine.prepare(spec);
    setLatencySamples(static_cast<int>(engine.latencySamples()));
}

void GravloxProcessor::releaseResources()
{
    engine.reset();
    patternStep.store(-1, std::memory_order_relaxed);
}

void GravloxProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    blocksProcessed.fetch_add(1, std::memory_order_relaxed);
    if (buffer.getNumSamples() <= 0)
        return;
    const auto frames = static_cast<std::uint32_t>(buffer.getNumSamples());

    if (outputMuted.load(std::memory_order_acquire))
    {
        renderMuted(buffer);
        return;
    }
    mutedResetDone = false;

    takeOverPatch();
    takeOverEdit();
    takeOverParameters(frames);
    collectBlockEvents(midi, frames);
    const ostrel::TransportSnapshot transport = blockTransport(frames);
    publishPlayhead(transport, frames);
    renderChunks(buffer, transport, frames);
    patternStep.store(engine.playingPatternStep(), std::memory_order_relaxed);
    meter(buffer);
}

// Where the pattern will be at the end of the block, for the editor; -1 while stopped.
void GravloxProcessor::publishPlayhead(const ostrel::TransportSnapshot& transport,
                                       std::uint32_t frames) noexcept
{
    blockTempo.store(static_cast<float>(transport.bpm), std::memory_order_relaxed);
    const double seconds = static_cast<double>(frames) / engine.preparedSampleRate();
    const bool moving = transport.playing && transport.bpm > 0.0;
    playhead.store(moving ? transport.ppqPosition + transport.bpm * seconds / 60.0 : -1.0,
                   std::memory_order_relaxed);
}

void GravloxProcessor::renderMuted(juce::AudioBuffer<float>& buffer) noexcept
{
    if (!mutedResetDone)
    {
        engine.reset();
        mutedResetDone = true;
    }
    // Editor notes that arrive while muted are dropped, not kept for later.
    blockEvents.blockEventCount = 0;
    auditionQueue.takeOverflow();
    ostrel::Event discarded;
    for (std::uint32_t i = 0; i < kAuditionEventsPerBlock && auditionQueue.pop(discarded); ++i)
    {
    }
    clearOutputBuses(*this, buffer);
    playhead.store(-1.0, std::memory_order_relaxed);
    patternStep.store(-1, std::memory_order_relaxed);
}

void GravloxProcessor::takeOverPatch() noexcept
{
    if (!realtimePatches.take())
        return;
    const RealtimeSlot& slot = realtimePatches.readSlot();
    engine.setRealtimeState(slot.state);
    appliedGeneration = slot.generation;
    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
        appliedParameterValues[i].store({slot.state.parameters[i], slot.generation});
}

// An edit belongs to the patch it was made on. On the patch the engine holds it is applied at
// once, without a reset; one made on a newer patch waits until that patch (always published
// before it) has arrived; one made on a superseded patch is dropped, as the newer patch
// replaced everything it held. Copying it is all the cost: it was validated when submitted.
void GravloxProcessor::takeOverEdit() noexcept
{
    if (realtimeEdits.take())
        editWaiting = true;
    if (!editWaiting)
        return;
    const EditSlot& slot = realtimeEdits.readSlot();
    if (slot.generation == appliedGeneration)
        engine.applyEdit(slot.edit);
    else if (realtimePatches.hasFresh())
        return;
    editWaiting = false;
}

// Only values of the patch the engine holds are applied, and only when they changed: an
// older generation belongs to a superseded patch, a newer one waits for its patch. The next value
// can come with the next block: each one ramps over this block, so automation sounds as a line.
void GravloxProcessor::takeOverParameters(std::uint32_t frames) noexcept
{
    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
    {
        const std::uint64_t word = hostParameterValues[i].loadBits();
        const auto value = gravlox::ParameterValue::fromBits(word);
        if (value.generation != appliedGeneration || word == appliedParameterValues[i].loadBits())
            continue;
        engine.setParameter(static_cast<ostrel::ParameterId>(i), value.value, 0, frames);
        appliedParameterValues[i].store(value);
    }
}

// The block's MIDI and editor notes as engine events. Too many of them turn the block
// into a panic: the engine is reset and the block plays no events.
void GravloxProcessor::collectBlockEvents(const juce::MidiBuffer& midi, std::uint32_t frames) noexcept
{
    BlockEvents& block = blockEvents;
    block.blockEventCount = 0;
    block.midiMessageCount = 0;
    block.blockEventsOverflowed = auditionQueue.takeOverflow();

    if (!block.blockEventsOverflowed)
    {
        for (const auto message : midi)
        {
            if (block.midiMessageCount == kMaxMidiMessagesPerBlock)
            {
                block.blockEventsOverflowed = true;
                break;
            }
            ++block.midiMessageCount;
            const auto event =
                gravlox::eventFromMidi(message.data, message.numBytes, message.samplePosition, frames);
            if (event.has_value() && !appendBlockEvent(*event))
                break;
        }
    }

    // Always drained, so that a panic also empties the queue.
    ostrel::Event event;
    for (std::uint32_t i = 0; i < kAuditionEventsPerBlock && auditionQueue.pop(event); ++i)
    {
        if (block.blockEventsOverflowed)
            continue;
        event.sampleOffset = std::min(event.sampleOffset, frames - 1);
        appendBlockEvent(event);
    }

    if (block.blockEventsOverflowed)
    {
        engine.reset();
        block.blockEventCount = 0;
    }
}

bool GravloxProcessor::appendBlockEvent(const ostrel::Event& event) noexcept
{
    BlockEvents& block = blockEvents;
    if (block.blockEventCount == block.events.size())
    {
        block.blockEventsOverflowed = true;
        return false;
    }
    block.events[block.blockEventCount++] = event;
    return true;
}

ostrel::TransportSnapshot GravloxProcessor::blockTransport(std::uint32_t frames) noexcept
{
    const double sampleRate = engine.preparedSampleRate();
    if (wrapperType == wrapperType_Standalone)
        return localTransport(frames, sampleRate);
    auto* host = getPlayHead();
    auto transport = gravlox::transportFromHost(
        host != nullptr ? host->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>{},
        sampleRate);
    // The host plays our output earlier by the latency we report: the pattern runs that far ahead.
    transport.lookAheadSamples = engine.latencySamples();
    return transport;
}

// The standalone application's own clock: starting plays the pattern from its first beat,
// stopping silences the voices.
ostrel::TransportSnapshot GravloxProcessor::localTransport(std::uint32_t frames, double sampleRate) noexcept
{
    const bool running = localTransportRunning.load(std::memory_order_acquire);
    if (running && !wasLocalTransportRunning)
    {
        localClock.positionBeats = 0.0;
        localClock.positionSamples = 0;
    }
    else if (!running && wasLocalTransportRunning)
    {
        engine.reset();
    }
    wasLocalTransportRunning = running;
    localClock.running = running;
    // A tempo that is not a number keeps the last one, rather than losing the position.
    const double tempo = localTempo.load(std::memory_order_relaxed);
    if (std::isfinite(tempo))
        localClock.bpm = std::clamp(tempo, static_cast<double>(ostrel::kMinimumTempo),
                                    static_cast<double>(ostrel::kMaximumTempo));
    return localClock.snapshot(frames, sampleRate);
}

// The engine renders at most the block size it was prepared for, so the host block is
// rendered in chunks of that size, each with its own events and transport position.
void GravloxProcessor::renderChunks(juce::AudioBuffer<float>& buffer,
                                    const ostrel::TransportSnapshot& transport, std::uint32_t frames) noexcept
{
    if (outputBus(*this, buffer, kMainBus, 0, frames).left == nullptr)
    {
        buffer.clear();
        return;
    }

    // In offset order, each chunk's events are one run of the list.
    const std::span<ostrel::Event> events(blockEvents.events.data(), blockEvents.blockEventCount);
    ostrel::sortEventsByOffset(events);

    const std::uint32_t chunkSize = engine.preparedMaximumBlockSize();
    const double sampleRate = engine.preparedSampleRate();
    std::size_t next = 0;
    for (std::uint32_t start = 0; start < frames; start += chunkSize)
    {
        const std::uint32_t n = std::min(frames - start, chunkSize);
        const std::size_t first = next;
        for (; next < events.size() && events[next].sampleOffset < start + n; ++next)
            events[next].sampleOffset -= start;

        ostrel::TransportSnapshot chunkTransport = transport;
        chunkTransport.ppqPosition += static_cast<double>(start) / sampleRate * transport.bpm / 60.0;
        chunkTransport.timeInSamples += start;

        const int offset = static_cast<int>(start);
        engine.process(engineOutputs(*this, buffer, offset, n), events.subspan(first, next - first),
                       chunkTransport, sidechainInput(*this, buffer, offset, n));
    }
}

// The editor takes the peak by exchanging it with 0; it is only ever raised here.
void GravloxProcessor::meter(const juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.hasBeenCleared())
        return;
    float peak = 0.0f;
    for (int channel = 0; channel < std::min(2, buffer.getNumChannels()); ++channel)
        peak = std::max(peak, buffer.getMagnitude(channel, 0, buffer.getNumSamples()));
    float current = outputPeak.load(std::memory_order_relaxed);
    while (peak > current && !outputPeak.compare_exchange_weak(current, peak, std::memory_order_relaxed))
    {
    }
}
