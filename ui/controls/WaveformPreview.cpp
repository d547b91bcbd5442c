/*
 * Renders a patch's one-hit preview on a background thread and draws the result. requestRender
 * stores only the newest patch under the mutex and wakes the worker; run waits for requests to
 * settle, renders outside the lock, and hands the result back through finishedResult and an async
 * update. handleAsyncUpdate moves it into shownResult on the message thread and repaints. paint
 * draws panel and result once into an image at the display's pixel scale and reuses it until a new
 * result, a resize or a scale change marks it stale.
 */
#include "ui/controls/WaveformPreview.h"

#include "ui/controls/PaintPanel.h"
#include "ui/controls/Theme.h"

#include <cmath>
#include <memory>
#include <utility>

namespace gravlox
{
namespace
{

// The worker takes the newest request once none newer has come for this long.
constexpr int kSettleMilliseconds = 100;
constexpr int kStopTimeoutMilliseconds = 4000;

// Matches the plot's left margin; pixel column c of the content sits at x kLeft + c.
constexpr float kLeft = 20.0f;
constexpr float kKerning = 0.16f;

juce::Font captionFont(float height)
{
    return theme::font(height, true).withExtraKerningFactor(kKerning);
}

// One path through the columns' upper edge (sign -1) or lower edge (sign 1).
juce::Path envelopeEdge(const std::vector<float>& columns, float centreY, float scale, float sign)
{
    juce::Path edge;
    // envelopeColumns returns at least two columns, so columns[0] exists; screen y grows downward,
    // so sign -1 puts the peak above the centre line.
    edge.startNewSubPath(kLeft, centreY + sign * columns[0] * scale);
    for (std::size_t c = 1; c < columns.size(); ++c)
        edge.lineTo(kLeft + static_cast<float>(c), centreY + sign * columns[c] * scale);
    return edge;
}

// Each column's bar of the waveform line through three samples per column (the line reaches on
// to the next column's first sample), in whole pixels: rectangles of whole pixels fill at a
// fraction of the cost of antialiased ones, and at this line's faint colour the half pixel at
// a bar's ends does not show.
juce::RectangleList<int> waveformColumns(const std::vector<float>& samples, std::size_t columns, float centreY,
                                         float scale)
{
    constexpr float kHalfLineWidth = 0.35f;
    const std::size_t points = 3 * columns;
    // 260 columns give 780 points, and 48000 samples then give 61.5 samples per point.
    const double samplesPerPoint = static_cast<double>(samples.size()) / static_cast<double>(points);
    const auto sampleAt = [&](std::size_t point)
    {
        const auto k = static_cast<std::size_t>(std::floor(static_cast<double>(point) * samplesPerPoint));
        // The min keeps rounding from indexing past the end; this needs a non-empty buffer, and
        // paint only reaches here with one.
        return samples[std::min(k, samples.size() - 1)];
    };

    juce::RectangleList<int> bars;
    bars.ensureStorageAllocated(static_cast<int>(columns));
    for (std::size_t c = 0; c < columns; ++c)
    {
        float low = sampleAt(3 * c);
        float high = low;
        // Runs to point 3c + 3, the next column's first, so neighbouring bars meet; the last
        // column stops at the final point.
        for (std::size_t i = 3 * c + 1; i <= std::min(3 * c + 3, points - 1); ++i)
        {
            low = std::min(low, sampleAt(i));
            high = std::max(high, sampleAt(i));
        }
        const int top = juce::roundToInt(centreY - high * scale - kHalfLineWidth);
        // At least one pixel tall, so a flat stretch still shows. Centre 50, scale 100, high 0.2,
        // low -0.1: top rounds 29.65 to 30, bottom 60.35 to 60, a 30-pixel bar.
        const int bottom = std::max(juce::roundToInt(centreY - low * scale + kHalfLineWidth), top + 1);
        bars.addWithoutMerging({static_cast<int>(kLeft) + static_cast<int>(c), top, 1, bottom - top});
    }
    return bars;
}

} // namespace

WaveformPreview::WaveformPreview(RenderJob job) : juce::Thread("Gravlox preview"), renderJob(std::move(job))
{
}

WaveformPreview::~WaveformPreview()
{
    // The order matters: a cancelled update can no longer reach this half-destroyed object, the
    // notify wakes a worker blocked in wait so it sees the exit flag, and only then does
    // stopThread wait.
    cancelPendingUpdate();
    signalThreadShouldExit();
    notify();
    stopThread(kStopTimeoutMilliseconds);
}

void WaveformPreview::requestRender(const ostrel::PatchState& patch, double sampleRate)
{
    {
        const std::scoped_lock lock(mutex);
        // A request not yet taken is overwritten, so only the newest patch is rendered.
        pendingPatch = patch;
        pendingSampleRate = sampleRate;
    }
    notify();
}

void WaveformPreview::run()
{
    while (!threadShouldExit())
    {
        // Sleeps until requestRender notifies; a notify that came during a render makes this
        // return at once, so that request is not lost.
        wait(-1);
        if (!waitForQuietRequests())
            return;

        std::unique_ptr<ostrel::PatchState> patch;
        double sampleRate = 0.0;
        {
            const std::scoped_lock lock(mutex);
            // Empty when a wake brought no new request, such as the destructor's notify; the loop
            // then checks the exit flag again.
            if (!pendingPatch)
                continue;
            // Taken out under the lock so the render runs unlocked and requestRender never waits
            // for it.
            patch = std::make_unique<ostrel::PatchState>(std::move(*pendingPatch));
            pendingPatch.reset();
            sampleRate = pendingSampleRate;
        }

        auto result = std::make_unique<Result>();
        if (!renderJob(*patch, sampleRate, *result))
            continue; // the previous result stays on screen
        {
            const std::scoped_lock lock(mutex);
            // Replaces any earlier result the message thread has not yet taken.
            finishedResult = std::move(*result);
        }
        triggerAsyncUpdate();
    }
}

bool WaveformPreview::waitForQuietRequests()
{
    const auto first = juce::Time::getMillisecondCounter();
    for (;;)
    {
        if (threadShouldExit())
            return false;
        const auto waited = static_cast<int>(juce::Time::getMillisecondCounter() - first);
        // The whole delay is capped at kLongestDelayMilliseconds from the first wake, so requests
        // that keep coming still get rendered.
        if (waited >= kLongestDelayMilliseconds)
            return true;
        // wait returns true when a newer request arrives, which restarts the 100 ms pause but not
        // the overall clock; false means the pause passed quietly.
        if (!wait(std::min(kSettleMilliseconds, kLongestDelayMilliseconds - waited)))
            return !threadShouldExit(); // quiet for the whole pause
    }
}

void WaveformPreview::handleAsyncUpdate()
{
    std::optional<Result> arrived;
    {
        const std::scoped_lock lock(mutex);
        // Swapping leaves finishedResult empty, so each result is moved out only once.
        arrived.swap(finishedResult);
    }
    if (!arrived)
        return;
    shownResult = std::move(*arrived);
    hasResult = true;
    // Marks the cached image stale so the next paint redraws it.
    drawnResultCurrent = false;
    repaint();
}

void WaveformPreview::resized()
{
    // The cached image is sized to the component, so any resize makes it stale.
    drawnResultCurrent = false;
}

void WaveformPreview::paint(juce::Graphics& g)
{
    // Only a drawn result is cached; the notice, the rendering text and zero sizes are painted
    // directly each time.
    const bool drawsResult = !showingRetainedState && hasResult && !shownResult.samples.empty();
    if (!drawsResult || getWidth() <= 0 || getHeight() <= 0)
    {
        paintPanelAndResult(g);
        return;
    }

    // Drawn at the display's pixel scale, so that the image shows exactly what a direct paint would.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The scale changes when, for example, the window moves to a display with a different scale
    // factor.
    if (!drawnResultCurrent || scale != drawnScale)
    {
        // Cleared to transparent and at least one pixel each way: 400 × 200 at scale 2 gives an
        // 800 × 400 image, which the transform lets the drawing code fill in component
        // coordinates.
        drawnResult = juce::Image(
            juce::Image::ARGB, std::max(1, juce::roundToInt(static_cast<float>(getWidth()) * scale)),
            std::max(1, juce::roundToInt(static_cast<float>(getHeight()) * scale)), true);
        juce::Graphics imageGraphics(drawnResult);
        imageGraphics.addTransform(juce::AffineTransform::scale(scale));
        paintPanelAndResult(imageGraphics);
        drawnResultCurrent = true;
        drawnScale = scale;
    }
    g.drawImage(drawnResult, getLocalBounds().toFloat());
}

void WaveformPreview::paintPanelAndResult(juce::Graphics& g) const
{
    paintPanel(g, getLocalBounds().toFloat(), true);
    const auto layout = waveform_plot::layoutFor(getWidth(), getHeight());

    g.setFont(captionFont(10.5f));
    g.setColour(theme::hotSoft);
    g.drawText(showingRetainedState ? "ORIGINAL PROJECT STATE" : "ONE HIT ON C1", layout.header,
               juce::Justification::centredLeft, true);

    if (showingRetainedState)
    {
        paintRetainedNotice(g, layout.plot);
    }
    else if (!hasResult || shownResult.samples.empty())
    {
        g.setFont(theme::font(13.0f, false));
        g.setColour(theme::dim);
        g.drawText("Rendering...", layout.plot, juce::Justification::centred, true);
    }
    else
    {
        paintResult(g, layout);
    }
}

void WaveformPreview::paintRetainedNotice(juce::Graphics& g, juce::Rectangle<int> plot) const
{
    const int boxWidth = std::min(plot.getWidth(), 620);
    const int boxHeight = std::min(plot.getHeight(), 190);
    // The box, at most 620 × 190, is centred in the plot: a plot 760 wide puts it at x 20 + 70 =
    // 90.
    const int boxX = juce::roundToInt(kLeft + static_cast<float>(plot.getWidth() - boxWidth) / 2.0f);
    const int boxY = juce::roundToInt(static_cast<float>(plot.getY()) +
                                      static_cast<float>(plot.getHeight() - boxHeight) / 2.0f);
    auto box = juce::Rectangle<int>(boxX, boxY, boxWidth, boxHeight);

    g.setColour(theme::hot);
    g.setFont(theme::font(22.0f, true));
    // Each strip is capped at the height left, so a short plot gives empty strips instead of
    // negative ones.
    g.drawFittedText("Saved sound unavailable", box.removeFromTop(std::min(box.getHeight(), 34)),
                     juce::Justification::centred, 1);

    box.removeFromTop(std::min(box.getHeight(), 10));
    g.setColour(theme::ink);
    g.setFont(theme::font(13.0f, true));
    const auto engineText = requiredEngineId.isNotEmpty()
                                ? "Needed engine: " + requiredEngineId
                                : juce::String("A compatible saved-state reader is needed");
    g.drawFittedText(engineText, box.removeFromTop(std::min(box.getHeight(), 26)),
                     juce::Justification::centred, 1);

    box.removeFromTop(std::min(box.getHeight(), 12));
    g.setColour(theme::muted);
    g.setFont(theme::font(13.0f, false));
    g.drawFittedText(
        "The original state is kept and output stays silent.\n"
        "Save a project copy, then install a compatible version or choose a factory replacement sound.",
        box, juce::Justification::centred, 3);
}

void WaveformPreview::paintResult(juce::Graphics& g, const waveform_plot::Layout& layout) const
{
    const auto& plot = layout.plot;
    const auto width = static_cast<float>(layout.contentWidth);
    const auto plotTop = static_cast<float>(plot.getY());
    const auto plotHeight = static_cast<float>(plot.getHeight());
    const auto centreY = layout.centreY;
    const double duration = shownResult.durationSeconds;

    g.setFont(captionFont(10.5f));
    g.setColour(theme::muted);
    g.drawText(waveform_plot::readout(duration, shownResult.peak), layout.header,
               juce::Justification::centredRight, false);

    // A bar each 0.1 s, stronger each half second.
    if (plot.getHeight() > 0)
    {
        // For 0.35 s, bars sit at 0.1, 0.2 and 0.3 s; every fifth bar, each half second, is drawn
        // stronger.
        for (int k = 1; k * 0.1 < duration; ++k)
        {
            const int x = juce::roundToInt(kLeft + static_cast<float>(k * 0.1 / duration) * width);
            g.setColour(theme::line.withAlpha(static_cast<juce::uint8>(k % 5 == 0 ? 0xE6 : 0x66)));
            g.fillRect(x, plot.getY(), 1, plot.getHeight());
        }
    }
    if (layout.contentWidth > 0)
    {
        g.setColour(theme::line.withAlpha(static_cast<juce::uint8>(0xB2)));
        g.fillRect(plot.getX(), juce::roundToInt(centreY), layout.contentWidth, 1);
    }

    const auto& samples = shownResult.samples;
    const auto columns = waveform_plot::envelopeColumns(samples, shownResult.sampleRate, layout.contentWidth);
    // The peak reaches 48 percent of the plot height each side, and peaks under 0.25 are scaled as
    // 0.25 so quiet sounds stay small. Height 200, peak 0.5: scale 192; peak 0.1: scale 384,
    // reaching 38.4 pixels.
    const float scale = 0.48f * plotHeight / std::max(shownResult.peak, 0.25f);

    juce::Path envelope = envelopeEdge(columns, centreY, scale, -1.0f);
    // Back along the lower edge from right to left, so the closed path encloses the area between
    // the two edges.
    for (std::size_t c = columns.size(); c-- > 0;)
        envelope.lineTo(kLeft + static_cast<float>(c), centreY + columns[c] * scale);
    envelope.closeSubPath();
    g.setGradientFill(juce::ColourGradient(theme::hot.withAlpha(static_cast<juce::uint8>(0x6B)), kLeft,
                                           plotTop, theme::hot.withAlpha(static_cast<juce::uint8>(0x1F)),
                                           kLeft, centreY, true));
    g.fillPath(envelope);

    // The waveform line through three samples per pixel column, drawn as what that line covers
    // in each column: a bar from its lowest to its highest point there, the line's half width
    // above and below. This shows the shape at a glance whatever the length, and costs a
    // fraction of stroking the ~3000-point line.
    // A whole pixel at this alpha is as bright as the 0.7-pixel antialiased line it stands for.
    g.setColour(theme::hot.withAlpha(static_cast<juce::uint8>(0x35)));
    g.fillRectList(waveformColumns(samples, columns.size(), centreY, scale));

    const juce::PathStrokeType outlineStroke(1.6f, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded);
    // A horizontal gradient from a pale tint at the left margin to hot at 35 percent of the width.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFFFC4A5u), kLeft, 0.0f, theme::hot,
                                           kLeft + 0.35f * width, 0.0f, false));
    g.strokePath(envelopeEdge(columns, centreY, scale, -1.0f), outlineStroke);
    g.strokePath(envelopeEdge(columns, centreY, scale, 1.0f), outlineStroke);

    const auto& pitch = shownResult.pitchHz;
    if (!pitch.empty())
    {
        // Pitch points spread evenly across the content width; a single point gives step 0 and a
        // path of just its start.
        const float step = pitch.size() > 1 ? width / static_cast<float>(pitch.size() - 1) : 0.0f;
        juce::Path trace;
        trace.startNewSubPath(kLeft, waveform_plot::pitchY(pitch[0], plot));
        for (std::size_t j = 1; j < pitch.size(); ++j)
            trace.lineTo(kLeft + static_cast<float>(j) * step, waveform_plot::pitchY(pitch[j], plot));
        const auto traceColour = theme::ink.withAlpha(static_cast<juce::uint8>(0xE6));
        g.setColour(traceColour);
        g.strokePath(trace,
                     juce::PathStrokeType(1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        // The label sits 18 pixels above the last pitch point's height, right-aligned at the
        // plot's right end.
        const float lastY = waveform_plot::pitchY(pitch.back(), plot);
        g.setFont(captionFont(9.5f));
        g.drawText("PITCH  " + juce::String(static_cast<double>(pitch.back()), 1) + " HZ",
                   juce::Rectangle<float>(kLeft + width - 140.0f, lastY - 18.0f, 140.0f, 14.0f),
                   juce::Justification::centredRight, false);
    }

    g.setColour(theme::dim);
    g.setFont(captionFont(9.5f));
    for (const auto& label : waveform_plot::timeLabels(duration, layout))
        g.drawText(label.text, label.box, label.justification, false);
}

} // namespace gravlox
