/*
 * Tests what the waveform preview paints: each test makes a preview whose render job hands back a
 * prepared Result, lets the worker deliver it to the message thread, paints the component into an
 * image and checks pixel colours in regions worked out from the layout. previewShowing drives that
 * hand-over, decayingSine builds the results, and upperHalf and outlinePixels locate and count the
 * envelope outline. Several tests compare a painted image against a baseline image, or against a
 * fresh preview painting the same result, rather than against fixed pixels.
 */
#include "ui/controls/WaveformPreview.h"

#include "presets/FactoryPresets.h"
#include "ui/controls/Theme.h"
#include "ui/controls/WaveformPlot.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{

using gravlox::WaveformPreview;
using gravlox::test::brightestIn;
using gravlox::test::colourAt;
using gravlox::test::coloursMatch;
using gravlox::test::countColour;
using gravlox::test::paintToImage;

constexpr int kWidth = 1000; // the MAKE page's plot at full size
constexpr int kHeight = 380;
// All regions below derive from this layout; the centre line sits at y = 190, halfway down the
// 380-pixel component.
const auto kLayout = gravlox::waveform_plot::layoutFor(kWidth, kHeight); // plot (20, 34, 960, 312)

// A preview showing `result`, handed over by its worker as in use.
std::unique_ptr<WaveformPreview> previewShowing(WaveformPreview::Result result)
{
    // The job captures `result` by value and copies it into `out` on every call, so it ignores the
    // patch and rate and always succeeds with the same result.
    auto preview = std::make_unique<WaveformPreview>(
        [result](const ostrel::PatchState&, double, WaveformPreview::Result& out)
        {
            out = result;
            return true;
        });
    preview->setSize(kWidth, kHeight);
    preview->startThread();
    // The request only sets the worker going. EXPECT_TRUE is used because gtest's ASSERT macros
    // need a function that returns void.
    preview->requestRender(ostrel::PatchState::makeDefault(), 48000.0);
    EXPECT_TRUE(gravlox::test::dispatchMessagesUntil([&] { return preview->hasShownResult(); }));
    return preview;
}

// A decaying 50 Hz sine at full scale, with a constant pitch trace.
WaveformPreview::Result decayingSine(double seconds, float pitchHz)
{
    WaveformPreview::Result result;
    result.sampleRate = 48000.0;
    result.durationSeconds = seconds;
    // One sample per tick at 48 kHz: 1.0 s gives 48000 samples and 0.4 s gives 19200.
    result.samples.resize(static_cast<std::size_t>(seconds * result.sampleRate));
    for (std::size_t i = 0; i < result.samples.size(); ++i)
    {
        const double t = static_cast<double>(i) / result.sampleRate;
        // The exp(-3t) decay leaves about 0.05 of full scale after one second, so the envelope
        // falls visibly across the plot.
        result.samples[i] = static_cast<float>(std::exp(-t * 3.0) *
                                               std::sin(2.0 * juce::MathConstants<double>::pi * 50.0 * t));
    }
    // The peak is set rather than measured; the readout and any scaling see 1.0.
    result.peak = 1.0f;
    result.pitchHz.assign(gravlox::kPitchTracePoints, pitchHz);
    return result;
}

// The rows of the plot's upper half, clear of the centre line.
juce::Rectangle<int> upperHalf()
{
    const auto& plot = kLayout.plot;
    // Rows 36 to 187: two rows below the plot's top at 34, and height 190 - 34 - 4 = 152, leaving
    // two rows clear of the centre line.
    return {plot.getX(), plot.getY() + 2, plot.getWidth(),
            juce::roundToInt(kLayout.centreY) - plot.getY() - 4};
}

// Pixels close to the envelope outline's colour.
int outlinePixels(const juce::Image& image, juce::Rectangle<int> area)
{
    // Counts pixels within a tolerance of 40 of the theme's `hot` colour inside `area`.
    return countColour(image, gravlox::theme::hot, area, 40);
}

TEST(WaveformPreviewPaint, ShowsTheWaitingTextUntilARenderArrives)
{
    WaveformPreview preview;
    preview.setSize(kWidth, kHeight);
    const auto image = paintToImage(preview);
    gravlox::test::KeepImageOnFailure keep(image, "waiting");
    // A 200 × 20 box at the plot's centre, where the waiting text is expected; its brightest pixel
    // should be the `dim` colour.
    const auto centre = kLayout.plot.withSizeKeepingCentre(200, 20);
    EXPECT_TRUE(coloursMatch(brightestIn(image, centre), gravlox::theme::dim, 12));
    EXPECT_EQ(outlinePixels(image, upperHalf()), 0);

    // An empty render draws the waiting text too.
    WaveformPreview::Result empty;
    // No samples, but a duration and rate, so only the empty sample vector sets this case apart.
    empty.durationSeconds = 0.35;
    empty.sampleRate = 48000.0;
    auto emptyPreview = previewShowing(empty);
    const auto emptyImage = paintToImage(*emptyPreview);
    EXPECT_TRUE(coloursMatch(brightestIn(emptyImage, centre), gravlox::theme::dim, 12));
}

TEST(WaveformPreviewPaint, ALoudRenderFillsThePlotAndASilentOneStaysFlat)
{
    auto loud = previewShowing(decayingSine(1.0, 0.0f));
    const auto loudImage = paintToImage(*loud);
    gravlox::test::KeepImageOnFailure keepLoud(loudImage, "loud");
    EXPECT_GT(outlinePixels(loudImage, upperHalf()), 200);

    auto silentResult = decayingSine(1.0, 0.0f);
    // Zeroing the samples and the peak, with the trace still at 0 Hz, leaves nothing above the
    // centre line.
    std::fill(silentResult.samples.begin(), silentResult.samples.end(), 0.0f);
    silentResult.peak = 0.0f;
    auto silent = previewShowing(silentResult);
    const auto silentImage = paintToImage(*silent);
    gravlox::test::KeepImageOnFailure keepSilent(silentImage, "silent");
    EXPECT_EQ(outlinePixels(silentImage, upperHalf()), 0);
    // The flat envelope lies on the centre line.
    const int centreY = juce::roundToInt(kLayout.centreY);
    // A 400 × 5 strip straddling the centre line; more than 300 matching pixels means the flat
    // outline runs along most of it.
    EXPECT_GT(outlinePixels(silentImage, {500, centreY - 2, 400, 5}), 300);
}

TEST(WaveformPreviewPaint, ThePitchTraceIsPinnedToThePlotsEdges)
{
    auto silentWithoutTrace = decayingSine(1.0, 0.0f);
    std::fill(silentWithoutTrace.samples.begin(), silentWithoutTrace.samples.end(), 0.0f);
    // Without the trace this image is the baseline, so any pixel that differs from it below
    // belongs to the trace.
    silentWithoutTrace.pitchHz.clear();
    auto plain = previewShowing(silentWithoutTrace);
    const auto withoutTrace = paintToImage(*plain);

    struct Case
    {
        float hz;
        int row;
    };
    // 1000 Hz lies above the axis and 10 Hz below it; they should land on the plot's top row (34)
    // and its bottom edge (346).
    const Case cases[] = {{1000.0f, kLayout.plot.getY()}, {10.0f, kLayout.plot.getBottom()}};
    for (const auto& c : cases)
    {
        auto result = silentWithoutTrace;
        result.pitchHz.assign(gravlox::kPitchTracePoints, c.hz);
        auto preview = previewShowing(result);
        const auto image = paintToImage(*preview);
        gravlox::test::KeepImageOnFailure keep(image, "pitch-" + std::to_string(static_cast<int>(c.hz)));
        // The rows the trace changes in a column away from the labels.
        const int x = 300;
        juce::Rectangle<int> traceRows;
        // Builds the smallest column of rows at x = 300 that covers every pixel differing from the
        // baseline by more than 8; the trace passes if that span covers its row and is at most
        // three rows tall.
        for (int y = 0; y < kHeight; ++y)
            if (!coloursMatch(colourAt(image, x, y), colourAt(withoutTrace, x, y), 8))
                traceRows =
                    traceRows.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : traceRows.getUnion({x, y, 1, 1});
        EXPECT_LE(traceRows.getY(), c.row) << c.hz;
        EXPECT_GE(traceRows.getBottom(), c.row) << c.hz;
        EXPECT_LE(traceRows.getHeight(), 3) << c.hz;
    }
}

TEST(WaveformPreviewPaint, TheRetainedNoticeTakesPrecedence)
{
    auto preview = previewShowing(decayingSine(1.0, 60.0f));
    preview->showingRetainedState = true;
    preview->requiredEngineId = "ostrel.future-engine";
    const auto image = paintToImage(*preview);
    gravlox::test::KeepImageOnFailure keep(image, "retained");

    EXPECT_EQ(outlinePixels(image, upperHalf().withTrimmedTop(100)), 0) << "no envelope under the notice";
    // The title "Saved sound unavailable", in `hot`, centred in the plot.
    const auto& plot = kLayout.plot;
    // The notice box is taken as 190 high and centred: 34 + (312 - 190) / 2 = 95, so the title
    // band checked is rows 95 to 128.
    const int boxTop = plot.getY() + (plot.getHeight() - 190) / 2;
    EXPECT_TRUE(coloursMatch(brightestIn(image, {300, boxTop, 400, 34}), gravlox::theme::hot, 12));
    // No readout on the header's right.
    EXPECT_FALSE(coloursMatch(brightestIn(image, {700, 16, 280, 18}), gravlox::theme::muted, 40));

    // Clearing the flag needs no new render: the shown result paints again on the next paint.
    preview->showingRetainedState = false;
    const auto back = paintToImage(*preview);
    EXPECT_GT(outlinePixels(back, upperHalf()), 200) << "the last result returns";
    EXPECT_TRUE(coloursMatch(brightestIn(back, {700, 16, 280, 18}), gravlox::theme::muted, 12));
}

// The drawn result is kept between paints: it has to be redrawn for a new size and a new result,
// and match what a preview drawing it for the first time shows.
TEST(WaveformPreviewPaint, TheKeptPictureFollowsSizeAndResult)
{
    const auto samePixels = [](const juce::Image& a, const juce::Image& b)
    {
        // Images of different sizes never match; otherwise every pixel is compared.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };

    // A worker that gives a long low hit first and a short high one after.
    std::atomic<int> renders{0};
    auto preview = std::make_unique<WaveformPreview>(
        [&renders](const ostrel::PatchState&, double, WaveformPreview::Result& out)
        {
            // The first render returns the one-second 60 Hz hit; every later render returns the
            // 0.4 s 200 Hz one.
            out = renders++ == 0 ? decayingSine(1.0, 60.0f) : decayingSine(0.4, 200.0f);
            return true;
        });
    preview->setSize(kWidth, kHeight);
    preview->startThread();
    preview->requestRender(ostrel::PatchState::makeDefault(), 48000.0);
    ASSERT_TRUE(gravlox::test::dispatchMessagesUntil([&] { return preview->hasShownResult(); }));
    const auto first = paintToImage(*preview);
    // Painting twice gives identical pixels, and they match a preview that draws the same result
    // for the first time.
    EXPECT_TRUE(samePixels(paintToImage(*preview), first));
    EXPECT_TRUE(samePixels(first, paintToImage(*previewShowing(decayingSine(1.0, 60.0f)))));

    // After resizing, the kept picture has to be redrawn to match a fresh preview of the same
    // size.
    preview->setSize(700, 300);
    auto fresh = previewShowing(decayingSine(1.0, 60.0f));
    fresh->setSize(700, 300);
    const auto resized = paintToImage(*preview);
    gravlox::test::KeepImageOnFailure keep(resized, "kept-picture-resized");
    EXPECT_TRUE(samePixels(resized, paintToImage(*fresh)));

    preview->requestRender(ostrel::PatchState::makeDefault(), 48000.0);
    ASSERT_TRUE(gravlox::test::dispatchMessagesUntil(
        [&] { return preview->getShownResult().durationSeconds < 0.5; }));
    auto second = previewShowing(decayingSine(0.4, 200.0f));
    second->setSize(700, 300);
    EXPECT_TRUE(samePixels(paintToImage(*preview), paintToImage(*second)));
}

TEST(WaveformPreviewPaint, NarrowAndFlatPreviewsPaint)
{
    // A narrow, a tiny and a flat size; the check is only that painting completes with an image of
    // the requested width.
    for (const auto& size : {juce::Point<int>{40, 380}, juce::Point<int>{30, 20}, juce::Point<int>{1000, 40}})
    {
        auto preview = previewShowing(decayingSine(0.35, 100.0f));
        preview->setSize(size.x, size.y);
        const auto image = paintToImage(*preview);
        EXPECT_EQ(image.getWidth(), size.x);
    }
}

// Pictures of real renders for people to look at: a short punch, a long tail and a distorted
// preset, and the retained-state notice.
TEST(WaveformPreviewPaint, PicturesOfFactoryPresets)
{
    const struct
    {
        const char* family;
        std::size_t index;
    } presets[] = {{"short-punch", 24}, {"long-tail", 16}, {"distorted", 40}};
    for (const auto& preset : presets)
    {
        auto patch = std::make_unique<ostrel::PatchState>(ostrel::makeFactoryPreset(preset.index).patch);
        WaveformPreview::Result result;
        // Uses the real renderer, so the outline count depends on each preset's actual sound.
        ASSERT_TRUE(gravlox::renderPreview(*patch, 48000.0, result)) << preset.family;
        auto preview = previewShowing(result);
        const auto image = paintToImage(*preview);
        EXPECT_GT(outlinePixels(image, upperHalf()), 100) << preset.family;
        // Each picture is written to a file, and its path is printed with the preset's name and
        // readout.
        const auto file = gravlox::test::writeImage(image, preset.family);
        std::cout << ostrel::factoryPresetName(preset.index) << ": " << file.getFullPathName() << " "
                  << gravlox::waveform_plot::readout(result.durationSeconds, result.peak) << "\n";
    }

    WaveformPreview notice;
    notice.setSize(kWidth, kHeight);
    // The notice is painted with no result delivered, first without a required engine id and then
    // with one.
    notice.showingRetainedState = true;
    std::cout << gravlox::test::writeImage(paintToImage(notice), "retained").getFullPathName() << "\n";
    notice.requiredEngineId = "ostrel.future-engine";
    std::cout << gravlox::test::writeImage(paintToImage(notice), "retained-engine").getFullPathName() << "\n";
}

} // namespace
