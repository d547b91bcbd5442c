/*
 * Implements the test harness: small builders that fill an Event for each kind a test sends, a
 * harness that prepares one engine and feeds it through process block by block, and measuring
 * helpers for hashing, pitch and onsets. render is the core. It cuts the requested frames into
 * blocks of the given size and hands each block the events that fall inside it, with
 * block-relative offsets. It points the output buses at slices of one Rendered and derives each
 * block's transport from the sample count.
 */
#include "EngineHarness.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ostrel
{

// Velocity travels in value, and the header defaults the channel to 0.
Event noteOn(std::uint32_t offset, std::int16_t note, float velocity, float accent, std::uint16_t channel)
{
    Event e;
    e.kind = EventKind::NoteOn;
    e.sampleOffset = offset;
    e.note = note;
    e.channel = channel;
    e.value = velocity;
    e.accent = accent;
    return e;
}

Event noteOff(std::uint32_t offset, std::int16_t note, std::uint16_t channel)
{
    Event e;
    e.kind = EventKind::NoteOff;
    e.sampleOffset = offset;
    e.note = note;
    e.channel = channel;
    return e;
}

// The parameter is sent as its catalogue index, and note is zeroed.
Event parameterChange(std::uint32_t offset, ParameterId id, float value)
{
    Event e;
    e.kind = EventKind::Parameter;
    e.sampleOffset = offset;
    e.parameter = static_cast<std::uint32_t>(parameterIndex(id));
    e.note = 0;
    e.value = value;
    return e;
}

Event eventOf(EventKind kind, std::uint32_t offset, float value, std::uint16_t channel)
{
    Event e;
    e.kind = kind;
    e.sampleOffset = offset;
    e.value = value;
    e.channel = channel;
    return e;
}

// render cuts blocks by the block size given here and derives transport positions from this rate.
EngineHarness::EngineHarness(double sampleRate, std::uint32_t blockSize, Quality quality)
    : engineInstance(std::make_unique<Engine>()), block(blockSize), rate(sampleRate)
{
    engineInstance->prepare({sampleRate, blockSize, quality});
}

// A rejected patch aborts the whole test run, so no test goes on with the engine's previous state.
void EngineHarness::setPatch(const PatchState& patch)
{
    std::string error;
    if (!engineInstance->setState(patch, &error))
        std::abort();
}

// This goes through setState with the engine's own patch, so the change lands as a full state:
// there is no ramp, and sounding voices stop, as the state tests check.
void EngineHarness::setParameterNow(ParameterId id, float value)
{
    PatchState patch = engineInstance->patchState();
    patch.parameters[parameterIndex(id)] = value;
    setPatch(patch);
}

Rendered EngineHarness::render(std::uint32_t frames, const std::vector<Event>& events,
                               const std::vector<float>* inputLeft, const std::vector<float>* inputRight,
                               const TransportSnapshot& transport)
{
    Rendered out;
    for (auto* channel : {&out.mainLeft, &out.mainRight, &out.cleanSub, &out.character, &out.transient})
        channel->assign(frames, 0.0f);

    std::vector<Event> blockEvents;
    // For 1000 frames in blocks of 512 this runs twice, with 512 and then 488 frames.
    for (std::uint32_t start = 0; start < frames; start += block)
    {
        const std::uint32_t n = std::min(block, frames - start);
        blockEvents.clear();
        // Every event is checked against every block. An event at 600 lands in the second block at
        // offset 88, and one at or past `frames` is never sent.
        for (const Event& e : events)
        {
            if (e.sampleOffset >= start && e.sampleOffset < start + n)
            {
                Event local = e;
                local.sampleOffset -= start;
                blockEvents.push_back(local);
            }
        }
        OutputBuses buses;
        buses.main = {out.mainLeft.data() + start, out.mainRight.data() + start, n};
        // Both cleanSub pointers name the same vector, character gets only a left pointer and
        // transient only a right one, matching the single vector each has in Rendered.
        buses.cleanSub = {out.cleanSub.data() + start, out.cleanSub.data() + start, n};
        buses.character = {out.character.data() + start, nullptr, n};
        buses.transient = {nullptr, out.transient.data() + start, n};
        AudioBlock input;
        // Without left input the block's input stays default, and right input alone is ignored.
        if (inputLeft != nullptr)
        {
            input.inputLeft = inputLeft->data() + start;
            input.inputRight = inputRight != nullptr ? inputRight->data() + start : nullptr;
            input.frames = n;
        }
        // As hosts do: the position from the sample count, not added up block by block.
        TransportSnapshot blockTransport = transport;
        if (transport.bpm > 0.0)
            blockTransport.ppqPosition += static_cast<double>(start) / rate * transport.bpm / 60.0;
        blockTransport.timeInSamples += start;
        engineInstance->process(buses, blockEvents, blockTransport, input);
    }
    return out;
}

std::uint64_t hashSamples(const std::vector<float>& samples, std::uint64_t seed)
{
    std::uint64_t h = seed;
    // Each sample's four bytes, low byte first, are XORed in and then multiplied by the FNV prime.
    for (const float x : samples)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

double zeroCrossingFrequency(const std::vector<float>& signal, std::size_t begin, std::size_t end,
                             double sampleRate)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    // Needs begin < end <= size. An upward crossing is a negative sample followed by one at or
    // above 0, and its position is interpolated; for example, -0.5 then 0.5 puts it halfway
    // between them.
    for (std::size_t i = begin + 1; i < end; ++i)
    {
        const double a = signal[i - 1];
        const double b = signal[i];
        if (a < 0.0 && b >= 0.0)
        {
            const double position = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0)
                first = position;
            last = position;
            ++crossings;
        }
    }
    // Three crossings spanning 200 samples make two periods, so 2 * 48000 / 200 = 480 Hz. Fewer
    // than two crossings give no period, so the result is 0.
    if (crossings < 2)
        return 0.0;
    return static_cast<double>(crossings - 1) * sampleRate / (last - first);
}

std::size_t firstIndexAbove(const std::vector<float>& signal, float threshold)
{
    for (std::size_t i = 0; i < signal.size(); ++i)
        if (std::fabs(signal[i]) > threshold)
            return i;
    // Returns the size when no sample's magnitude exceeds the threshold.
    return signal.size();
}

} // namespace ostrel
