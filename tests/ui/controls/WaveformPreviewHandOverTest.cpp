// The preview's worker and its hand-over to the message thread. These tests also run under
// ThreadSanitizer (label tsan). The test thread is JUCE's message thread.
#include "ui/controls/WaveformPreview.h"

#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using gravlox::WaveformPreview;
using Clock = std::chrono::steady_clock;

// Stands in for the renderer: records each patch it is given, and while gated holds every
// render until the test releases it. A result carries the request's sample rate, so the test
// can tell which request it came from.
class ScriptedRenders
{
  public:
    explicit ScriptedRenders(bool gatedRenders) : gated(gatedRenders) {}

    WaveformPreview::RenderJob job()
    {
        return [this](const ostrel::PatchState& patch, double sampleRate, WaveformPreview::Result& result)
        {
            std::unique_lock lock(mutex);
            started.push_back(patch.name);
            const std::size_t index = started.size();
            changed.notify_all();
            changed.wait(lock, [&] { return !gated || released >= index; });
            if (patch.name == "refused")
                return false;
            result.samples.assign(64, 0.25f);
            result.sampleRate = sampleRate;
            result.durationSeconds = 0.35;
            result.peak = 0.25f;
            return true;
        };
    }

    void releaseOne()
    {
        const std::scoped_lock lock(mutex);
        ++released;
        changed.notify_all();
    }

    std::vector<std::string> startedRenders()
    {
        const std::scoped_lock lock(mutex);
        return started;
    }

    bool waitForStarted(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() >= count; });
    }

    ~ScriptedRenders()
    {
        // Never leave a worker waiting on the gate.
        const std::scoped_lock lock(mutex);
        gated = false;
        changed.notify_all();
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> started;
    std::size_t released = 0;
    bool gated;
};

std::unique_ptr<ostrel::PatchState> patchNamed(const std::string& name)
{
    auto patch = std::make_unique<ostrel::PatchState>(ostrel::PatchState::makeDefault());
    patch->name = name;
    return patch;
}

// Longer than the worker's settling pause, so a render that was going to start has started.
void waitPastSettlingPause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST(WaveformPreviewHandOver, RequestsMadeBeforeTheWorkerTakesOneGiveOneRenderOfTheNewest)
{
    ScriptedRenders renders(false);
    auto preview = std::make_unique<WaveformPreview>(renders.job());
    preview->requestRender(*patchNamed("first"), 44100.0);
    preview->requestRender(*patchNamed("second"), 48000.0);
    preview->requestRender(*patchNamed("newest"), 96000.0);
    EXPECT_FALSE(preview->hasShownResult());
    preview->startThread();

    ASSERT_TRUE(gravlox::test::dispatchMessagesUntil([&] { return preview->hasShownResult(); }));
    waitPastSettlingPause();
    gravlox::test::dispatchPendingMessages();
    EXPECT_EQ(renders.startedRenders(), std::vector<std::string>{"newest"});
    EXPECT_EQ(preview->getShownResult().sampleRate, 96000.0);
}

TEST(WaveformPreviewHandOver, ARunningRenderFinishesAndStaysShownUntilTheNewerOneArrives)
{
    ScriptedRenders renders(true);
    auto preview = std::make_unique<WaveformPreview>(renders.job());
    preview->startThread();

    preview->requestRender(*patchNamed("running"), 44100.0);
    ASSERT_TRUE(renders.waitForStarted(1));
    // These arrive while "running" renders: only the newest of them is kept.
    preview->requestRender(*patchNamed("overtaken"), 48000.0);
    preview->requestRender(*patchNamed("newest"), 96000.0);

    renders.releaseOne();
    ASSERT_TRUE(gravlox::test::dispatchMessagesUntil([&] { return preview->hasShownResult(); }));
    EXPECT_EQ(preview->getShownResult().sampleRate, 44100.0);

    ASSERT_TRUE(renders.waitForStarted(2));
    gravlox::test::dispatchPendingMessages();
    EXPECT_EQ(preview->getShownResult().sampleRate, 44100.0)
        << "the finished render stays while the next runs";

    renders.releaseOne();
    ASSERT_TRUE(gravlox::test::dispatchMessagesUntil(
        [&] { return preview->getShownResult().sampleRate == 96000.0; }));
    waitPastSettlingPause();
    EXPECT_EQ(renders.startedRenders(), (std::vector<std::string>{"running", "newest"}));
}

TEST(WaveformPreviewHandOver, ARefusedRenderLeavesTheShownResult)
{
    ScriptedRenders renders(false);
    auto preview = std::make_unique<WaveformPreview>(renders.job());
    preview->startThread();

    preview->requestRender(*patchNamed("good"), 48000.0);
    ASSERT_TRUE(gravlox::test::dispatchMessagesUntil([&] { return preview->hasShownResult(); }));
    preview->requestRender(*patchNamed("refused"), 96000.0);
    ASSERT_TRUE(renders.waitForStarted(2));
    waitPastSettlingPause();
    gravlox::test::dispatchPendingMessages();
    EXPECT_EQ(preview->getShownResult().sampleRate, 48000.0);

    // The worker is still there for the next request.
    preview->requestRender(*patchNamed("again"), 22050.0);
    EXPECT_TRUE(gravlox::test::dispatchMessagesUntil(
        [&] { return preview->getShownResult().sampleRate == 22050.0; }));
}

// A long preview (3.2 s, at 48 kHz so that the test stays quick under ThreadSanitizer) with the
// real renderer: destroying the preview mid-render waits for the render and returns within the
// 4 s time-out after which the worker would be killed. (The longest, at 96 kHz, takes about
// 0.15 s in a release build: bench/ui.)
TEST(WaveformPreviewHandOver, DestroyingThePreviewWhileItRendersWaitsForTheRender)
{
    std::mutex mutex;
    std::condition_variable started;
    bool renderStarted = false;
    bool renderFinished = false;
    auto preview = std::make_unique<WaveformPreview>(
        [&](const ostrel::PatchState& patch, double sampleRate, WaveformPreview::Result& result)
        {
            {
                const std::scoped_lock lock(mutex);
                renderStarted = true;
                started.notify_all();
            }
            const bool ok = gravlox::renderPreview(patch, sampleRate, result);
            const std::scoped_lock lock(mutex);
            renderFinished = ok;
            return ok;
        });
    preview->startThread();
    auto longest = patchNamed("longest");
    longest->parameters[ostrel::parameterIndex(ostrel::ParameterId::SynthLength)] = 1.0f;
    preview->requestRender(*longest, 48000.0);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(started.wait_for(lock, std::chrono::seconds(10), [&] { return renderStarted; }));
    }

    const auto before = Clock::now();
    preview.reset();
    const auto destroyMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();

    const std::scoped_lock lock(mutex);
    EXPECT_TRUE(renderFinished) << "the render ran to its end rather than being killed";
    EXPECT_LT(destroyMs, 4000);
}

// A result the worker posted but the message thread never took dies with the preview.
TEST(WaveformPreviewHandOver, AnUndeliveredResultDiesWithThePreview)
{
    ScriptedRenders renders(false);
    auto preview = std::make_unique<WaveformPreview>(renders.job());
    preview->startThread();
    preview->requestRender(*patchNamed("undelivered"), 48000.0);
    ASSERT_TRUE(renders.waitForStarted(1));
    waitPastSettlingPause();
    preview.reset();
    // Nothing is left queued for the destroyed preview.
    gravlox::test::dispatchPendingMessages();
}

// Requests from the message thread while the worker renders and hands results over, with the
// message thread reading each result as it arrives.
TEST(WaveformPreviewHandOver, RequestsAndDeliveriesInterleave)
{
    int rendersDone = 0;
    auto preview = std::make_unique<WaveformPreview>(
        [&rendersDone](const ostrel::PatchState& patch, double sampleRate, WaveformPreview::Result& result)
        {
            ++rendersDone; // the worker's own counter: touched only by the render job
            result.samples.assign(256, patch.parameters[0]);
            result.sampleRate = sampleRate;
            result.peak = patch.parameters[0];
            return true;
        });
    preview->startThread();

    auto patch = patchNamed("moving");
    float lastPeakSeen = -1.0f;
    for (int i = 1; i <= 200; ++i)
    {
        patch->parameters[0] = static_cast<float>(i) / 200.0f;
        preview->requestRender(*patch, 48000.0 + i);
        gravlox::test::dispatchPendingMessages();
        if (preview->hasShownResult())
        {
            const auto& shown = preview->getShownResult();
            EXPECT_EQ(shown.samples.size(), 256u);
            EXPECT_GE(shown.peak, lastPeakSeen) << "results arrive in request order";
            lastPeakSeen = shown.peak;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_TRUE(gravlox::test::dispatchMessagesUntil([&] { return preview->getShownResult().peak == 1.0f; }))
        << "the last request is rendered and shown";
    preview.reset();
    EXPECT_GT(rendersDone, 0);
}

// The real renderer on the worker, as the editor uses it.
TEST(WaveformPreviewHandOver, TheDefaultPatchRendersOnTheWorker)
{
    auto preview = std::make_unique<WaveformPreview>();
    preview->startThread();
    preview->requestRender(ostrel::PatchState::makeDefault(), 48000.0);
    ASSERT_TRUE(gravlox::test::dispatchMessagesUntil([&] { return preview->hasShownResult(); }));
    EXPECT_FALSE(preview->getShownResult().samples.empty());
    EXPECT_EQ(preview->getShownResult().pitchHz.size(), static_cast<std::size_t>(gravlox::kPitchTracePoints));
}

} // namespace
