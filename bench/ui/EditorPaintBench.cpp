// A full repaint of the editor at 1040 x 740 into a software image, per page: what one frame
// costs when everything is invalid (opening the window, switching pages).
#include "plugin/GravloxProcessor.h"
#include "ui/controls/WaveformPreview.h"
#include "ui/editor/GravloxEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace juce
{
// Declared here because the JUCE headers do not expose it. It dispatches one pending message, and
// waitForPreview sleeps whenever it returns false.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{

// A benchmark label, the editor page index and the sculpt section within that page.
struct Page
{
    const char* name;
    int page, section;
};

constexpr Page kPages[] = {{"MAKE", 0, 0},
                           {"SCULPT Engine", 1, 0},
                           {"SCULPT Attack & Tone", 1, 1},
                           {"SCULPT Dynamics & Output", 1, 2},
                           {"SCULPT Tape", 1, 3}};

// Pumps the message queue until the waveform preview shows its first result, so the repaints time
// a finished picture. It gives up after 10 s, and returns at once if no child has the ID
// "waveform-preview".
void waitForPreview(GravloxEditor& editor)
{
    auto* preview = dynamic_cast<gravlox::WaveformPreview*>(editor.findChildWithID("waveform-preview"));
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (preview != nullptr && !preview->hasShownResult() && juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

void fullRepaint(benchmark::State& state)
{
    // The benchmark argument indexes kPages; DenseRange keeps it within 0..4.
    const auto& page = kPages[state.range(0)];
    state.SetLabel(page.name);
    GravloxProcessor processor;
    GravloxEditor editor(processor);
    waitForPreview(editor);
    // The section is selected before the page, so the page opens on that section.
    editor.selectSculptSection(page.section);
    editor.selectPage(page.page);

    // The image is cleared once and then painted over in place on every iteration.
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true,
                      juce::SoftwareImageType());
    for (auto _ : state)
    {
        // A Graphics context is made per iteration, so each frame starts from a fresh context
        // state.
        juce::Graphics g(image);
        editor.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(fullRepaint)->DenseRange(0, static_cast<int>(std::size(kPages)) - 1)->Unit(benchmark::kMillisecond);

} // namespace
