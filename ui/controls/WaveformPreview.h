#pragma once

#include "ui/controls/PreviewRender.h"
#include "ui/controls/WaveformPlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <mutex>
#include <optional>

namespace gravlox
{

// The MAKE page's picture of the current sound: one hit rendered on a worker thread of its own,
// drawn as a mirrored envelope with its waveform, pitch trace and peak readout. While the
// processor keeps a saved state it could not read, a notice takes its place.
//
// The owner starts the thread. requestRender never waits for a render: the newest request
// replaces one the worker has not taken yet, at most one render runs at a time, and the last
// finished render stays on screen until the next one arrives. The worker takes a request once
// none newer has come for a short pause, and while requests keep coming (a knob being dragged)
// at least every kLongestDelayMilliseconds. The drawn result is kept as an image and drawn
// again only for a new result or a new size.
class WaveformPreview : public juce::Component, public juce::Thread, public juce::AsyncUpdater
{
  public:
    using Result = PreviewResult;
    // Renders one patch at a sample rate; false when it cannot. Runs on the worker thread.
    using RenderJob = std::function<bool(const ostrel::PatchState&, double, Result&)>;

    explicit WaveformPreview(RenderJob job = renderPreview);
    ~WaveformPreview() override;

    // Message thread.
    void requestRender(const ostrel::PatchState& patch, double sampleRate);

    // Written by the editor on the message thread, followed by a repaint.
    bool showingRetainedState = false;
    juce::String requiredEngineId;

    bool hasShownResult() const noexcept { return hasResult; }
    const Result& getShownResult() const noexcept { return shownResult; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void run() override;
    void handleAsyncUpdate() override;

    // How long the worker waits for a quiet moment before it renders anyway.
    static constexpr int kLongestDelayMilliseconds = 500;

  private:
    // Waits until the requests pause or the longest delay has passed; false when the thread
    // should exit.
    bool waitForQuietRequests();
    void paintPanelAndResult(juce::Graphics& g) const;
    void paintRetainedNotice(juce::Graphics& g, juce::Rectangle<int> plot) const;
    void paintResult(juce::Graphics& g, const waveform_plot::Layout& layout) const;

    const RenderJob renderJob;

    std::mutex mutex; // guards the three members below, never held during a render
    std::optional<ostrel::PatchState> pendingPatch;
    double pendingSampleRate = 0.0;
    std::optional<Result> finishedResult;

    // Message thread only.
    Result shownResult;
    bool hasResult = false;
    // The shown result as drawn, at the scale of the display it was drawn for.
    juce::Image drawnResult;
    bool drawnResultCurrent = false;
    float drawnScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaveformPreview)
};

} // namespace gravlox
