#pragma once

#include "model/ParameterCatalogue.h"
#include "model/PatchState.h"
#include "plugin/AuditionQueue.h"
#include "plugin/EditableParts.h"
#include "plugin/EditorModel.h"
#include "plugin/ExportJobs.h"
#include "plugin/LocalClock.h"
#include "plugin/ParameterSlot.h"
#include "plugin/PluginSoundStatus.h"
#include "plugin/TripleBuffer.h"
#include "state/PatchReader.h"
#include "synth/Engine.h"
#include "synth/Event.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The host-facing processor. Allocated with 64-byte alignment (the class is over-aligned,
// so plain new picks the aligned allocation function).
//
// Threads. The framework overrides run where the host calls them. Everything under "Message
// thread" is for the editor (and host state calls); it never blocks the audio thread. Host
// automation may arrive on any thread and only stores one atomic word per parameter.
class alignas(64) GravloxProcessor final : public juce::AudioProcessor,
                                           public gravlox::EditorModel,
                                           private juce::AudioProcessorParameter::Listener
{
  public:
    GravloxProcessor();
    ~GravloxProcessor() override;

    // ---- Framework overrides ------------------------------------------------------------
    const juce::String getName() const override { return "Gravlox"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 12.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // The single program is the Init patch; hosts and validators list it by this name.
    const juce::String getProgramName(int) override { return ostrel::kInitPatchName; }
    void changeProgramName(int, const juce::String&) override {}

    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    void getStateInformation(juce::MemoryBlock& dest) override;
    void setStateInformation(const void* data, int size) override;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    // ---- Message thread: patches and status (serialised on the state lock) --------------

    // Makes `state` the current patch and hands it to the audio thread, which starts it clean
    // (voices and effect tails reset). On refusal nothing changes.
    bool enqueuePatchState(const ostrel::PatchState& state, juce::String* error,
                           const gravlox::PatchReplacement& options) override;
    // Replaces the curves and the pattern (with its step locks) of the current patch while it
    // plays, without cutting anything: the audio thread takes the edit at its next block; the
    // sequencer plays the new steps from the next step it reaches (a held note of a step the
    // edit moved or regated ends with its release) and new curves shape notes from the next
    // note-on. Host parameter values stay as they are. Refused, with the texts
    // enqueuePatchState gives, for invalid curves or steps and while a project state is
    // retained; on refusal nothing changes.
    bool submitEdit(const ostrel::PatchEdit& edit, juce::String* error) override;
    PluginSoundStatus soundStatus() const override;
    // The standalone application could not read the sound its settings kept and started with
    // Init; the status shows `message` until another sound is chosen or restored.
    void noteUnreadableSettings(std::string message);
    // The current patch with the host's later parameter changes, as the user hears it (a
    // whole patch, about 260 KiB: for exports and previews; editors read editableParts()).
    ostrel::PatchState snapshotForExport() const override;
    // The curves and the pattern (as it plays) of the current patch, without the residual.
    gravlox::EditableParts editableParts() const override;
    juce::String factoryPresetName(std::size_t index) const override;
    gravlox::ExportStart startAudioExport(ostrel::WaveEncoding encoding, juce::Component& receiver,
                                          gravlox::ExportCallback onDone) override;
    gravlox::ExportStart startMidiExport(juce::Component& receiver, gravlox::ExportCallback onDone) override;
    bool showFolder(const std::filesystem::path& folder) override;
    juce::AudioProcessor& audioProcessor() noexcept override { return *this; }
    bool runsStandalone() const noexcept override { return wrapperType == wrapperType_Standalone; }
    double previewSampleRate() const noexcept override;
    // The export workers; they outlive the editor, and the destructor stops and joins them.
    gravlox::ExportJobs& exportJobs() noexcept { return exportWorkers; }

    // ---- Message thread: parameters --------------------------------------------------------

    // The host parameter of a catalogue row; all 52 exist for the processor's whole life.
    juce::RangedAudioParameter& parameter(ostrel::ParameterId id) const noexcept override
    {
        return *parameterTable[ostrel::parameterIndex(id)];
    }
    // The parameter tree, for the controls' attachments. Never used for persistence.
    juce::AudioProcessorValueTreeState& parameterTree() noexcept override { return parameters; }

    // ---- Message thread: transport, audition and meter (lock-free) ----------------------

    // Pushes an editor note for the next block; false when the queue is full (the event is
    // dropped and the next block stops every voice, as for any event overflow).
    bool audition(const ostrel::Event& event) noexcept { return auditionQueue.push(event); }
    // A note-on at velocity 1 or a note-off for `note`, as the audition pads and keys send.
    bool audition(int note, bool on) noexcept override;
    // The standalone application's own clock: PLAY PATTERN / STOP PATTERN and the tempo slider.
    void setLocalTransport(bool running, float bpm) noexcept override;
    bool localTransportIsRunning() const noexcept override { return localTransportRunning.load(); }
    // The largest output sample since the last call; resets it to 0.
    float takeOutputPeak() noexcept override { return outputPeak.exchange(0.0f); }
    std::uint64_t processedBlocks() const noexcept override
    {
        return blocksProcessed.load(std::memory_order_relaxed);
    }
    // Quarter notes at the end of the last block, or -1 while the pattern is stopped.
    double playheadPosition() const noexcept { return playhead.load(std::memory_order_relaxed); }
    // The last block's tempo in BPM.
    float currentTempo() const noexcept override { return blockTempo.load(std::memory_order_relaxed); }
    // The pattern step the sequencer played at the end of the last block, or -1.
    int playingStep() const noexcept override { return patternStep.load(std::memory_order_relaxed); }

    // ---- Any thread (lock-free) --------------------------------------------------------------

    // The latest value the host or the editor gave a parameter, with its generation tag.
    gravlox::ParameterValue hostParameterValue(ostrel::ParameterId id) const noexcept
    {
        return hostParameterValues[ostrel::parameterIndex(id)].load();
    }
    std::uint32_t currentParameterGeneration() const noexcept
    {
        return parameterGeneration.load(std::memory_order_acquire);
    }

  private:
    struct BlockEvents
    {
        std::array<ostrel::Event, ostrel::kMaxEventsPerBlock> events{};
        std::uint64_t blockEventCount = 0;
        std::uint64_t midiMessageCount = 0;
        bool blockEventsOverflowed = false;
    };

    struct RealtimeSlot
    {
        ostrel::RealtimePatchState state;
        std::uint32_t generation = 0; // 0: never written
    };

    struct EditSlot
    {
        ostrel::PatchEdit edit;
        std::uint32_t generation = 0; // of the patch the edit applies to
    };

    // A project state that could not be used, kept unread and handed back on every save.
    struct RetainedFailedHostState
    {
        juce::MemoryBlock bytes;
        ostrel::StateRestoreStatus status = ostrel::StateRestoreStatus::invalid;
        std::string message;
        std::string requiredEngineId;
    };

    static BusesProperties busesProperties();
    static std::string retainedMessage(const RetainedFailedHostState& retained);

    // Host and editor parameter changes (any thread): one atomic store, no lookup by text.
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}
    void recordParameterChange(std::size_t index, float normalised) noexcept;

    void retainFailedHostState(const void* data, int size, const ostrel::StateRestoreResult& result);
    void mergedSnapshot(ostrel::PatchState& out) const;
    std::array<float, ostrel::kParameterCount> mergedParameters() const;

    // The block path, in ProcessorAudio.cpp.
    void renderMuted(juce::AudioBuffer<float>& buffer) noexcept;
    void takeOverPatch() noexcept;
    void takeOverEdit() noexcept;
    void takeOverParameters(std::uint32_t frames) noexcept;
    void collectBlockEvents(const juce::MidiBuffer& midi, std::uint32_t frames) noexcept;
    bool appendBlockEvent(const ostrel::Event& event) noexcept;
    ostrel::TransportSnapshot blockTransport(std::uint32_t frames) noexcept;
    ostrel::TransportSnapshot localTransport(std::uint32_t frames, double sampleRate) noexcept;
    void publishPlayhead(const ostrel::TransportSnapshot& transport, std::uint32_t frames) noexcept;
    void renderChunks(juce::AudioBuffer<float>& buffer, const ostrel::TransportSnapshot& transport,
                      std::uint32_t frames) noexcept;
    void meter(const juce::AudioBuffer<float>& buffer) noexcept;

    // Members in this order; they are destroyed in reverse.

    // Audio thread only (prepareToPlay and releaseResources arrive while audio is stopped).
    ostrel::Engine engine;
    ostrel::LocalClock localClock;

    // Lock-free, shared: written by the editor, read by the audio thread.
    std::atomic<bool> localTransportRunning{false};
    std::atomic<float> localTempo{120.0f};
    // Lock-free, shared: written by the audio thread, read by the editor.
    alignas(64) std::atomic<float> outputPeak{0.0f};
    std::atomic<std::uint64_t> blocksProcessed{0};
    alignas(64) std::atomic<double> playhead{-1.0};
    std::atomic<int> patternStep{-1};

    // Audio thread only.
    bool wasLocalTransportRunning = false;

    // Message thread: the host parameters, and the same 52 in catalogue order, built once.
    juce::AudioProcessorValueTreeState parameters;
    std::array<juce::RangedAudioParameter*, ostrel::kParameterCount> parameterTable{};

    // Lock-free, shared: the editor pushes, the audio thread pops.
    gravlox::AuditionQueue auditionQueue;

    // Audio thread only.
    BlockEvents blockEvents;
    // Lock-free, shared: written by the parameter callback on any thread, read by the audio
    // thread and the state readers.
    std::array<gravlox::ParameterSlot, ostrel::kParameterCount> hostParameterValues;
    // Audio thread only.
    std::array<gravlox::ParameterSlot, ostrel::kParameterCount> appliedParameterValues;

    // Lock-free, shared: written by the audio thread, read by the editor.
    alignas(64) std::atomic<float> blockTempo{120.0f};

    // Guarded by the state lock (message side only; the audio thread never takes it).
    juce::CriticalSection stateLock;
    ostrel::PatchState currentPatch;
    std::optional<RetainedFailedHostState> retainedFailedState;
    std::string unreadableSettingsMessage; // empty unless the standalone's settings were unreadable
    std::uint64_t stateRevision = 1;
    std::uint32_t patchGeneration = 1;
    // Lock-free, shared: stored under the state lock, read by the parameter callback.
    std::atomic<std::uint32_t> parameterGeneration{1};
    // Audio thread only.
    std::uint32_t appliedGeneration = 1;
    // Patches and edits for the audio thread, written under the state lock. The audio thread
    // holds the edit it took while `editWaiting` for the patch it belongs to.
    gravlox::TripleBuffer<RealtimeSlot> realtimePatches;
    gravlox::TripleBuffer<EditSlot> realtimeEdits;
    bool editWaiting = false;

    // Lock-free, shared: set and cleared under the state lock, read by the audio thread.
    std::atomic<bool> outputMuted{false};

    // Audio thread only.
    bool mutedResetDone = false;

    // Message thread.
    gravlox::ExportJobs exportWorkers;

    // Lets tests look at what the audio thread has applied and drive the private paths.
    friend struct GravloxProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GravloxProcessor)
};
