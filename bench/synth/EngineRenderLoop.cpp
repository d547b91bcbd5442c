// Renders a fixed amount of audio through Engine::process and exits: a deterministic workload for
// instruction counts of the whole program (setup is negligible), e.g.
//   valgrind --tool=callgrind engine_render_loop 1 1 10
// A --toggle-collect pattern such as 'ostrel::Engine::process*' also matches the inner
// process* functions, which then toggle collection off again, and counts only part of the work.
// Arguments: quality (0 Preview, 1 Standard, 2 Ultra), voices (1..8), seconds at 48 kHz.
// A kick starts every half second on each voice, as in the processBlocks benchmark.
#include "synth/Engine.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    using namespace ostrel;
    constexpr double kSampleRate = 48000.0;
    constexpr std::uint32_t kBlock = 512;
    const int quality = argc > 1 ? std::atoi(argv[1]) : 1;
    const int voices = argc > 2 ? std::atoi(argv[2]) : 1;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    if (quality < 0 || quality > 2 || voices < 1 || voices > 8 || !(seconds > 0.0 && seconds <= 600.0))
    {
        std::fprintf(stderr, "usage: engine_render_loop [quality 0..2] [voices 1..8] [seconds]\n");
        return 2;
    }

    auto engine = std::make_unique<Engine>();
    engine->prepare({kSampleRate, kBlock, static_cast<Quality>(quality)});
    auto patch = std::make_unique<PatchState>(PatchState::makeDefault());
    patch->parameters[parameterIndex(ParameterId::SynthVoiceMode)] = voices > 1 ? 1.0f : 0.0f;
    engine->setState(*patch, nullptr);

    std::vector<float> left(kBlock), right(kBlock), sub(kBlock), character(kBlock), transient(kBlock);
    OutputBuses buses;
    buses.main = {left.data(), right.data(), kBlock};
    buses.cleanSub = {sub.data(), sub.data(), kBlock};
    buses.character = {character.data(), character.data(), kBlock};
    buses.transient = {transient.data(), transient.data(), kBlock};
    std::vector<Event> notes;
    for (int v = 0; v < voices; ++v)
    {
        Event e;
        e.kind = EventKind::NoteOn;
        e.sampleOffset = static_cast<std::uint32_t>(v * 7);
        e.note = static_cast<std::int16_t>(36 + 3 * v);
        e.value = 1.0f;
        notes.push_back(e);
    }
    const auto blocks = static_cast<std::uint64_t>(seconds * kSampleRate / kBlock);
    const std::uint64_t blocksPerRetrigger = 24000 / kBlock;
    double sum = 0.0;
    for (std::uint64_t block = 0; block < blocks; ++block)
    {
        const bool retrigger = block % blocksPerRetrigger == 0;
        engine->process(buses, retrigger ? std::span<const Event>(notes) : std::span<const Event>{}, {}, {});
        sum += left[0];
    }
    std::printf("rendered %.3f s, checksum %.9g\n", static_cast<double>(blocks * kBlock) / kSampleRate, sum);
    return 0;
}
