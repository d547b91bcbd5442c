/*
 * Times the patch state paths on a default patch whose residual is filled to capacity with a
 * decaying sine. The paths are: serializing to a document, restoring a document, FLAC encoding and
 * decoding of the residual, and SHA-256 of the encoded stream. Each benchmark builds its input
 * once, outside the timed loop, so only the operation itself is measured. The restore and SHA-256
 * benchmarks also report throughput in bytes of their input.
 */
#include "state/PatchReader.h"
#include "state/PatchWriter.h"
#include "state/ResidualFlac.h"
#include "state/Sha256.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace ostrel;

namespace
{

// The default patch with a full 65536-sample residual.
std::unique_ptr<PatchState> fullResidualPatch()
{
    auto patch = std::make_unique<PatchState>();
    // The residual is set after the reset so that the reset cannot clear it.
    patch->resetToDefault();
    patch->residual.sampleCount = static_cast<std::uint32_t>(kResidualCapacity);
    patch->residual.sampleRate = 48000;
    // This is sin(0.05 i) under an exponential decay. At the last index, 65535, the envelope is
    // exp(-6.55), about 0.0014.
    for (std::size_t i = 0; i < kResidualCapacity; ++i)
        patch->residual.samples[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)) *
                                                        std::exp(-1e-4 * static_cast<double>(i)));
    return patch;
}

void BM_SerializeFullResidual(benchmark::State& state)
{
    const auto patch = fullResidualPatch();
    for (auto _ : state)
    {
        std::string document = serializeState(*patch);
        benchmark::DoNotOptimize(document.data());
    }
}
BENCHMARK(BM_SerializeFullResidual)->Unit(benchmark::kMillisecond);

void BM_RestoreFullResidual(benchmark::State& state)
{
    // The document is serialized once, and every iteration restores the same text.
    const std::string document = serializeState(*fullResidualPatch());
    // One target patch is reused, so each restore overwrites the previous result.
    auto patch = std::make_unique<PatchState>();
    for (auto _ : state)
    {
        const StateRestoreResult result = restoreSavedState(document, *patch);
        // A failed restore stops this benchmark with the restore's own message instead of timing
        // the failure.
        if (result.status != StateRestoreStatus::ok)
            state.SkipWithError(result.message.c_str());
        benchmark::DoNotOptimize(patch->residual.samples.data());
    }
    // Bytes processed are iterations × document length, so the report shows the parse rate in
    // document bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_RestoreFullResidual)->Unit(benchmark::kMillisecond);

void BM_EncodeFlacFullResidual(benchmark::State& state)
{
    const auto patch = fullResidualPatch();
    for (auto _ : state)
    {
        // Only the sample array and the rate 48000 are passed to the encoder; sampleCount is not.
        auto stream = encodeResidualFlac(patch->residual.samples, 48000);
        benchmark::DoNotOptimize(stream.data());
    }
}
BENCHMARK(BM_EncodeFlacFullResidual)->Unit(benchmark::kMillisecond);

void BM_DecodeFlacFullResidual(benchmark::State& state)
{
    // The stream is encoded once; every iteration decodes the same bytes.
    const auto stream = encodeResidualFlac(fullResidualPatch()->residual.samples, 48000);
    // The output vector and rate are reused across iterations, so later decodes write into storage
    // that already exists.
    std::vector<float> samples;
    std::uint32_t rate = 0;
    for (auto _ : state)
    {
        decodeResidualFlac(stream, samples, rate);
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_DecodeFlacFullResidual)->Unit(benchmark::kMillisecond);

void BM_Sha256FullResidualStream(benchmark::State& state)
{
    const auto stream = encodeResidualFlac(fullResidualPatch()->residual.samples, 48000);
    for (auto _ : state)
        benchmark::DoNotOptimize(sha256(stream));
    // The throughput counts bytes of the encoded stream, not of the raw samples.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_Sha256FullResidualStream)->Unit(benchmark::kMillisecond);

} // namespace
