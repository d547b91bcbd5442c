#include "ui/controls/WaveformPreview.h"

#include <memory>
#include <utility>

namespace gravlox
{
namespace
{

// After a wake-up the worker waits this long for a further request (a knob being turned), which
// ends the pause at once, before it takes the newest one.
constexpr int kSettleMilliseconds = 40;
constexpr int kStopTimeoutMilliseconds = 4000;

} // namespace

WaveformPreview::WaveformPreview(RenderJob job) : juce::Thread("Gravlox preview"), renderJob(std::move(job))
{
}

WaveformPreview::~WaveformPreview()
{
    cancelPendingUpdate();
    signalThreadShouldExit();
    notify();
    stopThread(kStopTimeoutMilliseconds);
}

void WaveformPreview::requestRender(const ostrel::PatchState& patch, double sampleRate)
{
    {
        const std::scoped_lock lock(mutex);
        pendingPatch = patch;
        pendingSampleRate = sampleRate;
    }
    notify();
}

void WaveformPreview::run()
{
    while (!threadShouldExit())
    {
        wait(-1);
        if (threadShouldExit())
            return;
        wait(kSettleMilliseconds);
        if (threadShouldExit())
            return;

        std::unique_ptr<ostrel::PatchState> patch;
        double sampleRate = 0.0;
        {
            const std::scoped_lock lock(mutex);
            if (!pendingPatch)
                continue;
            patch = std::make_unique<ostrel::PatchState>(std::move(*pendingPatch));
            pendingPatch.reset();
            sampleRate = pendingSampleRate;
        }

        auto result = std::make_unique<Result>();
        if (!renderJob(*patch, sampleRate, *result))
            continue; // the previous result stays on screen
        {
            const std::scoped_lock lock(mutex);
            finishedResult = std::move(*result);
        }
        triggerAsyncUpdate();
    }
}

void WaveformPreview::handleAsyncUpdate()
{
    std::optional<Result> arrived;
    {
        const std::scoped_lock lock(mutex);
        arrived.swap(finishedResult);
    }
    if (!arrived)
        return;
    shownResult = std::move(*arrived);
    hasResult = true;
    repaint();
}

void WaveformPreview::paint(juce::Graphics&) {}

} // namespace gravlox
