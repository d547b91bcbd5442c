// Offline render of one hit of the default patch, 3 s at 48 kHz, at each oversampling quality:
// the work behind every exported stem set and every file gravlox-render writes.
// "xRealTime" is how many times faster than real time the render runs.
#include "synth/OfflineRender.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace ostrel
{
namespace
{

constexpr double kSeconds = 3.0;

void offlineRender(benchmark::State& state, Quality quality)
{
    auto request = std::make_unique<OfflineRenderRequest>();
    request->sampleRate = 48000.0;
    request->durationSeconds = kSeconds;
    request->quality = quality;
    RenderedStems stems;
    std::string error;
    for (auto _ : state)
    {
        if (!renderOffline(*request, stems, &error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(stems.main.data());
        benchmark::ClobberMemory();
    }
    state.counters["xRealTime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(offlineRender, Preview, Quality::Preview)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(offlineRender, Standard, Quality::Standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(offlineRender, Ultra, Quality::Ultra)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ostrel
