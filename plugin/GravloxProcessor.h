#pragma once

#include "model/ParameterCatalogue.h"
#include "model/PatchState.h"
#include "plugin/AuditionQueue.h"
#include "plugin/ExportJobs.h"
#include "plugin/LocalClock.h"
#include "plugin/ParameterSlot.h"
#include "plugin/PluginSoundStatus.h"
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
class alignas(64) GravloxProcessor final : public juce::AudioProcessor,
                                           public juce::AudioProcessorValueTreeState::Listener
{
  public:
    GravloxProcessor();
    ~GravloxProcessor() override;

    const juce::String getName() const override { return "Gravlox"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 12.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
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

    // Makes `state` the current patch and hands it to the audio thread. `recover` marks a
    // replacement the user chose or the host restored, which may end a retained failure;
    // `notifyHost` pushes the patch's values into the host parameters; `expectedRevision` is
    // the revision a recovery confirmation was opened with. On refusal nothing changes.
    bool enqueuePatchState(const ostrel::PatchState& state, juce::String* error, bool recover,
                           bool notifyHost, std::optional<std::uint64_t> expectedRevision);
    PluginSoundStatus soundStatus() const;
    // The current patch with the host's later parameter changes, as the user hears it.
    ostrel::PatchState snapshotForExport() const;
    juce::String factoryPresetName(std::size_t index) const;
    // The export workers; they outlive the editor, and the destructor stops and joins them.
    gravlox::ExportJobs& exportJobs() noexcept { return exportWorkers; }

    // Records a host or editor change of a parameter; called on whichever thread made it.
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // The latest value the host or the editor gave a parameter, with its generation tag.
    gravlox::ParameterValue hostParameterValue(ostrel::ParameterId id) const noexcept
    {
        return hostParameterValues[ostrel::parameterIndex(id)].load();
    }
    std::uint32_t currentParameterGeneration() const noexcept
    {
        return parameterGeneration.load(std::memory_order_acquire);
    }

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

    static constexpr std::uint32_t kFreshSlotBit = 4;

    // A project state that could not be used, kept unread and handed back on every save.
    struct RetainedFailedHostState
    {
        juce::MemoryBlock bytes;
        ostrel::StateRestoreStatus status = ostrel::StateRestoreStatus::invalid;
        std::string message;
        std::string requiredEngineId;
    };

  private:
    static BusesProperties busesProperties();

    void retainFailedHostState(const void* data, int size, const ostrel::StateRestoreResult& result);
    void mergedSnapshot(ostrel::PatchState& out) const;

    // The block path, in ProcessorAudio.cpp.
    void renderMuted(juce::AudioBuffer<float>& buffer) noexcept;
    void takeOverPatch() noexcept;
    void takeOverParameters() noexcept;
    void collectBlockEvents(const juce::MidiBuffer& midi, std::uint32_t frames) noexcept;
    bool appendBlockEvent(const ostrel::Event& event) noexcept;
    ostrel::TransportSnapshot blockTransport(std::uint32_t frames) noexcept;
    ostrel::TransportSnapshot localTransport(std::uint32_t frames, double sampleRate) noexcept;
    void publishPlayhead(const ostrel::TransportSnapshot& transport, std::uint32_t frames) noexcept;
    void renderChunks(juce::AudioBuffer<float>& buffer, const ostrel::TransportSnapshot& transport,
                      std::uint32_t frames) noexcept;
    void meter(const juce::AudioBuffer<float>& buffer) noexcept;

    // Members in this order; they are destroyed in reverse.
    ostrel::Engine engine;
    ostrel::LocalClock localClock;

  public:
    std::atomic<bool> localTransportRunning{false};
    std::atomic<float> localTempo{120.0f};
    alignas(64) std::atomic<float> outputPeak{0.0f};
    alignas(64) std::atomic<double> playheadPosition{-1.0};

  private:
    bool wasLocalTransportRunning = false;

  public:
    juce::AudioProcessorValueTreeState parameters;
    gravlox::AuditionQueue auditionQueue;

  private:
    BlockEvents blockEvents;
    std::array<gravlox::ParameterSlot, ostrel::kParameterCount> hostParameterValues;
    std::array<gravlox::ParameterSlot, ostrel::kParameterCount> appliedParameterValues;

  public:
    alignas(64) std::atomic<float> currentTempo{120.0f};

  private:
    juce::CriticalSection stateLock;
    ostrel::PatchState currentPatch;
    std::optional<RetainedFailedHostState> retainedFailedState;
    std::uint64_t stateRevision = 1;
    std::uint32_t patchGeneration = 1;
    std::atomic<std::uint32_t> parameterGeneration{1};
    std::uint32_t appliedGeneration = 1;
    std::array<RealtimeSlot, 3> realtimeSlots;
    alignas(64) std::atomic<std::uint32_t> sharedSlot{1};
    std::uint32_t writeSlot = 2;
    std::uint32_t readSlot = 0;

  public:
    std::atomic<bool> outputMuted{false};

  private:
    bool mutedResetDone = false;

    gravlox::ExportJobs exportWorkers;

    // Lets tests look at what the audio thread has applied.
    friend struct GravloxProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GravloxProcessor)
};
