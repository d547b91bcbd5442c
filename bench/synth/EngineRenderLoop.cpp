// Renders a fixed amount of audio through Engine::process and exits: a deterministic workload for
// instruction counts of the whole program (setup is negligible), e.g.
//   valgrind --tool=callgrind engine_render_loop 1 1 10
// A --toggle-collect pattern such as 'ostrel::Engine::process*' also matches the inner
// process* functions, which then toggle collection off again, and counts only part of the work.
// Arguments: quality (0 Preview, 1 Standard, 2 Ultra), voices (1..8), seconds at 48 kHz, block size
// (1..4096, default 512), an automated parameter (its key, e.g. output.level; default none) and
// a tape amount (0..1; default the patch's). The automated parameter sweeps from 0 to 1 over the
// render with one value per block, as a host sends it (ramped over the block).
// A kick starts every half second on each voice, as in the processBlocks benchmark.
#include "model/ParameterCatalogue.h"
#include "synth/Engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace
{

std::optional<ostrel::ParameterId> parameterWithKey(const char* key)
{
    for (const auto& row : ostrel::kDescriptors)
        if (row.key == std::string_view(key))
            return row.id;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace ostrel;
    constexpr double kSampleRate = 48000.0;
    const int quality = argc > 1 ? std::atoi(argv[1]) : 1;
    const int voices = argc > 2 ? std::atoi(argv[2]) : 1;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    const int blockArgument = argc > 4 ? std::atoi(argv[4]) : 512;
    const char* automatedKey = argc > 5 ? argv[5] : "none";
    const double tapeAmount = argc > 6 ? std::atof(argv[6]) : -1.0;
    const auto automated = parameterWithKey(automatedKey);
    if (quality < 0 || quality > 2 || voices < 1 || voices > 8 || !(seconds > 0.0 && seconds <= 600.0) ||
        blockArgument < 1 || blockArgument > 4096 || (!automated && std::strcmp(automatedKey, "none") != 0) ||
        tapeAmount > 1.0)
    {
        std::fprintf(stderr, "usage: engine_render_loop [quality 0..2] [voices 1..8] [seconds] [block 1..4096] "
                             "[automated parameter key | none] [tape amount 0..1]\n");
        return 2;
    }
    const auto block = static_cast<std::uint32_t>(blockArgument);

    auto engine = std::make_unique<Engine>();
    engine->prepare({kSampleRate, block, static_cast<Quality>(quality)});
    auto patch = std::make_unique<PatchState>(PatchState::makeDefault());
    patch->parameters[parameterIndex(ParameterId::SynthVoiceMode)] = voices > 1 ? 1.0f : 0.0f;
    if (tapeAmount >= 0.0)
        patch->parameters[parameterIndex(ParameterId::TapeAmount)] = static_cast<float>(tapeAmount);
    engine->setState(*patch, nullptr);

    std::vector<float> left(block), right(block), sub(block), character(block), transient(block);
    OutputBuses buses;
    buses.main = {left.data(), right.data(), block};
    buses.cleanSub = {sub.data(), sub.data(), block};
    buses.character = {character.data(), character.data(), block};
    buses.transient = {transient.data(), transient.data(), block};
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
    const auto blocks = static_cast<std::uint64_t>(seconds * kSampleRate / block);
    constexpr std::uint64_t kSamplesPerRetrigger = 24000;
    double sum = 0.0;
    std::vector<Event> blockNotes;
    blockNotes.reserve(notes.size());
    for (std::uint64_t b = 0; b < blocks; ++b)
    {
        if (automated)
            engine->setParameter(*automated, static_cast<float>(b) / static_cast<float>(blocks), 0, block);
        // The note ons of the half second that starts inside this block.
        const std::uint64_t start = b * block;
        const std::uint64_t next = (start + kSamplesPerRetrigger - 1) / kSamplesPerRetrigger * kSamplesPerRetrigger;
        blockNotes.clear();
        if (next < start + block)
            for (Event e : notes)
            {
                e.sampleOffset = static_cast<std::uint32_t>(
                    std::min<std::uint64_t>(next - start + e.sampleOffset, block - 1));
                blockNotes.push_back(e);
            }
        engine->process(buses, blockNotes, {}, {});
        sum += left[0];
    }
    std::printf("rendered %.3f s, checksum %.9g\n", static_cast<double>(blocks * block) / kSampleRate, sum);
    return 0;
}
