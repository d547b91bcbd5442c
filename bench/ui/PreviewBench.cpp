// The waveform preview at the MAKE page's full plot size (1000 × 380 pixels):
//  - BM_PreviewPaint: one paint into a software image of a picture already drawn (the kept
//    image), for the shortest (0.35 s) and the
//    longest (3.2 s) render of the default patch at 48 kHz; what it costs depends on the picture
//    (a long render's waveform line zigzags over the whole height);
//  - BM_PreviewDraw: the same paint of a picture not drawn yet, as after a new result: what
//    a knob drag costs the message thread each time a render arrives;
//  - BM_PreviewPaintSamePicture: one paint of the same picture from 0.35 s and from 3.2 s of
//    samples, and BM_EnvelopeColumns, the part of a paint that reads samples: the cost follows
//    the width, not the length;
//  - BM_PreviewJob: the worker's whole job for the default patch (offline render at preview
//    quality plus the pitch trace); BM_PreviewJobLongest: the longest job, 3.2 s at 96 kHz.
#include "ui/controls/WaveformPlot.h"
#include "ui/controls/WaveformPreview.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>

namespace
{

constexpr int kWidth = 1000;
constexpr int kHeight = 380;
constexpr double kSampleRate = 48000.0;

// The default patch made as short (length 0) or as long (length 1) as a preview gets.
std::unique_ptr<ostrel::PatchState> patchOfLength(float length)
{
    auto patch = std::make_unique<ostrel::PatchState>(ostrel::PatchState::makeDefault());
    patch->parameters[ostrel::parameterIndex(ostrel::ParameterId::SynthLength)] = length;
    return patch;
}

// A preview showing what `job` renders, handed over as in use.
std::unique_ptr<gravlox::WaveformPreview>
previewShowing(const ostrel::PatchState& patch,
               gravlox::WaveformPreview::RenderJob job = gravlox::renderPreview)
{
    auto preview = std::make_unique<gravlox::WaveformPreview>(std::move(job));
    preview->setSize(kWidth, kHeight);
    preview->startThread();
    preview->requestRender(patch, kSampleRate);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!preview->hasShownResult())
    {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the preview rendered nothing");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        preview->handleUpdateNowIfNeeded();
    }
    return preview;
}

void BM_PreviewPaint(benchmark::State& state)
{
    const auto patch = patchOfLength(static_cast<float>(state.range(0)));
    auto preview = previewShowing(*patch);
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        preview->paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(500, 190));
    }
    const auto& shown = preview->getShownResult();
    state.counters["seconds"] = shown.durationSeconds;
    state.counters["samples"] = static_cast<double>(shown.samples.size());
}
BENCHMARK(BM_PreviewPaint)->ArgName("length")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PreviewDraw(benchmark::State& state)
{
    const auto patch = patchOfLength(static_cast<float>(state.range(0)));
    auto preview = previewShowing(*patch);
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        preview->resized(); // the kept picture no longer fits
        juce::Graphics g(image);
        preview->paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(500, 190));
    }
}
BENCHMARK(BM_PreviewDraw)->ArgName("length")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same picture from 0.35 s and from 3.2 s of samples: a decaying sine of 60 cycles, its
// decay and frequency scaled to the length. Whatever the time differs by is the cost of the
// samples themselves.
void BM_PreviewPaintSamePicture(benchmark::State& state)
{
    const double seconds = state.range(0) == 0 ? 0.35 : 3.2;
    auto preview = previewShowing(
        ostrel::PatchState::makeDefault(),
        [seconds](const ostrel::PatchState&, double, gravlox::PreviewResult& result)
        {
            result.sampleRate = kSampleRate;
            result.durationSeconds = seconds;
            result.samples.resize(static_cast<std::size_t>(seconds * kSampleRate));
            for (std::size_t i = 0; i < result.samples.size(); ++i)
            {
                const double x = static_cast<double>(i) / static_cast<double>(result.samples.size());
                result.samples[i] = static_cast<float>(
                    std::exp(-3.0 * x) * std::sin(2.0 * juce::MathConstants<double>::pi * 60.0 * x));
            }
            result.peak = 1.0f;
            result.pitchHz.assign(gravlox::kPitchTracePoints, 50.0f);
            return true;
        });
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        preview->paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(500, 190));
    }
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_PreviewPaintSamePicture)->ArgName("length")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The envelope columns alone, the only part of a paint that reads the samples.
void BM_EnvelopeColumns(benchmark::State& state)
{
    const auto patch = patchOfLength(static_cast<float>(state.range(0)));
    gravlox::PreviewResult result;
    gravlox::renderPreview(*patch, kSampleRate, result);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            gravlox::waveform_plot::envelopeColumns(result.samples, result.sampleRate, 960));
    state.counters["seconds"] = result.durationSeconds;
}
BENCHMARK(BM_EnvelopeColumns)->ArgName("length")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PreviewJob(benchmark::State& state)
{
    const auto patch = std::make_unique<ostrel::PatchState>(ostrel::PatchState::makeDefault());
    gravlox::PreviewResult result;
    for (auto _ : state)
    {
        if (!gravlox::renderPreview(*patch, kSampleRate, result))
            state.SkipWithError("the default patch did not render");
        benchmark::DoNotOptimize(result.peak);
    }
    state.counters["seconds"] = result.durationSeconds;
}
BENCHMARK(BM_PreviewJob)->Unit(benchmark::kMillisecond);

// The longest job there is, 3.2 s at 96 kHz: destroying the editor waits for it, with a
// 4 s time-out.
void BM_PreviewJobLongest(benchmark::State& state)
{
    const auto patch = patchOfLength(1.0f);
    gravlox::PreviewResult result;
    for (auto _ : state)
    {
        if (!gravlox::renderPreview(*patch, 96000.0, result))
            state.SkipWithError("the patch did not render");
        benchmark::DoNotOptimize(result.peak);
    }
    state.counters["seconds"] = result.durationSeconds;
}
BENCHMARK(BM_PreviewJobLongest)->Unit(benchmark::kMillisecond);

} // namespace
