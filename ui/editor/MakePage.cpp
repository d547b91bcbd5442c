/*
 * Lays out and feeds the MAKE page: a waveform preview that renders on its own low-priority
 * thread, above one knob per macro. requestPreview, tick and visibilityChanged share the
 * soundChanged flag. A change marked from any thread waits until the page is visible and a tick or
 * a show finds it. showRetainedState switches the preview between the sound and a notice.
 */
#include "ui/editor/MakePage.h"

#include "ui/editor/EditorTables.h"

namespace gravlox
{
namespace
{

constexpr int kKnobRowHeight = 150; // at most; half the page when it is lower
constexpr int kPreviewGap = 14;     // between the preview and the knob row
constexpr int kKnobInset = 4;       // each side of a knob inside its slot
constexpr int kKnobRowInset = 6;    // above and below the knobs

} // namespace

MakePage::MakePage(EditorModel& editorModel) : model(editorModel)
{
    waveformPreview.setTitle("Waveform preview");
    waveformPreview.setDescription("The current sound, rendered as one hit on C1");
    waveformPreview.setComponentID("waveform-preview");
    waveformPreview.startThread(juce::Thread::Priority::low);
    addAndMakeVisible(waveformPreview);

    for (size_t i = 0; i < editor::kMacroIds.size(); ++i)
    {
        auto knob = std::make_unique<ParameterKnob>(model.parameterTree(), editor::kMacroIds[i],
                                                    editor::kMacroNames[i]);
        addAndMakeVisible(*knob);
        macroKnobs.push_back(std::move(knob));
    }
}

void MakePage::requestPreview()
{
    if (!isVisible())
    {
        markSoundChanged();
        return;
    }
    // The flag is cleared before the retained-state check, so later ticks do not ask again for the
    // same change. While a state is retained, nothing renders and requests does not grow.
    soundChanged.store(false, std::memory_order_release);
    if (model.soundStatus().stateRetained)
        return;
    waveformPreview.requestRender(model.snapshotForExport(), model.previewSampleRate());
    ++requests;
}

void MakePage::tick()
{
    if (isVisible() && soundChanged.load(std::memory_order_acquire))
        requestPreview();
}

void MakePage::visibilityChanged()
{
    tick();
}

void MakePage::showRetainedState(bool retained, const juce::String& required)
{
    // The description is rewritten and the preview repainted only when either value changes. The
    // enabled state is set on every call.
    if (retained != waveformPreview.showingRetainedState || required != waveformPreview.requiredEngineId)
    {
        waveformPreview.showingRetainedState = retained;
        waveformPreview.requiredEngineId = required;
        waveformPreview.setDescription(
            retained ? "Saved sound unavailable. " +
                           (required.isNotEmpty() ? "Needed engine: " + required + ". " : juce::String()) +
                           "Original state kept and output is silent. Save a project copy, then install a "
                           "compatible version or choose a factory replacement sound."
                     : juce::String("The current sound, rendered as one hit on C1"));
        waveformPreview.repaint();
    }
    waveformPreview.setEnabled(!retained);
}

void MakePage::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // Worked numbers: a 400-pixel page gets a 150-pixel knob row and a 240-pixel page a 120-pixel
    // row (half). The preview takes the rest minus the 14-pixel gap, so 400 leaves 236, and it
    // never goes below zero.
    const int knobRow = std::min(height / 2, kKnobRowHeight);
    waveformPreview.setBounds(0, 0, width, (height - knobRow) - std::min(height - knobRow, kPreviewGap));

    const int rowY = height - knobRow;
    const int count = static_cast<int>(macroKnobs.size());
    // The last slot absorbs the remainder of the integer division: eight knobs on 805 pixels get
    // slots of 100, and the last one gets 105.
    const int slot = width / count;
    for (int i = 0; i < count; ++i)
    {
        const int slotWidth = i == count - 1 ? width - slot * i : slot;
        macroKnobs[static_cast<size_t>(i)]->setBounds(slot * i + kKnobInset, rowY + kKnobRowInset,
                                                      std::max(slotWidth - 2 * kKnobInset, 0),
                                                      std::max(knobRow - 2 * kKnobRowInset, 0));
    }
}

} // namespace gravlox
