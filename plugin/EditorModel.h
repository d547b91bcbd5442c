#pragma once

#include "export/WaveEncoder.h"
#include "model/ParameterCatalogue.h"
#include "model/PatchState.h"
#include "plugin/EditableParts.h"
#include "plugin/ExportOutcome.h"
#include "plugin/PluginSoundStatus.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace gravlox
{

// How a whole patch replaces the current one.
struct PatchReplacement
{
    // The user chose the replacement or the host restored it: it may end a retained failure.
    bool recover = false;
    // Push the patch's values into the host parameters.
    bool notifyHost = false;
    // The state revision a recovery confirmation was opened with; stale confirmations are refused.
    std::optional<std::uint64_t> expectedRevision;
};

// What the editor sees of the processor. The processor implements it; editor code includes this
// header and never the processor or the engine.
//
// Threads: the calls under "Message thread" are the editor's and never block the audio thread;
// the lock-free calls may be made from any thread and cost an atomic access each.
class EditorModel
{
  public:
    virtual ~EditorModel() = default;

    // ---- Message thread -------------------------------------------------------------------

    // The processor the editor window belongs to, for the framework's editor base class.
    virtual juce::AudioProcessor& audioProcessor() noexcept = 0;
    // The host parameter of a catalogue row, and the tree the controls attach to.
    virtual juce::RangedAudioParameter& parameter(ostrel::ParameterId id) const noexcept = 0;
    virtual juce::AudioProcessorValueTreeState& parameterTree() noexcept = 0;
    // True in the standalone application, which has a transport of its own.
    virtual bool runsStandalone() const noexcept = 0;
    // The sample rate previews render at: the processor's, or 48 kHz before it is prepared.
    virtual double previewSampleRate() const noexcept = 0;

    virtual PluginSoundStatus soundStatus() const = 0;
    // The current patch with the host's later parameter changes, as the user hears it (about
    // 260 KiB: for previews and the preset name; pages read editableParts()).
    virtual ostrel::PatchState snapshotForExport() const = 0;
    // The curves and the pattern (as it plays) of the current patch.
    virtual EditableParts editableParts() const = 0;
    virtual juce::String factoryPresetName(std::size_t index) const = 0;

    // Makes `state` the current patch; false with `error` set (when given) on refusal, in which
    // case nothing changes.
    virtual bool enqueuePatchState(const ostrel::PatchState& state, juce::String* error,
                                   const PatchReplacement& options) = 0;
    // Replaces the curves and the pattern of the current patch while it plays, without cutting
    // anything; refused for invalid curves or steps and while a project state is retained.
    virtual bool submitEdit(const ostrel::PatchEdit& edit, juce::String* error) = 0;

    // Starts an export of the current sound's stems or of the pattern as a MIDI file. The
    // outcome reaches `onDone` on the message thread, and only while `receiver` exists.
    virtual ExportStart startAudioExport(ostrel::WaveEncoding encoding, juce::Component& receiver,
                                         ExportCallback onDone) = 0;
    virtual ExportStart startMidiExport(juce::Component& receiver, ExportCallback onDone) = 0;
    // Opens `folder` in the desktop's file browser, without a shell; false when the opener could
    // not be started.
    virtual bool showFolder(const std::filesystem::path& folder) = 0;

    // ---- Any thread (lock-free) ---------------------------------------------------------------

    // A note-on at velocity 1 or a note-off for `note`; false when the queue is full (the event
    // is dropped and the next block stops every voice).
    virtual bool audition(int note, bool on) noexcept = 0;
    // The standalone application's own clock: running or not, and its tempo in BPM.
    virtual void setLocalTransport(bool running, float bpm) noexcept = 0;
    virtual bool localTransportIsRunning() const noexcept = 0;
    // The last block's tempo in BPM.
    virtual float currentTempo() const noexcept = 0;
    // The largest output sample since the last call; resets it to 0.
    virtual float takeOutputPeak() noexcept = 0;
    // The pattern step (0..63) the sequencer was playing at the end of the last block, with
    // swing; -1 while the pattern does not play.
    virtual int playingStep() const noexcept = 0;
    // How many blocks the audio thread has processed: it stands still while no audio device runs
    // the processor (the standalone application without one).
    virtual std::uint64_t processedBlocks() const noexcept = 0;
};

} // namespace gravlox
