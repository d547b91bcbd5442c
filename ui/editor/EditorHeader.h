#pragma once

#include "ui/controls/LevelMeter.h"
#include "ui/editor/EditSession.h"
#include "ui/editor/PresetSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace gravlox
{

// The header shared by all pages: the wordmark, the preset block (selector, "<" and ">"), the
// sound status line and the output meter; and the recovery from a project state the processor
// could not read.
class EditorHeader final : public juce::Component
{
  public:
    explicit EditorHeader(EditSession& session);

    // The selector shows the current patch's factory preset ("Init 808" for any other name), or
    // nothing while the processor keeps a project state it could not read.
    void syncPresetSelector();
    // The selector's change handler: `index` is the factory preset chosen, -1 for Init.
    void requestPresetSelection(int index);
    // Submits Init (-1) or a factory preset. `confirmed` with the status revision the user's
    // confirmation was opened with replaces a retained project state.
    void applyPresetSelection(int index, bool confirmed, std::uint64_t token);
    // The status line, the selector and the recovery alert, from the processor's sound status;
    // tells the pages through the callbacks below. Every timer tick.
    void refreshSoundStatus();
    // The meter and its peak readout. Every timer tick.
    void updateMeter();
    // Nothing here would change at the next tick unless something new arrives: the meter and
    // its readout at rest, no refused choice on show.
    bool atRest() const noexcept;

    // A preset chosen here replaced the patch.
    std::function<void()> onPatchReplaced;
    // The host replaced the patch (a restore), or the editor left a retained state.
    std::function<void()> onPatchChangedElsewhere;
    // Whether a retained state is kept, and the engine it needs (empty when unknown).
    std::function<void(bool retained, const juce::String& requiredEngineId)> onRetainedState;
    // A refused preset choice, with its text.
    std::function<void(const juce::String&)> onRefused;

    PresetSelector& presetSelector() noexcept { return selector; }
    juce::TextButton& previousPresetButton() noexcept { return previousButton; }
    juce::TextButton& nextPresetButton() noexcept { return nextButton; }
    juce::Label& soundStatus() noexcept { return soundStatusLabel; }
    LevelMeter& meter() noexcept { return outputMeter; }
    juce::Label& peakReadout() noexcept { return peakLabel; }
    juce::Label& outputCaptionLabel() noexcept { return outputCaption; }
    // -1 nothing (retained state), 0 Init, i + 1 factory preset i.
    int shownPreset() const noexcept { return presetShown; }
    // Ends the few seconds in which the status line shows a refused preset choice.
    void expireRefusal() noexcept { refusalUntil = juce::Time::getMillisecondCounter(); }

    void resized() override;
    void paint(juce::Graphics& g) override;

  private:
    void stepPreset(int direction);
    void showRefusal(const juce::String& text);
    juce::Component* alertOwner();

    EditSession& session;
    EditorModel& model;
    juce::TextButton previousButton{"<"};
    juce::TextButton nextButton{">"};
    PresetSelector selector;
    juce::Label soundStatusLabel;
    LevelMeter outputMeter;
    juce::Label peakLabel;
    juce::Label outputCaption;

    float displayPeak = 0.0f;
    int presetShown = 0;
    bool wasRetained = false;
    bool recoveryAlertShown = false;
    // A refused preset choice, shown in the status line until the given time (milliseconds).
    juce::String refusal;
    juce::uint32 refusalUntil = 0;
};

} // namespace gravlox
