#pragma once

#include "plugin/EditorModel.h"
#include "ui/controls/ParameterKnob.h"
#include "ui/controls/WaveformPreview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace gravlox
{

// The MAKE page: the preview of the current sound above eight macro knobs.
//
// The preview renders only while the page is visible: a change while it is hidden raises a flag,
// and the render follows when the page is shown.
class MakePage final : public juce::Component
{
  public:
    explicit MakePage(EditorModel& model);

    // Any thread: the sound changed; the next tick (or showing the page) renders it.
    void markSoundChanged() noexcept { soundChanged.store(true, std::memory_order_release); }
    // Message thread: renders the current sound now when the page is visible, else marks it.
    void requestPreview();
    // Every timer tick: renders a change marked since the last.
    void tick();

    // While the processor keeps a project state it could not read, the preview shows a notice
    // naming the engine it needs (empty when unknown) instead of the sound.
    void showRetainedState(bool retained, const juce::String& requiredEngineId);

    WaveformPreview& preview() noexcept { return waveformPreview; }
    ParameterKnob& macroKnob(int index) { return *macroKnobs[static_cast<size_t>(index)]; }
    int macroKnobCount() const noexcept { return static_cast<int>(macroKnobs.size()); }
    // Renders asked of the preview so far.
    std::uint64_t previewRequests() const noexcept { return requests; }

    void resized() override;
    void visibilityChanged() override;

  private:
    EditorModel& model;
    WaveformPreview waveformPreview;
    std::vector<std::unique_ptr<ParameterKnob>> macroKnobs;
    std::atomic<bool> soundChanged{false};
    std::uint64_t requests = 0;
};

} // namespace gravlox
