// The header's preset block (selector, "<" and ">"), the sound status line, and the recovery
// from a project state the processor could not read.
#include "ui/editor/GravloxEditor.h"

#include "model/PatchState.h"
#include "model/SoundContract.h"
#include "presets/FactoryPresets.h"
#include "ui/controls/Theme.h"

#include <memory>
#include <optional>

namespace theme = gravlox::theme;

namespace
{

// Item ids: Init is 1 and factory preset i is i + 2, while id 0 is the combo box's "nothing
// selected". The editor's shownPreset maps onto these as id = shownPreset + 1, with -1 for
// nothing, 0 for Init and i + 1 for preset i.
constexpr int kInitId = 1;
constexpr int kFirstPresetId = 2;
// How long a refused preset choice holds the sound status line before the usual status returns.
constexpr juce::uint32 kRefusalMilliseconds = 4000;

// The error given when a confirmed replacement arrives with token 0, so it carries no revision to
// check against.
const char* const kStaleConfirmation = "Recovery confirmation is missing or stale";

int presetCount()
{
    return static_cast<int>(ostrel::factoryPresetCount());
}

juce::String fromUtf8(const std::string& text)
{
    // Passes the byte count explicitly so the whole std::string is decoded as UTF-8.
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// The selector id "<" (-1) or ">" (+1) moves to from `selectedId` (0 when nothing is
// selected): "<" from Init, nothing or the first preset goes to the last preset; ">" from
// Init or nothing goes to the first, from the last back to the first.
int steppedPresetId(int selectedId, int direction)
{
    // With n = 10 the presets have ids 2..11. "<" from id 2 gives (10 + 2 - 3) % 10 + 2 = 11, and
    // from 5 gives 4. ">" from 11 gives (10 + 11 - 1) % 10 + 2 = 2, and from Init (1) also gives
    // 2. The std::max calls treat ids below the first preset as Init or as the first preset.
    const int n = presetCount();
    if (direction < 0)
        return (n + std::max(selectedId, 2) - 3) % n + 2;
    return (n + std::max(selectedId, 1) - 1) % n + 2;
}

} // namespace

void GravloxEditor::buildPresetBlock()
{
    previousPresetButton.setTitle("Previous preset");
    previousPresetButton.setTooltip("Previous preset");
    previousPresetButton.onClick = [this] { stepPreset(-1); };
    nextPresetButton.setTitle("Next preset");
    nextPresetButton.setTooltip("Next preset");
    nextPresetButton.onClick = [this] { stepPreset(1); };

    presetSelector.setComponentID("preset-selector");
    presetSelector.setTitle("Factory preset");
    presetSelector.setDescription("Browse factory patches by collection, then edit the sound and pattern");
    presetSelector.setTooltip(presetSelector.getDescription());
    presetSelector.setTextWhenNothingSelected("Choose a replacement sound");
    presetSelector.addItem("Init 808", kInitId);
    // A heading is added only when the category differs from the previous preset's and is not
    // empty. A collection whose presets are not adjacent therefore gets a heading at each new run.
    std::string_view previousCategory;
    for (int i = 0; i < presetCount(); ++i)
    {
        const auto index = static_cast<std::size_t>(i);
        const auto category = ostrel::factoryPresetCategory(index);
        if (!category.empty() && category != previousCategory)
            presetSelector.addSectionHeading(
                juce::String::fromUTF8(category.data(), static_cast<int>(category.size())));
        previousCategory = category;
        presetSelector.addItem(processor.factoryPresetName(index), i + kFirstPresetId);
    }
    // Converts the item id back to a preset index: Init (1) becomes -1 and nothing (0) becomes -2,
    // which requestPresetSelection drops.
    presetSelector.onChange = [this]
    { requestPresetSelection(presetSelector.getSelectedId() - kFirstPresetId); };
    presetSelector.onStep = [this](int direction) { stepPreset(direction); };
}

void GravloxEditor::stepPreset(int direction)
{
    // A synchronous notification runs onChange at once, so stepping goes through the same
    // confirmation path as choosing from the list.
    presetSelector.setSelectedId(steppedPresetId(presetSelector.getSelectedId(), direction),
                                 juce::sendNotificationSync);
}

void GravloxEditor::syncPresetSelector()
{
    const auto status = processor.soundStatus();
    // Records the revision now shown, so refreshSoundStatus does not treat it as a change made
    // elsewhere.
    syncedRevision = status.revision;
    if (status.stateRetained)
    {
        shownPreset = -1;
        presetSelector.setSelectedId(0, juce::dontSendNotification);
        return;
    }

    const auto name = fromUtf8(processor.snapshotForExport().name);
    // A patch whose name matches no factory preset shows as Init; otherwise the first preset with
    // an equal name wins.
    shownPreset = 0;
    for (int i = 0; i < presetCount(); ++i)
        if (processor.factoryPresetName(static_cast<std::size_t>(i)) == name)
        {
            shownPreset = i + 1;
            break;
        }
    presetSelector.setSelectedId(shownPreset + 1, juce::dontSendNotification);
}

void GravloxEditor::requestPresetSelection(int index)
{
    const int selectedId = index + kFirstPresetId;
    // Nothing happens when the choice is already what is shown, or when the id is below Init (the
    // empty selection).
    if (selectedId == shownPreset + 1 || selectedId < kInitId)
        return;

    const auto status = processor.soundStatus();
    if (!status.stateRetained)
    {
        // Without retained state the patch is replaced directly, unconfirmed and with token 0.
        applyPresetSelection(index, false, 0);
        return;
    }

    // The choice only takes effect once confirmed; until then the selector shows what plays.
    presetSelector.setSelectedId(shownPreset + 1, juce::dontSendNotification);

    // The dialog can outlive the editor; the SafePointer turns a late answer into a no-op.
    const juce::Component::SafePointer<GravloxEditor> editor(this);
    // The revision at the time of asking travels with the confirmation as expectedRevision, tying
    // the replacement to the state the user saw.
    const std::uint64_t token = status.revision;
    juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::WarningIcon, "Replace retained project state?",
        fromUtf8(status.message) +
            "\n\nReplacing it here permanently removes these unread bytes from this plug-in instance. Save "
            "a copy of the DAW project first so you can reopen the retained state with a compatible build.",
        "Replace state", "Keep retained state", this,
        juce::ModalCallbackFunction::create(
            [editor, index, token](int result)
            {
                // Only result 1, the "Replace state" button, applies the preset; cancelling or
                // dismissing leaves the retained state as it is.
                if (result == 1 && editor != nullptr)
                    editor->applyPresetSelection(index, true, token);
            }));
}

void GravloxEditor::applyPresetSelection(int index, bool confirmed, std::uint64_t token)
{
    // Unconfirmed requests always pass this check. A confirmed one with token 0 is refused before
    // reaching the processor.
    const bool allowed = !confirmed || token != 0;
    const auto expectedRevision = confirmed ? std::optional<std::uint64_t>(token) : std::nullopt;
    const auto submit = [&](const ostrel::PatchState& patch, juce::String& error)
    {
        if (!allowed)
        {
            error = kStaleConfirmation;
            return false;
        }
        return processor.enqueuePatchState(
            patch, &error, {.recover = confirmed, .notifyHost = true, .expectedRevision = expectedRevision});
    };

    juce::String error;
    bool accepted = false;
    // A negative index means Init: a default patch on the baseline engine, named "Init 808". That
    // name matches no factory preset, so syncPresetSelector later shows it as Init.
    if (index < 0)
    {
        auto init = std::make_unique<ostrel::PatchState>();
        init->resetToDefault();
        init->soundEngineId = std::string(ostrel::baselineSoundContract().id);
        init->name = "Init 808";
        accepted = submit(*init, error);
    }
    else if (index >= presetCount())
    {
        error = "Factory preset index is out of range";
    }
    else
    {
        const auto preset = std::make_unique<ostrel::FactoryPreset>(
            ostrel::makeFactoryPreset(static_cast<std::size_t>(index)));
        accepted = submit(preset->patch, error);
    }

    // On acceptance syncedRevision is advanced to the processor's new revision. This keeps the
    // next refreshSoundStatus from mistaking the editor's own change for a host restore and
    // refreshing the pages twice.
    if (accepted)
    {
        shownPreset = index + 1;
        presetSelector.setSelectedId(index + kFirstPresetId, juce::dontSendNotification);
        syncedRevision = processor.soundStatus().revision;
        refreshSequence();
        refreshCurveEditor();
        requestPreview();
        return;
    }

    // On refusal the selector snaps back to what actually plays, and the error is held on the
    // status line.
    syncPresetSelector();
    showPresetRefusal(error);
    refreshSoundStatus();
}

bool GravloxEditor::submitOwnEdit(const ostrel::PatchEdit& edit, juce::String& error)
{
    // syncedRevision advances only if it was current before the edit. If the patch had already
    // changed elsewhere, the old value stays, so refreshSoundStatus still sees that change and
    // refreshes the pages.
    const bool upToDate = processor.soundStatus().revision == syncedRevision;
    if (!processor.submitEdit(edit, &error))
        return false;
    if (upToDate)
        syncedRevision = processor.soundStatus().revision;
    return true;
}

void GravloxEditor::showPresetRefusal(const juce::String& text)
{
    // The SEQUENCE page's step hint shows refusals too; the header shows it where the user is.
    stepHintLabel.setText(text, juce::dontSendNotification);
    presetRefusal = text;
    // The deadline is compared against the same millisecond counter in refreshSoundStatus.
    presetRefusalUntil = juce::Time::getMillisecondCounter() + kRefusalMilliseconds;
}

void GravloxEditor::refreshSoundStatus()
{
    const auto status = processor.soundStatus();
    const bool retained = status.stateRetained;
    const auto engine = fromUtf8(status.engineName);
    const auto message = fromUtf8(status.message);
    const auto required = fromUtf8(status.requiredEngineId);

    // A refused preset choice holds the line for a few seconds; the rules below resume after.
    const bool showingRefusal =
        presetRefusal.isNotEmpty() && juce::Time::getMillisecondCounter() < presetRefusalUntil;
    // An expired refusal is dropped, so it cannot reappear on a later refresh.
    if (!showingRefusal)
        presetRefusal.clear();
    // Priority, highest first: a live refusal, then retained state, then unreadable settings, then
    // unverified provenance, and otherwise the engine name marked PROTECTED.
    soundStatusLabel.setText(showingRefusal                ? presetRefusal
                             : retained                    ? juce::String("Saved sound unavailable")
                             : status.settingsUnreadable   ? juce::String("Settings unreadable / Init")
                             : status.provenanceUnverified ? engine + " / Legacy source unverified"
                                                           : engine + " / PROTECTED",
                             juce::dontSendNotification);
    soundStatusLabel.setTooltip(message);
    soundStatusLabel.setColour(juce::Label::textColourId,
                               showingRefusal || retained                               ? theme::hot
                               : status.settingsUnreadable || status.provenanceUnverified ? theme::hotSoft
                                                                                          : theme::muted);

    // The description is rebuilt and repainted only when the retained flag or the required engine
    // changes, not on every refresh.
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
    applyExportButtonsEnabled(retained);

    // While state is retained no item stands for what plays, so the selector is left empty and
    // shownPreset is -1.
    if (retained)
    {
        shownPreset = -1;
        presetSelector.setSelectedId(0, juce::dontSendNotification);
    }
    else if (wasRetained || status.revision != syncedRevision)
    {
        // Leaving a retained state, or a patch the host restored: show what now plays. A preset
        // chosen here has already refreshed the pages. A step or curve edit still waiting to be
        // committed keeps its controls; it commits onto the new patch next.
        const bool changedElsewhere = status.revision != syncedRevision;
        // Pages whose edit is still pending keep their controls. Only a change made elsewhere
        // refreshes the pages; merely leaving the retained state resyncs the selector alone.
        syncPresetSelector();
        if (changedElsewhere)
        {
            if (!stepEditPending)
                refreshSequence();
            if (!curveEditPending)
                refreshCurveEditor();
            requestPreview();
        }
    }
    wasRetained = retained;

    if (!retained)
    {
        // Reset once the state is no longer retained, so a later retained state raises its own
        // alert.
        recoveryAlertShown = false;
    }
    else if (!recoveryAlertShown)
    {
        // Set before posting, so repeated refreshes while retained post a single alert.
        recoveryAlertShown = true;
        // Opened from a posted message: in a Linux VST3 the host builds the editor on its own thread
        // while holding the message manager's lock, and opening an alert there would wait for the
        // blocked message thread forever.
        juce::MessageManager::callAsync(
            [editor = juce::Component::SafePointer<GravloxEditor>(this), message]
            {
                // The editor may have closed before the posted message runs.
                if (editor == nullptr)
                    return;
                juce::AlertWindow::showMessageBoxAsync(
                    juce::MessageBoxIconType::WarningIcon, "Project sound unavailable",
                    message +
                        "\n\nSave a project copy, then install a compatible version. Choosing Init or a "
                        "factory preset replaces the retained state.",
                    "Keep state protected", editor.getComponent());
            });
    }
}
