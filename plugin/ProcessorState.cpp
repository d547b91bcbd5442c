// The message-side half of the processor: host state, patch submission and the hand-over
// of whole patches to the audio thread, and the record of a host state that could not be used.
#include "plugin/GravloxProcessor.h"

#include "model/SoundContract.h"
#include "model/Validation.h"
#include "plugin/StateParameterNotification.h"
#include "plugin/Utf8Text.h"
#include "presets/FactoryPresets.h"
#include "state/PatchWriter.h"

#include <memory>
#include <string_view>
#include <utility>

namespace
{

using gravlox::toJuce;

constexpr const char* kEmptyHostStateMessage = "The host supplied empty plug-in state";
constexpr const char* kInvalidPatchMessage = "Patch state is invalid";
constexpr const char* kStaleConfirmationMessage =
    "Project state changed while confirmation was open; review it again";
constexpr const char* kRecoverFirstMessage =
    "Choose Init or a factory preset to recover the unread project state";

constexpr const char* kNewerSchemaText =
    "This project uses a newer saved-state format. Its original state is retained and output is muted. "
    "Open it with a compatible plug-in, or choose Init or a factory preset to recover here.";
constexpr const char* kUnreadableText =
    "This project's plug-in state could not be read. The original state is retained and output is muted. "
    "Choose Init or a factory preset to recover.";
constexpr const char* kLegacyText =
    "Legacy project state restored through Sound v1. The old state did not record a sound version, so its "
    "original engine provenance is unverified.";

void setError(juce::String* error, const char* text)
{
    if (error != nullptr)
        *error = juce::String::fromUTF8(text);
}

// A choice parameter holds only its choices. A patch value between two of them (the default
// "synth.tune" is one) becomes the choice the host parameter takes, so that the engine, the host
// and the next save hear and hold the same value from the first block, whatever the
// parameter held before. Values on a choice come back unchanged.
void holdChoicesOnTheirSteps(const GravloxProcessor& processor, ostrel::PatchState& patch)
{
    for (const auto& row : ostrel::kDescriptors)
    {
        if (!row.discrete)
            continue;
        const auto& parameter = processor.parameter(row.id);
        float& value = patch.parameters[ostrel::parameterIndex(row.id)];
        value = parameter.convertTo0to1(parameter.convertFrom0to1(value));
    }
}

} // namespace

std::string GravloxProcessor::retainedMessage(const RetainedFailedHostState& retained)
{
    switch (retained.status)
    {
    case ostrel::StateRestoreStatus::unsupportedSchema:
        return kNewerSchemaText;
    case ostrel::StateRestoreStatus::missingEngine:
        return "This project needs " + retained.requiredEngineId +
               ", which this build does not contain. Its original state is retained and output is muted. "
               "Choose Init or a factory preset to recover.";
    default:
        return kUnreadableText;
    }
}

// Under the lock: the current patch with every host value tagged with its generation laid
// over it. The pattern fields that mirror sequencer parameters follow from the result.
void GravloxProcessor::mergedSnapshot(ostrel::PatchState& out) const
{
    {
        const juce::ScopedLock lock(stateLock);
        out = currentPatch;
        out.parameters = mergedParameters();
    }
    out.pattern = ostrel::patternAsPlayed(out.pattern, out.parameters);
}

void GravloxProcessor::getStateInformation(juce::MemoryBlock& dest)
{
    // A patch is about 260 KiB: kept off the stack of whichever host thread calls this.
    auto snapshot = std::make_unique<ostrel::PatchState>();
    {
        const juce::ScopedLock lock(stateLock);
        if (retainedFailedState.has_value())
        {
            // MemoryBlock's assignment copies through memcpy even from an empty block.
            const auto& bytes = retainedFailedState->bytes;
            if (bytes.isEmpty())
                dest.reset();
            else
                dest.replaceAll(bytes.getData(), bytes.getSize());
            return;
        }
        mergedSnapshot(*snapshot);
    }

    const std::string document = ostrel::serializeState(*snapshot);
    if (document.empty())
        dest.reset();
    else
        dest.replaceAll(document.data(), document.size());
}

void GravloxProcessor::setStateInformation(const void* data, int size)
{
    if (data == nullptr || size <= 0)
    {
        retainFailedHostState(nullptr, 0, {ostrel::StateRestoreStatus::invalid, kEmptyHostStateMessage, {}});
        return;
    }

    auto patch = std::make_unique<ostrel::PatchState>();
    const std::string_view document(static_cast<const char*>(data), static_cast<std::size_t>(size));
    const auto result = ostrel::restoreSavedState(document, *patch);
    if (result.status != ostrel::StateRestoreStatus::ok)
    {
        retainFailedHostState(data, size, result);
        return;
    }

    juce::String error;
    if (!enqueuePatchState(*patch, &error,
                           {.recover = true, .notifyHost = true, .expectedRevision = std::nullopt}))
        retainFailedHostState(data, size, {ostrel::StateRestoreStatus::invalid, error.toStdString(), {}});
}

void GravloxProcessor::retainFailedHostState(const void* data, int size,
                                             const ostrel::StateRestoreResult& result)
{
    RetainedFailedHostState record;
    if (data != nullptr && size > 0)
        record.bytes.replaceAll(data, static_cast<std::size_t>(size));
    record.status = result.status;
    record.message = result.message;
    record.requiredEngineId = result.requiredEngineId;

    const juce::ScopedLock lock(stateLock);
    retainedFailedState = std::move(record);
    ++stateRevision;
    outputMuted.store(true);
}

bool GravloxProcessor::enqueuePatchState(const ostrel::PatchState& state, juce::String* error,
                                         const gravlox::PatchReplacement& options)
{
    const auto& expectedRevision = options.expectedRevision;
    if (!ostrel::validatePatchState(state))
    {
        setError(error, kInvalidPatchMessage);
        return false;
    }

    const juce::ScopedLock lock(stateLock);

    const bool retained = retainedFailedState.has_value();
    if (expectedRevision.has_value() && (!retained || *expectedRevision != stateRevision))
    {
        setError(error, kStaleConfirmationMessage);
        return false;
    }
    if (retained && !options.recover)
    {
        setError(error, kRecoverFirstMessage);
        return false;
    }

    const std::uint64_t revision = ++stateRevision;
    patchGeneration = gravlox::nextGeneration(patchGeneration);
    const std::uint32_t generation = patchGeneration;

    currentPatch = state;
    holdChoicesOnTheirSteps(*this, currentPatch);
    const auto values = currentPatch.parameters;

    // Fill the slot this side owns completely, then publish it with one exchange; the slot
    // that comes back is one the audio thread has let go of.
    auto& slot = realtimePatches.writeSlot();
    ostrel::copyRealtimePatchState(currentPatch, slot.state);
    slot.generation = generation;
    realtimePatches.publish();

    parameterGeneration.store(generation, std::memory_order_release);

    if (options.notifyHost)
    {
        // The host may call back into parameterChanged on this thread (tagged with this
        // generation through the notification record), or even submit or restore again,
        // which moves the revision on and ends this loop.
        for (const auto& row : ostrel::kDescriptors)
        {
            if (stateRevision != revision)
                break;
            const auto index = ostrel::parameterIndex(row.id);
            const float value = values[index];
            const gravlox::ScopedStateParameterNotification notification({this, index, value, generation});
            parameter(row.id).setValueNotifyingHost(value);
        }
    }

    if (stateRevision == revision && options.recover)
    {
        retainedFailedState.reset();
        outputMuted.store(false);
    }
    if (stateRevision == revision)
        unreadableSettingsMessage.clear();

    if (error != nullptr)
        *error = juce::String();
    return true;
}

bool GravloxProcessor::submitEdit(const ostrel::PatchEdit& edit, juce::String* error)
{
    if (!ostrel::validatePatchEdit(edit))
    {
        setError(error, kInvalidPatchMessage);
        return false;
    }

    const juce::ScopedLock lock(stateLock);
    if (retainedFailedState.has_value())
    {
        setError(error, kRecoverFirstMessage);
        return false;
    }

    // The patch generation stays: host parameter values tagged with it still belong to the
    // patch, and the audio thread applies the edit only on top of that patch.
    ++stateRevision;
    currentPatch.pitchCurve = edit.pitchCurve;
    currentPatch.amplitudeCurve = edit.amplitudeCurve;
    currentPatch.pattern = edit.pattern;

    auto& slot = realtimeEdits.writeSlot();
    slot.edit = edit;
    slot.generation = patchGeneration;
    realtimeEdits.publish();

    if (error != nullptr)
        *error = juce::String();
    return true;
}

PluginSoundStatus GravloxProcessor::soundStatus() const
{
    const auto& baseline = ostrel::baselineSoundContract();
    PluginSoundStatus status;
    status.engineId = std::string(baseline.id);
    status.engineName = std::string(baseline.displayName);

    const juce::ScopedLock lock(stateLock);
    status.revision = stateRevision;
    if (retainedFailedState.has_value())
    {
        status.stateRetained = true;
        status.requiredEngineId = retainedFailedState->requiredEngineId;
        status.message = retainedMessage(*retainedFailedState);
        return status;
    }

    status.engineId = currentPatch.soundEngineId;
    status.provenanceUnverified = currentPatch.provenance != ostrel::kProvenanceVerified;
    if (status.provenanceUnverified)
        status.message = kLegacyText;
    if (!unreadableSettingsMessage.empty())
    {
        status.settingsUnreadable = true;
        status.message = unreadableSettingsMessage;
    }
    return status;
}

void GravloxProcessor::noteUnreadableSettings(std::string message)
{
    const juce::ScopedLock lock(stateLock);
    unreadableSettingsMessage = std::move(message);
}

ostrel::PatchState GravloxProcessor::snapshotForExport() const
{
    ostrel::PatchState snapshot;
    mergedSnapshot(snapshot);
    return snapshot;
}

gravlox::EditableParts GravloxProcessor::editableParts() const
{
    gravlox::EditableParts parts;
    const juce::ScopedLock lock(stateLock);
    parts.pitchCurve = currentPatch.pitchCurve;
    parts.amplitudeCurve = currentPatch.amplitudeCurve;
    parts.pattern = ostrel::patternAsPlayed(currentPatch.pattern, mergedParameters());
    parts.revision = stateRevision;
    return parts;
}

// Under the lock: the current patch's parameters with every host value tagged with its
// generation laid over them (a host or editor change made since the patch was submitted).
std::array<float, ostrel::kParameterCount> GravloxProcessor::mergedParameters() const
{
    auto merged = currentPatch.parameters;
    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
    {
        const auto host = hostParameterValues[i].load();
        if (host.generation == patchGeneration)
            merged[i] = host.value;
    }
    return merged;
}

juce::String GravloxProcessor::factoryPresetName(std::size_t index) const
{
    return toJuce(ostrel::factoryPresetName(index));
}
