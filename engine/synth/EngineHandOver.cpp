// A state change while something sounds: the old sound is rendered on for a few milliseconds and
// faded out, then mixed under the new state's first samples as they fade in, so that neither the
// voices nor the pipeline's tail stop in one sample.
#include "synth/Engine.h"

#include <algorithm>

namespace ostrel
{
namespace
{

// Rises from 0 at k = 0 to 1 at k = length, smoothly at both ends.
float fadeIn(std::uint32_t k, std::uint32_t length) noexcept
{
    const float x = static_cast<float>(k) / static_cast<float>(length);
    return x * x * (3.0f - 2.0f * x);
}

void mixInto(float* out, const float* outgoing, std::uint32_t position, std::uint32_t count,
             std::uint32_t length) noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = out[i] * fadeIn(position + i, length) + outgoing[position + i];
}

// Left, and right when it is a channel of its own.
void mixBus(const StereoBus& bus, const float* outgoing, std::uint32_t position, std::uint32_t count,
            std::uint32_t length) noexcept
{
    const std::uint32_t n = std::min(count, bus.frames);
    if (bus.left != nullptr)
        mixInto(bus.left, outgoing, position, n, length);
    if (bus.right != nullptr && bus.right != bus.left)
        mixInto(bus.right, outgoing, position, n, length);
}

} // namespace

bool Engine::handingOver() const noexcept
{
    const HandOver& h = handOvers[mixingHandOver];
    return h.position < h.length;
}

bool Engine::sounding() const noexcept
{
    return (soundSinceReset && silentSamples < kIdleAfterSilentSamples) || handingOver();
}

void Engine::captureOutgoingSound() noexcept
{
    HandOver& next = handOvers[1 - mixingHandOver];
    const std::uint32_t n = handOverSamples;
    OutputBuses buses;
    buses.main = {next.main.data(), next.main.data(), n};
    buses.cleanSub = {next.cleanSub.data(), next.cleanSub.data(), n};
    buses.character = {next.character.data(), next.character.data(), n};
    buses.transient = {next.transient.data(), next.transient.data(), n};
    // No new events and no input: the notes, ramps and tails under way play on, from where the
    // engine's clock stands.
    blockClock = ownClock;
    renderFrames(buses, n, 0, AudioBlock{});
    if (handingOver())
        mixHandOver(buses, n);
    for (std::array<float, kHandOverCapacity>* channel :
         {&next.main, &next.cleanSub, &next.character, &next.transient})
        for (std::uint32_t i = 0; i < n; ++i)
            (*channel)[i] *= 1.0f - fadeIn(i, n);
    next.length = n;
    next.position = 0;
}

void Engine::startHandOver() noexcept
{
    mixingHandOver = 1 - mixingHandOver;
}

void Engine::mixHandOver(const OutputBuses& buses, std::uint32_t frames) noexcept
{
    HandOver& h = handOvers[mixingHandOver];
    const std::uint32_t count = std::min(frames, h.length - h.position);
    mixBus(buses.main, h.main.data(), h.position, count, h.length);
    mixBus(buses.cleanSub, h.cleanSub.data(), h.position, count, h.length);
    mixBus(buses.character, h.character.data(), h.position, count, h.length);
    mixBus(buses.transient, h.transient.data(), h.position, count, h.length);
    h.position += count;
}

} // namespace ostrel
