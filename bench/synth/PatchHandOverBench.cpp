// What the audio thread pays to take over a change of the pattern or a curve: an edit
// (Engine::applyEdit, as the processor applies one it finds waiting) against a whole patch
// (Engine::setRealtimeState: validation, the copy with its residual, and the reset it makes).
// Each iteration hands over one change; two alternate so every hand-over really changes
// something. A third pair measures the part of an edit that waits for the next note: a block
// that starts a note right after an edit of the curves, against the same block without it.
#include "synth/Engine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace ostrel
{
namespace
{

constexpr double kSampleRate = 48000.0;
constexpr std::uint32_t kBlock = 64;

std::unique_ptr<Engine> preparedEngine()
{
    auto engine = std::make_unique<Engine>();
    engine->prepare({kSampleRate, kBlock, Quality::Standard});
    return engine;
}

// Two edits of the default patch, as the editor makes them: a step toggled and a curve node
// moved.
std::array<PatchEdit, 2> alternatingEdits()
{
    const auto patch = std::make_unique<PatchState>(PatchState::makeDefault());
    std::array<PatchEdit, 2> edits;
    for (std::size_t i = 0; i < edits.size(); ++i)
    {
        edits[i] = {patch->pitchCurve, patch->amplitudeCurve, patch->pattern};
        edits[i].pattern.steps[2].active = static_cast<std::uint8_t>(i);
        edits[i].amplitudeCurve.points[1].value = i == 0 ? 0.6f : 0.4f;
    }
    return edits;
}

void applyOneEdit(benchmark::State& state)
{
    auto engine = preparedEngine();
    const auto edits = alternatingEdits();
    std::size_t n = 0;
    for (auto _ : state)
    {
        engine->applyEdit(edits[n++ & 1u]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(applyOneEdit);

// `residualSamples`: 0 for a patch without a recording, 65536 for a full one.
void setWholePatch(benchmark::State& state)
{
    auto engine = preparedEngine();
    const auto edits = alternatingEdits();
    std::vector<RealtimePatchState> patches(2);
    const auto defaults = std::make_unique<PatchState>(PatchState::makeDefault());
    for (std::size_t i = 0; i < patches.size(); ++i)
    {
        copyRealtimePatchState(*defaults, patches[i]);
        patches[i].pattern = edits[i].pattern;
        patches[i].amplitudeCurve = edits[i].amplitudeCurve;
        auto& residual = patches[i].residual;
        residual.sampleCount = static_cast<std::uint32_t>(state.range(0));
        residual.sampleRate = 48000;
        for (std::uint32_t s = 0; s < residual.sampleCount; ++s)
            residual.samples[s] = 0.5f * static_cast<float>((s * 37u) % 200u) / 200.0f;
    }
    std::size_t n = 0;
    for (auto _ : state)
    {
        const bool taken = engine->setRealtimeState(patches[n++ & 1u]);
        benchmark::DoNotOptimize(taken);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(setWholePatch)->Arg(0)->Arg(65536)->ArgName("residualSamples");

// A 64-sample block that starts a note, after a curve edit when `edited`.
void noteOnBlock(benchmark::State& state)
{
    const bool edited = state.range(0) != 0;
    auto engine = preparedEngine();
    const auto edits = alternatingEdits();
    std::vector<float> left(kBlock), right(kBlock);
    OutputBuses buses;
    buses.main = {left.data(), right.data(), kBlock};
    Event note;
    note.kind = EventKind::NoteOn;
    note.note = 36;
    note.value = 1.0f;
    const TransportSnapshot transport;
    std::size_t n = 0;
    for (auto _ : state)
    {
        if (edited)
            engine->applyEdit(edits[n++ & 1u]);
        engine->process(buses, std::span<const Event>(&note, 1), transport, {});
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(noteOnBlock)->Arg(0)->Arg(1)->ArgName("afterCurveEdit");

} // namespace
} // namespace ostrel
