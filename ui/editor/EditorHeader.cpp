/*
 * Runs the editor's top bar: the preset selector with its previous and next buttons and search,
 * undo and redo, Compare, the menu of user preset actions, the sound status line and the output
 * meter. A choice in the selector is an item id (1 Init, from 2 the factory presets, then the user
 * presets), which requestSelection turns into a whole-patch replacement through the EditSession,
 * after a confirmation prompt while a retained project state is kept. presetShown, shownUser and
 * soundName record which item stands for the playing sound, and shownId and shownName derive the
 * selector's id and text from them. refreshSoundStatus compares the model's revision with the
 * session's syncedRevision to tell edits made here from changes made elsewhere.
 */
#include "ui/editor/EditorHeader.h"

#include "model/PatchState.h"
#include "model/SoundContract.h"
#include "plugin/Utf8Text.h"
#include "presets/FactoryPresets.h"
#include "ui/controls/Theme.h"
#include "ui/editor/Caption.h"
#include "presets/UserPresetNames.h"
#include "ui/editor/EditorSettings.h"

#include <cmath>
#include <memory>
#include <optional>

namespace gravlox
{

namespace
{

// Selector item ids: 0 selects nothing, 1 is Init and factory preset i has id i + 2, so index = id
// - kFirstPresetId gives -1 for Init.
constexpr int kInitId = 1;
constexpr int kFirstPresetId = 2;
// How long a refusal holds the status line, counted on juce::Time::getMillisecondCounter.
constexpr juce::uint32 kRefusalMilliseconds = 4000;
constexpr float kSilentPeak = 0.0001f; // the readout shows "-inf dBFS" at or below it

// Refusal text for a confirmed recovery that arrives with a revision token of 0.
const char* const kStaleConfirmation = "Recovery confirmation is missing or stale";

int presetCount()
{
    // The factory count as int, so that it compares directly with the signed indices and ids used
    // here.
    return static_cast<int>(ostrel::factoryPresetCount());
}

} // namespace

EditorHeader::EditorHeader(EditSession& editSession) : session(editSession), model(editSession.model)
{
    soundStatusLabel.setComponentID("sound-status");
    soundStatusLabel.setFont(theme::font(10.5f, true));
    soundStatusLabel.setJustificationType(juce::Justification::centred);
    outputMeter.setTitle("Output level");
    outputMeter.setTooltip(
        "Output level of the plug-in: the bar falls back, the marker holds the recent peak");
    peakLabel.setFont(theme::font(11.5f, true));
    peakLabel.setColour(juce::Label::textColourId, theme::muted);
    peakLabel.setJustificationType(juce::Justification::centredRight);
    peakLabel.setText("-inf dBFS", juce::dontSendNotification);
    peakLabel.setTooltip("Recent output peak in dBFS: 0 dBFS is full scale");
    styleCaption(outputCaption, "OUTPUT");
    outputCaption.setTooltip("Output level of the plug-in");
    outputCaption.setJustificationType(juce::Justification::centredLeft);
    // Children added in one pass; presetsButton and compareButton are added further down, with
    // their own setup.
    for (auto* c : std::initializer_list<juce::Component*>{&previousButton, &nextButton, &undoButton, &redoButton,
                                                            &selector, &soundStatusLabel, &outputMeter, &peakLabel,
                                                            &outputCaption})
        addAndMakeVisible(c);

    undoButton.setComponentID("undo");
    undoButton.setTitle("Undo");
    // Undo and redo go through stepHistory, which shows a refusal only when it carries text.
    undoButton.onClick = [this] { stepHistory(false); };
    redoButton.setComponentID("redo");
    redoButton.setTitle("Redo");
    redoButton.onClick = [this] { stepHistory(true); };
    // Neither button takes keyboard focus on a click, so focus stays with the component that held
    // it.
    for (auto* b : {&undoButton, &redoButton})
        b->setWantsKeyboardFocus(false);
    // Brings the enabled states and tooltips in line with the session's history from the start.
    refreshHistoryButtons();

    previousButton.setTitle("Previous preset");
    previousButton.setTooltip("Previous preset");
    previousButton.onClick = [this] { stepPreset(-1); };
    nextButton.setTitle("Next preset");
    nextButton.setTooltip("Next preset");
    nextButton.onClick = [this] { stepPreset(1); };

    selector.setComponentID("preset-selector");
    selector.setTitle("Factory preset");
    selector.setDescription("Browse factory patches by collection, then edit the sound and pattern");
    selector.setTooltip(selector.getDescription());
    selector.setTextWhenNothingSelected("Choose a replacement sound");
    // userStore stays empty when no presets folder can be opened; the user preset actions then
    // fail with an error message instead of reading or writing files.
    userStore = openUserPresetStore();
    reloadUserPresets();
    // Any change of the selected id, from the user or from stepPreset's synchronous notification,
    // goes through requestSelection; updates made in code use dontSendNotification to avoid it.
    selector.onChange = [this] { requestSelection(selector.getSelectedId()); };
    selector.onStep = [this](int direction) { stepPreset(direction); };
    // The keep-pattern choice is read from the stored editor settings here; setKeepPattern writes
    // it back.
    keepPattern = editorSettings::keepPattern();

    presetsButton.setComponentID("preset-actions");
    presetsButton.setTitle("Preset actions");
    presetsButton.setTooltip("Save the sound as a preset of your own, rename or delete it");
    presetsButton.setWantsKeyboardFocus(false);
    presetsButton.onClick = [this] { showPresetActions(); };
    addAndMakeVisible(presetsButton);

    compareButton.setComponentID("compare");
    compareButton.setTitle("Compare");
    compareButton.setTooltip("Compare the edited sound with the sound as loaded or saved");
    compareButton.setWantsKeyboardFocus(false);
    compareButton.onClick = [this]
    {
        juce::String error;
        // An empty error shows nothing; the name is refreshed either way, so the edited mark and
        // the button's toggle state follow the session.
        if (!session.toggleCompare(error) && error.isNotEmpty())
            showRefusal(error);
        refreshShownName();
    };
    addAndMakeVisible(compareButton);
}

void EditorHeader::openSearch()
{
    // The search's callback can run after the header has gone; the SafePointer then reads null and
    // the callback does nothing.
    const juce::Component::SafePointer<EditorHeader> header(this);
    auto search = std::make_unique<PresetSearch>(presetMenu::searchEntries(model, userPresets),
                                                 [header](int id)
                                                 {
                                                     if (header == nullptr)
                                                         return;
                                                     header->closeSearch();
                                                     // The search is closed in any case; only a positive
                                                     // id is passed on as a selection.
                                                     if (id > 0)
                                                         header->requestSelection(id);
                                                 });
    auto* shown = search.get();
    // Pointing at the middle of the selector's lower edge, so the call-out opens below it.
    const auto under = selector.getScreenBounds();
    // The anchor is an 8 by 2 pixel rectangle at the bottom centre of the selector in screen
    // coordinates, since no parent component is given.
    searchBox = &juce::CallOutBox::launchAsynchronously(
        std::move(search), juce::Rectangle<int>(under.getCentreX() - 4, under.getBottom() - 2, 8, 2), nullptr);
    // The call-out draws with the editor's look; the destructor clears it again before deleting
    // the box.
    searchBox->setLookAndFeel(&getLookAndFeel());
    // Typing goes to the search field straight away.
    shown->field().grabKeyboardFocus();
}

void EditorHeader::closeSearch()
{
    if (searchBox != nullptr)
        searchBox->dismiss();
}

PresetSearch* EditorHeader::openedSearch() const
{
    // The PresetSearch is the call-out's first child, as openSearch launched it; null when no
    // call-out is open or its child is of another type.
    return searchBox != nullptr ? dynamic_cast<PresetSearch*>(searchBox->getChildComponent(0)) : nullptr;
}

void EditorHeader::reloadUserPresets()
{
    userPresets.clear();
    if (userStore.has_value())
    {
        std::string error;
        // A failed listing leaves no user presets rather than a partial list; the store's error is
        // dropped.
        if (!userStore->list(userPresets, &error))
            userPresets.clear();
    }
    // After refilling, the shown item's id is selected again without notification, so
    // requestSelection is not triggered; an id of 0 leaves nothing selected.
    presetMenu::fill(selector, model, userPresets);
    const int id = shownId();
    if (id > 0)
        selector.setSelectedId(id, juce::dontSendNotification);
    refreshShownName();
}

int EditorHeader::shownId() const
{
    // A shown user preset wins while its name is still in the list: the third gives
    // kFirstUserPresetId + 2. Otherwise presetShown maps back to an id: -1 gives 0 (nothing), 0
    // gives 1 (Init), and factory preset 4 (presetShown 5) gives 6.
    if (shownUser.isNotEmpty())
        for (std::size_t k = 0; k < userPresets.size(); ++k)
            if (toJuce(userPresets[k].name) == shownUser)
                return presetMenu::kFirstUserPresetId + static_cast<int>(k);
    return std::max(presetShown + 1, 0);
}

void EditorHeader::setKeepPattern(bool keep)
{
    // The same value again changes nothing: no write to the settings, no callback.
    if (keep == keepPattern)
        return;
    keepPattern = keep;
    editorSettings::setKeepPattern(keep);
    if (onKeepPatternChanged)
        onKeepPatternChanged(keep);
}

void EditorHeader::keepCurrentPattern(ostrel::PatchState& patch) const
{
    // Copies the current pattern and the sequencer's enabled, swing, rate and length parameters
    // into a patch that is about to be loaded, so the load changes the sound but leaves the
    // pattern and its playback settings as they were.
    patch.pattern = model.editableParts().pattern;
    for (const auto id : {ostrel::ParameterId::SequencerEnabled, ostrel::ParameterId::SequencerSwing,
                          ostrel::ParameterId::SequencerRate, ostrel::ParameterId::SequencerLength})
        patch.parameters[ostrel::parameterIndex(id)] = model.parameter(id).getValue();
}

EditorHeader::~EditorHeader()
{
    // The search's call-out draws with the editor's look, which goes with the editor.
    if (auto* box = searchBox.getComponent())
    {
        box->setLookAndFeel(nullptr);
        // Deleted at once instead of dismissed, because a dismissal completes later, when the look
        // it draws with may already be gone.
        delete box;
    }
}

void EditorHeader::stepHistory(bool forward)
{
    juce::String error;
    // Redo when forward, undo otherwise; an empty error is the nothing-to-do case and shows
    // nothing.
    const bool applied = forward ? session.redo(error) : session.undo(error);
    if (!applied && error.isNotEmpty())
    {
        showRefusal(error);
        // Redrawn at once, so the refusal appears without waiting for the next status refresh.
        refreshSoundStatus();
    }
}

void EditorHeader::refreshHistoryButtons()
{
    // The tooltip adds the shortcut to the session's description, as in "Undo step 7 pitch
    // (Ctrl+Z)"; the accessible description carries it without the shortcut.
    const auto undoText = session.undoDescription();
    const auto redoText = session.redoDescription();
    undoButton.setEnabled(session.canUndo());
    undoButton.setTooltip(undoText + " (Ctrl+Z)");
    undoButton.setDescription(undoText);
    redoButton.setEnabled(session.canRedo());
    redoButton.setTooltip(redoText + " (Ctrl+Shift+Z)");
    redoButton.setDescription(redoText);
}

juce::String EditorHeader::shownName() const
{
    // A factory preset takes its name from the model; Init and any other sound use soundName, and
    // an empty name reads "Untitled". The edited mark " *" is stripped again by askToSaveAs.
    const auto name = presetShown > 0  ? model.factoryPresetName(static_cast<std::size_t>(presetShown - 1))
                      : soundName.isEmpty() ? juce::String("Untitled")
                                            : soundName;
    return shownEdited ? name + " *" : name;
}

void EditorHeader::refreshShownName()
{
    // While a retained state is kept, the selector stays blank and the Compare button keeps its
    // last state.
    if (model.soundStatus().stateRetained)
        return;
    shownEdited = session.isEdited();
    selector.showText(shownName());
    compareButton.setEnabled(session.canCompare());
    compareButton.setToggleState(session.comparing(), juce::dontSendNotification);
}

void EditorHeader::stepPreset(int direction)
{
    // From the preset shown, edited or not (the selector's own id reads 0 while its text carries
    // the edited mark): the factory presets, then the user's.
    const auto order = presetMenu::steppingOrder(presetCount(), userPresets);
    // sendNotificationSync routes the new id through onChange to requestSelection at once, as if
    // the user had picked it.
    selector.setSelectedId(presetMenu::stepped(order, shownId(), direction), juce::sendNotificationSync);
}

void EditorHeader::syncPresetSelector()
{
    const auto status = model.soundStatus();
    // From here on, refreshSoundStatus treats only later revisions as changes made elsewhere.
    session.syncedRevision = status.revision;
    if (status.stateRetained)
    {
        // No item and no name stand for a retained state.
        presetShown = -1;
        selector.setSelectedId(0, juce::dontSendNotification);
        return;
    }

    // A sound no item stands for (a project's own sound, a user preset) selects nothing and
    // shows its own name: the selector never names a sound that is not playing.
    soundName = toJuce(model.snapshotForExport().name);
    // Init is recognised by its patch name and given presetShown 0; a factory preset whose name
    // matches soundName overrides this with its index + 1.
    presetShown = soundName == ostrel::kInitPatchName ? 0 : -1;
    shownUser.clear();
    for (int i = 0; i < presetCount(); ++i)
        if (model.factoryPresetName(static_cast<std::size_t>(i)) == soundName)
        {
            presetShown = i + 1;
            break;
        }
    // A user preset is shown only when no factory preset matched and an available entry in the
    // list has exactly this name.
    if (presetShown < 0)
        for (const auto& entry : userPresets)
            if (entry.available && toJuce(entry.name) == soundName)
                shownUser = soundName;
    selector.setSelectedId(shownId(), juce::dontSendNotification);
    refreshShownName();
}

void EditorHeader::requestPresetSelection(int index)
{
    // Entry point by factory index: index 0 becomes id 2.
    requestSelection(index + kFirstPresetId);
}

void EditorHeader::requestSelection(int selectedId)
{
    // index only means something for Init and factory ids; applySelection works out a user preset
    // from the id itself.
    const int index = selectedId - kFirstPresetId;
    if (selectedId == presetMenu::kSearchId)
    {
        // The search item is not a sound: the selector goes back to the shown item before the
        // search opens.
        selector.setSelectedId(shownId(), juce::dontSendNotification);
        refreshShownName();
        openSearch();
        return;
    }
    // Id 0 (nothing selected) and any id below Init are ignored.
    if (selectedId < kInitId)
        return;
    // The sound shown again: nothing to do, unless it was edited, when it is loaded afresh.
    if (selectedId == shownId() && !session.isEdited())
    {
        refreshShownName();
        return;
    }

    const auto status = model.soundStatus();
    if (!status.stateRetained)
    {
        // Without a retained state, the choice applies at once, unconfirmed and with no expected
        // revision.
        applyPresetSelection(index, false, 0);
        return;
    }

    // The choice only takes effect once confirmed; until then the selector shows what plays.
    selector.setSelectedId(shownId(), juce::dontSendNotification);

    const juce::Component::SafePointer<EditorHeader> header(this);
    // The revision at the time of asking is the token; it goes to replacePatch as the expected
    // revision of the state being replaced.
    const std::uint64_t token = status.revision;
    juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::WarningIcon, "Replace retained project state?",
        toJuce(status.message) +
            "\n\nReplacing it here permanently removes these unread bytes from this plug-in instance. Save "
            "a copy of the DAW project first so you can reopen the retained state with a compatible build.",
        "Replace state", "Keep retained state", alertOwner(),
        juce::ModalCallbackFunction::create(
            [header, index, token](int result)
            {
                // Result 1 is "Replace state"; any other answer, or a header gone meanwhile,
                // leaves the retained state in place.
                if (result == 1 && header != nullptr)
                    header->applySelection(index + kFirstPresetId, true, token);
            }));
}

void EditorHeader::applyPresetSelection(int index, bool confirmed, std::uint64_t token)
{
    // Same id arithmetic as requestPresetSelection, in reverse.
    applySelection(index + kFirstPresetId, confirmed, token);
}

void EditorHeader::applySelection(int id, bool confirmed, std::uint64_t token)
{
    const int index = id - kFirstPresetId;
    const int user = id - presetMenu::kFirstUserPresetId;
    // A confirmed recovery needs a nonzero token, otherwise submit refuses before reaching the
    // session; an unconfirmed choice passes no expected revision.
    const bool allowed = !confirmed || token != 0;
    const auto expectedRevision = confirmed ? std::optional<std::uint64_t>(token) : std::nullopt;
    const auto submit = [&](ostrel::PatchState& patch, juce::String& error)
    {
        // A recovery replaces a state whose pattern the editor never saw: nothing to keep.
        if (keepPattern && !confirmed)
            keepCurrentPattern(patch);
        if (!allowed)
        {
            error = kStaleConfirmation;
            return false;
        }
        const auto name = toJuce(patch.name);
        // The undo step is named "Init" for the Init item and "Load " plus the patch's own name
        // otherwise, as in "Load Kick".
        return session.replacePatch(patch,
                                    {.recover = confirmed, .notifyHost = true, .expectedRevision = expectedRevision},
                                    id == kInitId ? juce::String("Init") : "Load " + name, error);
    };

    juce::String error;
    bool accepted = false;
    // Branches by id: below 2 is Init, then a user preset within the list, then an out-of-range
    // factory index, then a factory preset.
    if (index < 0)
    {
        auto init = std::make_unique<ostrel::PatchState>();
        init->resetToDefault();
        init->soundEngineId = std::string(ostrel::baselineSoundContract().id);
        init->name = "Init 808";
        accepted = submit(*init, error);
    }
    else if (user >= 0 && static_cast<std::size_t>(user) < userPresets.size())
    {
        const auto name = userPresets[static_cast<std::size_t>(user)].name;
        auto patch = std::make_unique<ostrel::PatchState>();
        std::string readError;
        // A missing store or a failed load becomes a refusal naming the preset and giving the
        // store's reason; nothing is submitted.
        if (!userStore.has_value() || !userStore->load(name, *patch, &readError))
            error = "Preset " + toJuce(name) + " is unavailable: " + toJuce(readError);
        else
            accepted = submit(*patch, error);
    }
    else if (index >= presetCount())
    {
        error = "Factory preset index is out of range";
    }
    else
    {
        auto preset = std::make_unique<ostrel::FactoryPreset>(
            ostrel::makeFactoryPreset(static_cast<std::size_t>(index)));
        accepted = submit(preset->patch, error);
    }

    if (accepted)
    {
        // Shown by its item whatever name the loaded patch carries.
        const bool isUser = user >= 0;
        // The shown state follows the item chosen: a user preset sets presetShown to -1 and fills
        // shownUser, Init sets presetShown 0, and factory preset i sets i + 1.
        presetShown = isUser ? -1 : index + 1;
        shownUser = isUser ? toJuce(userPresets[static_cast<std::size_t>(user)].name) : juce::String();
        soundName = isUser      ? shownUser
                    : index < 0 ? juce::String(ostrel::kInitPatchName)
                                : model.factoryPresetName(static_cast<std::size_t>(index));
        selector.setSelectedId(id, juce::dontSendNotification);
        refreshShownName();
        if (onPatchReplaced)
            onPatchReplaced();
        return;
    }

    // On refusal, the selector first returns to the sound that actually plays, and then the reason
    // is shown.
    syncPresetSelector();
    showRefusal(error);
    // Puts the refusal on the status line now rather than at the next refresh.
    refreshSoundStatus();
}

void EditorHeader::showRefusal(const juce::String& text)
{
    // The SEQUENCE page's step hint shows refusals too; the header shows it where the user is.
    if (onRefused)
        onRefused(text);
    // A later refusal replaces an earlier one and restarts the 4000 ms hold.
    refusal = text;
    refusalUntil = juce::Time::getMillisecondCounter() + kRefusalMilliseconds;
}

void EditorHeader::refreshSoundStatus()
{
    const auto status = model.soundStatus();
    const bool retained = status.stateRetained;
    const auto engine = toJuce(status.engineName);
    const auto message = toJuce(status.message);
    const auto required = toJuce(status.requiredEngineId);

    // A refused preset choice holds the line for a few seconds; the rules below resume after.
    const bool showingRefusal = refusal.isNotEmpty() && juce::Time::getMillisecondCounter() < refusalUntil;
    if (!showingRefusal)
        refusal.clear();
    // Precedence of the line: a refusal still held, then a retained state, then unreadable
    // settings, then unverified provenance, and otherwise the engine name with PROTECTED.
    soundStatusLabel.setText(showingRefusal                ? refusal
                             : retained                    ? juce::String("Saved sound unavailable")
                             : status.settingsUnreadable   ? juce::String("Settings unreadable / Init")
                             : status.provenanceUnverified ? engine + " / Legacy source unverified"
                                                           : engine + " / PROTECTED",
                             juce::dontSendNotification);
    // The plain line names the sound engine version the patch was made for; "PROTECTED" says that
    // a project state this build cannot play would be kept unchanged instead of overwritten.
    soundStatusLabel.setTooltip(message.isNotEmpty()
                                    ? message
                                    : "Sound engine version of this patch. PROTECTED: a project state "
                                      "this build cannot play is kept unchanged, never overwritten.");
    // Same precedence for the colour: hot for a refusal or a retained state, hotSoft for the two
    // warnings, muted otherwise.
    soundStatusLabel.setColour(juce::Label::textColourId,
                               showingRefusal || retained                               ? theme::hot
                               : status.settingsUnreadable || status.provenanceUnverified ? theme::hotSoft
                                                                                          : theme::muted);

    // Reported on each refresh, retained or not, together with the engine id that the retained
    // state requires.
    if (onRetainedState)
        onRetainedState(retained, required);

    if (retained)
    {
        // While retained, nothing is selected and refreshShownName leaves the selector's text
        // alone.
        presetShown = -1;
        selector.setSelectedId(0, juce::dontSendNotification);
    }
    else if (wasRetained || status.revision != session.syncedRevision)
    {
        // Leaving a retained state, or a patch the host restored: show what now plays. A preset
        // chosen here has already refreshed the pages.
        const bool changedElsewhere = status.revision != session.syncedRevision;
        syncPresetSelector();
        // Only a revision the session has not synced is reported; merely leaving a retained state
        // resyncs the selector without the callback.
        if (changedElsewhere && onPatchChangedElsewhere)
            onPatchChangedElsewhere();
    }
    // Remembered so that the first refresh after a retained state resyncs even when the revision
    // matches.
    wasRetained = retained;
    if (!retained)
        refreshShownName();

    if (!retained)
    {
        // Leaving the retained state re-arms the alert for the next time one appears.
        recoveryAlertShown = false;
    }
    else if (!recoveryAlertShown)
    {
        // Set before posting, so repeated refreshes while retained post at most one alert.
        recoveryAlertShown = true;
        // Opened from a posted message: in a Linux VST3 the host builds the editor on its own thread
        // while holding the message manager's lock, and opening an alert there would wait for the
        // blocked message thread forever.
        juce::MessageManager::callAsync(
            [editor = juce::Component::SafePointer<EditorHeader>(this), message]
            {
                if (editor == nullptr)
                    return;
                juce::AlertWindow::showMessageBoxAsync(
                    juce::MessageBoxIconType::WarningIcon, "Project sound unavailable",
                    message +
                        "\n\nSave a project copy, then install a compatible version. Choosing Init or a "
                        "factory preset replaces the retained state.",
                    "Keep state protected", editor->alertOwner());
            });
    }
}

juce::Component* EditorHeader::alertOwner()
{
    // Alerts are centred on the whole window, not on the header.
    auto* parent = getParentComponent();
    return parent != nullptr ? parent : this;
}

bool EditorHeader::atRest() const noexcept
{
    // True once the meter bar and its hold marker have fallen to 0, the readout shows "-inf dBFS"
    // and no refusal text is held, so nothing shown here is still falling or waiting to expire.
    return outputMeter.level <= 0.0f && outputMeter.peakHold <= 0.0f && displayPeak <= kSilentPeak &&
           refusal.isEmpty();
}

void EditorHeader::updateMeter()
{
    const float peak = model.takeOutputPeak();

    const float level = outputMeter.level;
    const float hold = outputMeter.peakHold;
    // The meter is repainted only when takePeak moved the bar or the hold marker.
    outputMeter.takePeak(peak);
    if (outputMeter.level != level || outputMeter.peakHold != hold)
        outputMeter.repaint(); // an idle meter costs no drawing

    // The readout falls by a factor of 0.9 per call unless a higher peak arrives: a peak of 0.5
    // reads 20 * log10(0.5) = -6.0 dBFS, and after ten quiet calls 0.174 reads -15.2 dBFS. A peak
    // at or below 0.0001 (-80 dB) reads "-inf dBFS", and the printed value never goes below -100.
    displayPeak = std::max(displayPeak * 0.9f, peak);
    const auto text = displayPeak > kSilentPeak
                          ? juce::String(std::max(20.0f * std::log10(displayPeak), -100.0f), 1) + " dBFS"
                          : juce::String("-inf dBFS");
    peakLabel.setText(text, juce::dontSendNotification);
}

namespace
{

constexpr int kMargin = 22;      // left and right, as the editor's
constexpr int kBrandWidth = 260; // the wordmark's room
constexpr int kMeterWidth = 220; // at most; a quarter of what the wordmark leaves
constexpr int kMeterBlockHeight = 44;
constexpr int kPresetBlockHeight = 74;
constexpr int kPresetBlockWidth = 560; // at most
constexpr int kMeterGap = 24;          // between the preset block and the meter
constexpr int kStepButtonWidth = 40;
constexpr int kSelectorGap = 6;
constexpr int kWordmarkTop = 32;
constexpr int kHistoryButtonWidth = 44; // undo and redo, at the status line's left end
constexpr int kHistoryButtonGap = 4;
constexpr int kWordmarkHeight = 34;

juce::Font wordmarkFont()
{
    return theme::font(27.0f, true).withExtraKerningFactor(-0.03f);
}

} // namespace

void EditorHeader::resized()
{
    // Clamped so that a very small header still yields widths that are not negative.
    const int contentWidth = std::max(getWidth() - 2 * kMargin, 0);
    const int height = std::max(getHeight(), 12);

    const int brand = std::min(contentWidth, kBrandWidth);
    int rest = contentWidth - brand;
    // The meter takes a quarter of what the wordmark leaves, at most 220 px: at a width of 1000,
    // the content is 956, the brand 260, rest 696 and the meter 174 px.
    const int meterWidth = std::min(rest / 4, kMeterWidth);
    const int meterTop = (height - kMeterBlockHeight) / 2;
    const int meterX = kMargin + contentWidth - meterWidth;
    peakLabel.setBounds(meterX, meterTop + 12, meterWidth + 4, 20);
    outputCaption.setBounds(meterX - 4, meterTop + 12, meterWidth + 4, 20);
    outputMeter.setBounds(meterX, meterTop + 36, meterWidth, 8);

    // The preset block, centred between the wordmark and the meter.
    rest -= meterWidth + std::min(rest - meterWidth, kMeterGap);
    const int blockWidth = std::min(rest, kPresetBlockWidth);
    const int blockX = kMargin + brand + (rest - blockWidth) / 2;
    const int blockTop = (height - kPresetBlockHeight) / 2;
    // Undo and redo at the status line's left end; the line keeps the same room free at its
    // right end, so that it stays centred over the selector.
    const int historyWidth = std::min(kHistoryButtonWidth, blockWidth / 6);
    undoButton.setBounds(blockX, blockTop + 11, historyWidth, 20);
    redoButton.setBounds(blockX + historyWidth + kHistoryButtonGap, blockTop + 11, historyWidth, 20);
    const int statusInset = 2 * (historyWidth + kHistoryButtonGap);
    // PRESET and A/B in the same room at the right end.
    const int rightRoom = statusInset - kHistoryButtonGap;
    // With a rightRoom of 92, Compare gets 30 px and the preset actions button 58 px, together the
    // same room the undo pair takes at the left.
    const int compareWidth = rightRoom / 3;
    presetsButton.setBounds(blockX + blockWidth - rightRoom, blockTop + 11, rightRoom - compareWidth - kHistoryButtonGap,
                            20);
    compareButton.setBounds(blockX + blockWidth - compareWidth, blockTop + 11, compareWidth, 20);
    soundStatusLabel.setBounds(blockX + statusInset, blockTop + 12, std::max(blockWidth - 2 * statusInset, 0), 18);
    // The step buttons are 40 px unless there is less room; the selector takes what is left
    // between them less two 6 px gaps, never less than 0.
    const int previousWidth = std::min(rest, kStepButtonWidth);
    const int nextWidth = std::min(blockWidth - previousWidth, kStepButtonWidth);
    previousButton.setBounds(blockX, blockTop + 34, previousWidth, 40);
    nextButton.setBounds(blockX + blockWidth - nextWidth, blockTop + 34, nextWidth, 40);
    selector.setBounds(blockX + previousWidth + kSelectorGap, blockTop + 34,
                       std::max(blockWidth - previousWidth - nextWidth - 2 * kSelectorGap, 0), 40);
}

void EditorHeader::paint(juce::Graphics& g)
{
    // Wordmark: "GRAVLOX " in ink, "808" in the accent right after it.
    const int brand = std::min(std::max(getWidth() - 2 * kMargin, 0), kBrandWidth);
    const auto font = wordmarkFont();
    const juce::String name = "GRAVLOX ";
    // "808" starts at the measured width of "GRAVLOX " in the wordmark font, so the two runs join
    // with the space between them.
    const int nameWidth = juce::roundToInt(font.getStringWidthFloat(name));
    g.setFont(font);
    g.setColour(theme::ink);
    g.drawText(name, kMargin, kWordmarkTop, brand, kWordmarkHeight, juce::Justification::centredLeft, false);
    g.setColour(theme::hot);
    g.drawText("808", kMargin + nameWidth, kWordmarkTop, std::max(brand - nameWidth, 0), kWordmarkHeight,
               juce::Justification::centredLeft, false);
}

} // namespace gravlox

namespace gravlox
{

namespace
{

std::string toUtf8(const juce::String& text)
{
    // juce::String::toStdString yields UTF-8.
    return text.toStdString();
}

// An alert with one text field, answered asynchronously: `onName` gets the typed text when
// the user confirms.
void askForName(juce::Component* owner, const juce::String& title, const juce::String& message,
                const juce::String& initial, const juce::String& confirm,
                std::function<void(const juce::String&)> onName)
{
    // Created with new; the final true passed to enterModalState deletes the window once
    // dismissed, after the callback has read its text.
    auto* window = new juce::AlertWindow(title, message, juce::MessageBoxIconType::NoIcon, owner);
    window->addTextEditor("name", initial, "Name");
    // Return confirms with result 1 and Escape cancels with 0; only result 1 calls onName.
    window->addButton(confirm, 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    window->enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [window, onName = std::move(onName)](int result)
                                {
                                    if (result == 1)
                                        onName(window->getTextEditorContents("name"));
                                }),
                            true);
    // Typing replaces the suggestion at once.
    if (auto* field = window->getTextEditor("name"))
    {
        field->grabKeyboardFocus();
        field->selectAll();
    }
}

} // namespace

bool EditorHeader::saveUserPreset(const juce::String& name, bool overwrite, bool* nameTaken)
{
    // Returns true when the preset was written. nameTaken reports the store's name-taken answer,
    // and that case shows no refusal, because the callers then ask whether to replace.
    std::string error;
    bool taken = false;
    bool saved = false;
    std::string checked;
    if (!userStore.has_value())
        error = "No folder for user presets: neither XDG_DATA_HOME nor a home folder is set";
    else if (ostrel::normaliseUserPresetName(toUtf8(name), checked, &error))
    {
        // Saves the patch as the model exports it, so the pattern goes with the sound.
        auto patch = std::make_unique<ostrel::PatchState>(model.snapshotForExport());
        saved = userStore->save(checked, *patch, overwrite, &error, &taken);
    }
    if (nameTaken != nullptr)
        *nameTaken = taken;
    if (!saved)
    {
        if (!taken)
            showRefusal(toJuce(error));
        return false;
    }
    // The sound is now that preset, unedited, and carries its name (into the host's project too).
    nameSoundAfterUserPreset(checked);
    // No factory item stands for the sound any more, and the session takes it as the unedited
    // reference for the edited mark and Compare.
    presetShown = -1;
    session.markUnedited();
    showUserPresetInSelector();
    return true;
}

bool EditorHeader::renameUserPreset(const juce::String& to, bool overwrite, bool* nameTaken)
{
    std::string error;
    bool taken = false;
    std::string checked;
    bool renamed = false;
    // Renames only the user preset currently shown; shownUser holds its old name.
    if (shownUser.isEmpty() || !userStore.has_value())
        error = "No user preset is shown";
    else if (ostrel::normaliseUserPresetName(toUtf8(to), checked, &error))
        renamed = userStore->rename(toUtf8(shownUser), checked, overwrite, &error, &taken);
    if (nameTaken != nullptr)
        *nameTaken = taken;
    if (!renamed)
    {
        if (!taken)
            showRefusal(toJuce(error));
        return false;
    }
    nameSoundAfterUserPreset(checked);
    showUserPresetInSelector();
    return true;
}

void EditorHeader::nameSoundAfterUserPreset(const std::string& name)
{
    // Renames the playing patch first, then points shownUser and soundName at the new name.
    renamePlayingSound(name);
    shownUser = toJuce(name);
    soundName = shownUser;
}

void EditorHeader::showUserPresetInSelector()
{
    // Relists the store, so the saved or renamed preset is in the menu before its id is looked up.
    reloadUserPresets();
    selector.setSelectedId(shownId(), juce::dontSendNotification);
    refreshShownName();
}

void EditorHeader::renamePlayingSound(const std::string& name)
{
    // Works on a copy of the exported patch; an unchanged name enqueues nothing.
    auto patch = std::make_unique<ostrel::PatchState>(model.snapshotForExport());
    if (patch->name == name)
        return;
    patch->name = name;
    juce::String error;
    // The rename is made here: when the pages were up to date before it, syncedRevision moves on,
    // so refreshSoundStatus does not take it for a change made elsewhere. The host is not
    // notified.
    const bool upToDate = model.soundStatus().revision == session.syncedRevision;
    if (model.enqueuePatchState(*patch, &error,
                                {.recover = false, .notifyHost = false, .expectedRevision = std::nullopt}) &&
        upToDate)
        session.syncedRevision = model.soundStatus().revision;
}

bool EditorHeader::deleteUserPreset()
{
    std::string error;
    // Fails with the store's reason or, when the store gave none, with "No user preset is shown".
    if (shownUser.isEmpty() || !userStore.has_value() || !userStore->remove(toUtf8(shownUser), &error))
    {
        showRefusal(error.empty() ? juce::String("No user preset is shown") : toJuce(error));
        return false;
    }
    // The sound plays on under its own name.
    shownUser.clear();
    reloadUserPresets();
    // The sound keeps playing, but no item stands for it any more, so nothing is selected.
    selector.setSelectedId(0, juce::dontSendNotification);
    refreshShownName();
    return true;
}

void EditorHeader::showPresetActions()
{
    // Both Save items are disabled while a retained state is kept; Rename and Delete need a shown
    // user preset.
    const bool retained = model.soundStatus().stateRetained;
    const bool userShown = shownUser.isNotEmpty();
    juce::PopupMenu menu;
    menu.addItem(userShown ? "Save \"" + shownUser + "\"" : juce::String("Save"), !retained, false,
                 [this, userShown]
                 {
                     // With a user preset shown, Save overwrites it under the same name; otherwise
                     // it asks for a name.
                     if (userShown)
                         saveUserPreset(shownUser, true);
                     else
                         askToSaveAs();
                 });
    menu.addItem("Save As...", !retained, false, [this] { askToSaveAs(); });
    menu.addItem("Rename...", userShown, false, [this] { askToRename(); });
    menu.addItem("Delete...", userShown, false, [this] { askToDelete(); });
    menu.addSeparator();
    // The tick shows keepPattern, and choosing the item flips it.
    menu.addItem("Keep pattern when loading", true, keepPattern, [this] { setKeepPattern(!keepPattern); });
    menu.setLookAndFeel(&getLookAndFeel());
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&presetsButton));
}

void EditorHeader::askToSaveAs()
{
    const juce::Component::SafePointer<EditorHeader> header(this);
    // Suggests the shown name without its edited mark; "Untitled" gives an empty field instead.
    const auto suggestion = shownName().upToFirstOccurrenceOf(" *", false, false);
    askForName(alertOwner(), "Save preset", "Save the current sound and pattern as a preset of your own.",
               suggestion == "Untitled" ? juce::String() : suggestion, "Save",
               [header](const juce::String& name)
               {
                   if (header == nullptr)
                       return;
                   bool taken = false;
                   // Only a taken name leads on to the replace question; saveUserPreset has
                   // already shown any other failure.
                   if (!header->saveUserPreset(name, false, &taken) && taken)
                       header->askToReplace(name.trim(), false);
               });
}

void EditorHeader::askToRename()
{
    const juce::Component::SafePointer<EditorHeader> header(this);
    askForName(alertOwner(), "Rename preset", "A new name for \"" + shownUser + "\".", shownUser, "Rename",
               [header](const juce::String& name)
               {
                   if (header == nullptr)
                       return;
                   bool taken = false;
                   // Same flow as Save As: a taken name asks whether to replace, with renaming
                   // set.
                   if (!header->renameUserPreset(name, false, &taken) && taken)
                       header->askToReplace(name.trim(), true);
               });
}

void EditorHeader::askToReplace(const juce::String& name, bool renaming)
{
    const juce::Component::SafePointer<EditorHeader> header(this);
    // A free name like the typed one, offered as the alternative; empty when no store is open.
    const auto other = userStore.has_value() ? toJuce(userStore->freeNameLike(toUtf8(name))) : juce::String();
    juce::AlertWindow::showYesNoCancelBox(
        juce::MessageBoxIconType::QuestionIcon, "Replace preset?",
        "A preset named \"" + name + "\" already exists. Replace it, or keep it and use \"" + other + "\"?",
        "Replace", "Use \"" + other + "\"", "Cancel", alertOwner(),
        juce::ModalCallbackFunction::create(
            [header, name, other, renaming](int result)
            {
                // The yes/no/cancel box answers 1 for Replace, 2 for the alternative name and 0
                // for Cancel; Replace overwrites, the alternative does not.
                if (header == nullptr || result == 0)
                    return;
                const auto chosen = result == 1 ? name : other;
                if (renaming)
                    header->renameUserPreset(chosen, result == 1);
                else
                    header->saveUserPreset(chosen, result == 1);
            }));
}

void EditorHeader::askToDelete()
{
    const juce::Component::SafePointer<EditorHeader> header(this);
    juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::WarningIcon, "Delete preset?",
        "\"" + shownUser + "\" is removed from your presets folder. The sound keeps playing until you load another.",
        "Delete", "Cancel", alertOwner(),
        juce::ModalCallbackFunction::create(
            [header](int result)
            {
                // Deletes only on "Delete", and only while the header still exists.
                if (header != nullptr && result == 1)
                    header->deleteUserPreset();
            }));
}

} // namespace gravlox
