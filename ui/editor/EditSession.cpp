/*
 * Turns the editor's own edits, parameter gestures and patch replacements into undo steps.
 * beginAction snapshots the sound, and endAction records a before and after step once no enclosing
 * action is still open. submitOwnEdit can also fold repeated edits of one drag into the last step.
 * Undo, redo and Compare go through restore, which either reloads a whole patch with host-notified
 * gestures or reapplies only the editable parts and parameters that differ. The unedited record
 * and loadedSound decide what counts as edited and what Compare returns to.
 */
#include "ui/editor/EditSession.h"

#include <cmath>
#include <utility>
#include <vector>

namespace gravlox
{

namespace
{

// Edits of one drag are joined while they follow each other this closely (a page commits a
// dragged knob's edit on its next timer tick, after the button may have been released).
constexpr juce::uint32 kJoinMilliseconds = 250;

ostrel::ParameterId idAt(std::size_t index)
{
    return static_cast<ostrel::ParameterId>(index);
}

bool sameValue(float a, float b)
{
    // Normalised values closer than 1e-6 count as equal, so tiny float differences do not register
    // as changes.
    return std::abs(a - b) <= 1.0e-6f;
}

// "Step 7 pitch" reads "step 7 pitch" after "Undo "; names that begin with an abbreviation
// ("LFO rate") keep it.
juce::String inSentence(const juce::String& name)
{
    // The second character decides: "LFO rate" has an uppercase F and is returned unchanged, while
    // "Step 7 pitch" has a t and becomes "step 7 pitch".
    if (name.length() > 1 && juce::CharacterFunctions::isUpperCase(name[1]))
        return name;
    return name.substring(0, 1).toLowerCase() + name.substring(1);
}

juce::Time lastMousePress()
{
    // The press time identifies a mouse gesture: two edits with the same press came from one drag.
    return juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime();
}

} // namespace

EditSession::EditSession(EditorModel& editorModel) : model(editorModel)
{
    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
        model.parameter(idAt(i)).addListener(this);
    // The sound at construction becomes the first unedited reference and the Compare target.
    markUnedited();
}

EditSession::~EditSession()
{
    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
        model.parameter(idAt(i)).removeListener(this);
}

SoundSnapshot EditSession::capture() const
{
    return SoundSnapshot(model.snapshotForExport());
}

bool EditSession::submitOwnEdit(const ostrel::PatchEdit& edit, const juce::String& name, juce::String& error)
{
    const auto press = lastMousePress();
    const auto now = juce::Time::getMillisecondCounter();
    // Joining needs all of these: no open action, a last step recorded alone, the same name, the
    // same nonzero mouse press, and under 250 ms since the last edit. A knob committed on the tick
    // after release still joins.
    const bool joinsLastStep = !actionOpen() && lastStepJoinable && name == lastEditName &&
                               press == lastEditPress && press != juce::Time() &&
                               now - lastEditMilliseconds < kJoinMilliseconds;
    if (!joinsLastStep)
        beginAction(name);

    editing = true;
    // Checked before submitting: syncedRevision advances only if the session had already seen the
    // model's latest revision, so a change made elsewhere stays unsynced.
    const bool upToDate = model.soundStatus().revision == syncedRevision;
    const bool accepted = model.submitEdit(edit, &error);
    if (accepted && upToDate)
        syncedRevision = model.soundStatus().revision;
    editing = false;

    if (joinsLastStep)
    {
        if (accepted)
        {
            // If the joined result matches the step's start, extendLast drops the step.
            history.extendLast(capture());
            historyChanged();
        }
    }
    else
    {
        // Read before endAction: with an enclosing gesture open, endAction records nothing and
        // this edit becomes part of that gesture's step.
        const bool standalone = !actionOpen();
        endAction();
        // Only a step this edit recorded alone can take the next edits of the same drag.
        lastStepJoinable = standalone && accepted && history.canUndo() && !history.canRedo();
    }
    lastEditName = name;
    lastEditPress = press;
    lastEditMilliseconds = now;
    return accepted;
}

void EditSession::beginGesture(const juce::String& name)
{
    // Starting a gesture while one is open ends and records the first one.
    if (inGesture())
        endGesture();
    beginAction(name);
    gestureName = name.isNotEmpty() ? name : juce::String("Edit");
}

void EditSession::endGesture()
{
    if (!inGesture())
        return;
    gestureName.clear();
    endAction();
}

void EditSession::beginAction(const juce::String& name)
{
    if (actionOpen())
        return; // the open action takes this one in
    actionName = name;
    actionBefore = capture();
}

void EditSession::endAction()
{
    // Returns while an action is still open, so only the outermost close records one step covering
    // everything nested in it.
    if (actionOpen() || !actionBefore.has_value())
        return;
    // Pairs the snapshot from beginAction with the sound now; history.record drops the step if the
    // two match.
    HistoryStep step{actionName, std::move(*actionBefore), capture()};
    actionBefore.reset();
    recordStep(std::move(step));
}

void EditSession::recordStep(HistoryStep step)
{
    // Any new step ends joining, so a later drag edit cannot extend a step another action
    // recorded.
    lastStepJoinable = false;
    editedSound.reset(); // any step ends a comparison; Compare sets it again after its own
    if (history.record(std::move(step)))
        historyChanged();
}

void EditSession::parameterGestureChanged(int parameterIndex, bool gestureIsStarting)
{
    // The editor's knobs and switches move on the message thread; a host that reports its own
    // gestures elsewhere records nothing here.
    if (applying || !juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;

    if (gestureIsStarting)
    {
        const auto& parameters = model.audioProcessor().getParameters();
        const auto* parameter = juce::isPositiveAndBelow(parameterIndex, parameters.size())
                                    ? parameters[parameterIndex]
                                    : nullptr;
        // The host-visible name, at most 64 characters, names the step; an out-of-range index
        // gives "Parameter".
        const juce::String name = parameter != nullptr ? parameter->getName(64) : juce::String("Parameter");
        beginAction(name);
        // The index is kept so that only a gesture which began here ends the action; an end with
        // no matching start is ignored.
        openParameterGestures.insert(parameterIndex);
        return;
    }
    if (openParameterGestures.erase(parameterIndex) > 0)
        endAction();
}

bool EditSession::replacePatch(const ostrel::PatchState& patch, const PatchReplacement& options,
                               const juce::String& name, juce::String& error)
{
    // A recovery load takes no before snapshot and clears the history instead of recording a step.
    auto before = options.recover ? std::optional<SoundSnapshot>() : std::optional<SoundSnapshot>(capture());
    // Copied before markUnedited overwrites it, so the step can give undo and redo both unedited
    // records.
    const auto uneditedBefore = unedited;
    if (!model.enqueuePatchState(patch, &error, options))
        return false;
    syncedRevision = model.soundStatus().revision;
    markUnedited();
    if (before.has_value())
        recordStep({name, std::move(*before), capture(), uneditedBefore, unedited});
    else
        clearHistory();
    return true;
}

juce::String EditSession::undoDescription() const
{
    const auto* step = history.nextUndo();
    return step != nullptr ? "Undo " + inSentence(step->name) : juce::String("Nothing to undo");
}

juce::String EditSession::redoDescription() const
{
    const auto* step = history.nextRedo();
    return step != nullptr ? "Redo " + inSentence(step->name) : juce::String("Nothing to redo");
}

bool EditSession::undo(juce::String& error)
{
    return travel(false, error);
}

bool EditSession::redo(juce::String& error)
{
    return travel(true, error);
}

bool EditSession::travel(bool forward, juce::String& error)
{
    error.clear();
    const auto* step = forward ? history.nextRedo() : history.nextUndo();
    // Undo and redo are refused while an action is open.
    if (step == nullptr || actionOpen())
        return false;
    // Snapshots that differ in sound mean a whole patch was replaced, as replacePatch or Compare
    // records.
    const bool wholePatch = !step->before.sameSound(step->after);
    const auto& from = forward ? step->before : step->after;
    const auto& to = forward ? step->after : step->before;
    if (!restore(from, to, error))
        return false;
    if (wholePatch)
        unedited = forward ? step->uneditedAfter : step->uneditedBefore;
    if (forward)
        history.redone();
    else
        history.undone();
    // Travel ends joining and Compare, so the next drag starts its own step.
    lastStepJoinable = false;
    editedSound.reset();
    historyChanged();
    if (onRestored)
        onRestored(wholePatch);
    return true;
}

bool EditSession::restore(const SoundSnapshot& from, const SoundSnapshot& to, juce::String& error)
{
    const juce::ScopedValueSetter<bool> quiet(applying, true);
    const bool upToDate = model.soundStatus().revision == syncedRevision;

    if (!from.sameSound(to))
    {
        // A whole patch came or went: put the other one back as a preset choice does, with the
        // parameters it moves reported to the host as gestures.
        std::vector<std::size_t> moving;
        // Parameters are compared against the live sound, not from, so a gesture is reported only
        // for those that really move.
        const auto current = capture();
        for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
            if (!sameValue(current.parameters()[i], to.parameters()[i]))
                moving.push_back(i);
        auto patch = std::make_unique<ostrel::PatchState>();
        to.restore(*patch);
        for (const auto i : moving)
            model.parameter(idAt(i)).beginChangeGesture();
        const bool accepted = model.enqueuePatchState(*patch, &error, {.recover = false, .notifyHost = true, .expectedRevision = std::nullopt});
        for (const auto i : moving)
            model.parameter(idAt(i)).endChangeGesture();
        if (!accepted)
            return false;
        syncedRevision = model.soundStatus().revision;
        return true;
    }

    // The same sound: move back only what the step changed, so that later host automation of
    // other parameters stays.
    if (from.edit() != to.edit())
    {
        if (!model.submitEdit(to.edit(), &error))
            return false;
        if (upToDate)
            syncedRevision = model.soundStatus().revision;
    }
    // Each differing parameter is set inside its own begin and end gesture; applying keeps
    // parameterGestureChanged from recording these.
    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
        if (!sameValue(from.parameters()[i], to.parameters()[i]))
            setParameterAsGesture(static_cast<int>(i), to.parameters()[i]);
    return true;
}

void EditSession::setParameterAsGesture(int index, float value)
{
    auto& parameter = model.parameter(idAt(static_cast<std::size_t>(index)));
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(value);
    parameter.endChangeGesture();
}

void EditSession::clearHistory()
{
    // Open actions and gestures are dropped too, so no half-captured step is recorded later.
    actionBefore.reset();
    openParameterGestures.clear();
    gestureName.clear();
    lastStepJoinable = false;
    if (history.size() == 0)
        return;
    history.clear();
    historyChanged();
}

void EditSession::historyChanged()
{
    if (onHistoryChanged)
        onHistoryChanged();
}

UneditedSound EditSession::readUnedited() const
{
    // Read as isEdited reads, so that an untouched sound compares equal to the last bit.
    UneditedSound sound;
    sound.edit = model.editableParts();
    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
        sound.parameters[i] = model.parameter(idAt(i)).getValue();
    return sound;
}

void EditSession::markUnedited()
{
    unedited = readUnedited();
    loadedSound = capture();
    editedSound.reset();
}

bool EditSession::toggleCompare(juce::String& error)
{
    error.clear();
    if (actionOpen() || !canCompare())
        return false;
    const auto current = capture();
    // Entering Compare goes to the loaded sound; leaving goes back to the sound saved on entry.
    const auto target = comparing() ? *editedSound : loadedSound;
    const bool wholePatch = !current.sameSound(target);
    if (!restore(current, target, error))
        return false;
    const bool entering = !comparing();
    const auto uneditedNow = unedited;
    // Recorded before editedSound is set, because recordStep resets it.
    recordStep({"Compare", current, capture(), uneditedNow, uneditedNow});
    if (entering)
        editedSound = current;
    else
        editedSound.reset();
    if (onRestored)
        onRestored(wholePatch);
    return true;
}

bool EditSession::isEdited() const
{
    // Cast to the PatchEdit base so only the editable parts are compared with the record.
    if (static_cast<const ostrel::PatchEdit&>(model.editableParts()) != unedited.edit)
        return true;
    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
        if (!sameValue(model.parameter(idAt(i)).getValue(), unedited.parameters[i]))
            return true;
    return false;
}

} // namespace gravlox
