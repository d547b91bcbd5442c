// Patches, host automation and host state calls arrive on other threads while the audio
// thread renders. The audio thread must apply only whole patches, and a parameter value only
// together with the patch it belongs to. Run under ThreadSanitizer, which also reports any
// data race on the way.
#include "model/ParameterCatalogue.h"
#include "plugin/GravloxProcessor.h"
#include "plugin/ParameterSlot.h"
#include "state/PatchWriter.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using ostrel::ParameterId;
using ostrel::PatchState;
using Access = GravloxProcessorTestAccess;

constexpr ParameterId kAutomated = ParameterId::ToneKnock; // moved by the host thread
constexpr ParameterId kPatchOnly = ParameterId::TapeWow;   // set only by patches
constexpr std::size_t kAutomatedIndex = ostrel::parameterIndex(kAutomated);
constexpr std::size_t kPatchOnlyIndex = ostrel::parameterIndex(kPatchOnly);

constexpr std::uint32_t kSubmissions = 600;
constexpr std::uint64_t kMinimumBlocks = 1500;
constexpr int kBlockSize = 64;
constexpr std::uint32_t kResidualSamples = 2048;

// Every field below follows from the generation a patch is submitted as, so a patch put
// together from two submissions is told apart from a whole one. Residual samples are on the
// 24-bit grid, so that they survive the saved document unchanged.
std::uint64_t seedOf(std::uint32_t g)
{
    return 0x9E3779B97F4A7C15ull * g;
}
std::int8_t pitchOf(std::uint32_t g, std::size_t step)
{
    return static_cast<std::int8_t>(static_cast<int>((g + 7 * step) % 97) - 48);
}
float velocityOf(std::uint32_t g, std::size_t step)
{
    return static_cast<float>((g + step) % 128) / 127.0f;
}
float curveValueOf(std::uint32_t g)
{
    return static_cast<float>(g % 49) - 24.0f;
}
float residualOf(std::uint32_t g, std::size_t sample)
{
    const int n = static_cast<int>((g * 131 + sample) % 2001) - 1000;
    return static_cast<float>(n * 4096) / 8388607.0f;
}
// Patch values of the watched parameters lie in [0, 0.5); host values in [0.5, 1).
float patchValueOf(std::uint32_t g)
{
    return static_cast<float>(g % 1000) / 2000.0f;
}

constexpr std::uint32_t kHostValueCount = 1u << 19;
constexpr float kHostValueScale = 2.0f * static_cast<float>(kHostValueCount);
float hostValueOf(std::uint32_t k)
{
    return 0.5f + static_cast<float>(k) / kHostValueScale;
}

std::unique_ptr<PatchState> patchFor(std::uint32_t g)
{
    auto patch = std::make_unique<PatchState>(PatchState::makeDefault());
    patch->randomSeed = seedOf(g);
    for (std::size_t i = 0; i < patch->pattern.steps.size(); ++i)
    {
        patch->pattern.steps[i].pitch = pitchOf(g, i);
        patch->pattern.steps[i].velocity = velocityOf(g, i);
    }
    patch->pitchCurve.points[1].value = curveValueOf(g);
    patch->residual.sampleCount = kResidualSamples;
    patch->residual.sampleRate = 48000;
    for (std::size_t j = 0; j < kResidualSamples; ++j)
        patch->residual.samples[j] = residualOf(g, j);
    patch->parameters[kAutomatedIndex] = patchValueOf(g);
    patch->parameters[kPatchOnlyIndex] = patchValueOf(g);
    return patch;
}

// Whether the engine holds all of the patch submitted as generation g.
bool holdsWholePatch(const PatchState& applied, std::uint32_t g)
{
    if (applied.randomSeed != seedOf(g) || applied.pitchCurve.points[1].value != curveValueOf(g) ||
        applied.parameters[kPatchOnlyIndex] != patchValueOf(g) ||
        applied.residual.sampleCount != kResidualSamples)
        return false;
    for (std::size_t i = 0; i < applied.pattern.steps.size(); ++i)
        if (applied.pattern.steps[i].pitch != pitchOf(g, i) ||
            applied.pattern.steps[i].velocity != velocityOf(g, i))
            return false;
    for (std::size_t j = 0; j < kResidualSamples; j += 61)
        if (applied.residual.samples[j] != residualOf(g, j))
            return false;
    return applied.residual.samples[kResidualSamples - 1] == residualOf(g, kResidualSamples - 1);
}

std::uint32_t nextGenerationOf(const GravloxProcessor& processor)
{
    return gravlox::nextGeneration(processor.currentParameterGeneration());
}

// What the audio thread saw after one block.
struct Observation
{
    std::uint32_t generation = 0;
    float automated = 0.0f;
};

// Runs blocks until told to stop (and at least kMinimumBlocks), with a note now and then,
// checking after each block that the engine holds a whole patch.
class AudioThread
{
  public:
    explicit AudioThread(GravloxProcessor& p) : processor(p) { observations.resize(kMinimumBlocks * 64); }

    void run(const std::atomic<bool>& stop)
    {
        processor.prepareToPlay(48000.0, kBlockSize);
        juce::AudioBuffer<float> buffer(2, kBlockSize);
        juce::MidiBuffer note;
        note.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(100)), 0);
        juce::MidiBuffer none;
        const auto& engine = Access::engine(processor);

        while (!stop.load() || blocks < kMinimumBlocks)
        {
            buffer.clear();
            processor.processBlock(buffer, blocks % 50 == 0 ? note : none);
            ++blocks;
            const std::uint32_t applied = Access::appliedGeneration(processor);
            if (applied == 1) // the engine's own start-up state, before any submission
                continue;
            if (!holdsWholePatch(engine.patchState(), applied))
                ++partialPatches;
            if (recorded < observations.size())
                observations[recorded++] = {applied, engine.patchState().parameters[kAutomatedIndex]};
        }
        processor.releaseResources();
    }

    GravloxProcessor& processor;
    std::vector<Observation> observations;
    std::size_t recorded = 0;
    std::uint64_t blocks = 0;
    std::uint64_t partialPatches = 0;
};

// Editor edits (no host notification) from one thread, host automation of one parameter
// from another. Each applied value of the automated parameter is either the applied patch's
// own or a host value tagged with the applied patch's generation: the parameter callback
// reads the generation between the host thread's two reads of it, so the tag lies within them.
TEST(RealtimeHandOver, WholePatchesAndOnlyValuesOfTheAppliedGeneration)
{
    GravloxProcessor processor;
    auto& automated = processor.parameter(kAutomated);

    struct Bounds
    {
        std::uint32_t before = 0, after = 0;
    };
    std::vector<Bounds> hostValueBounds(kHostValueCount);
    std::uint32_t hostValuesSet = 0;
    std::atomic<bool> writerDone{false};
    std::atomic<bool> audioDone{false};
    AudioThread audio(processor);
    int refused = 0;

    std::thread audioThread(
        [&]
        {
            audio.run(writerDone);
            audioDone = true;
        });
    std::thread hostThread(
        [&]
        {
            for (; !audioDone.load() && hostValuesSet < kHostValueCount; ++hostValuesSet)
            {
                const std::uint32_t before = processor.currentParameterGeneration();
                automated.setValueNotifyingHost(hostValueOf(hostValuesSet));
                hostValueBounds[hostValuesSet] = {before, processor.currentParameterGeneration()};
                std::this_thread::sleep_for(std::chrono::microseconds(20)); // not to run out of values
            }
        });
    std::thread writerThread(
        [&]
        {
            for (std::uint32_t i = 0; i < kSubmissions; ++i)
            {
                const auto patch = patchFor(nextGenerationOf(processor));
                if (!processor.enqueuePatchState(*patch, nullptr, {}))
                    ++refused;
                std::this_thread::yield();
            }
            writerDone = true;
        });
    writerThread.join();
    audioThread.join();
    hostThread.join();

    EXPECT_EQ(refused, 0);
    EXPECT_EQ(audio.partialPatches, 0u);

    std::size_t wrongValues = 0, hostValuesApplied = 0;
    std::uint32_t generationsSeen = 0, lastGeneration = 0;
    for (std::size_t i = 0; i < audio.recorded; ++i)
    {
        const auto& seen = audio.observations[i];
        if (seen.generation != lastGeneration)
            ++generationsSeen;
        lastGeneration = seen.generation;
        bool fits = false;
        if (seen.automated < 0.5f)
        {
            fits = seen.automated == patchValueOf(seen.generation);
        }
        else
        {
            const auto k = static_cast<std::uint32_t>((seen.automated - 0.5f) * kHostValueScale);
            fits = k < hostValuesSet && hostValueBounds[k].before <= seen.generation &&
                   seen.generation <= hostValueBounds[k].after;
            hostValuesApplied += fits ? 1 : 0;
        }
        if (!fits && ++wrongValues <= 5)
            ADD_FAILURE() << "block " << i << ": value " << seen.automated << " applied with generation "
                          << seen.generation;
    }
    EXPECT_EQ(wrongValues, 0u);

    // The run is only worth something if the threads really met.
    EXPECT_GT(generationsSeen, 20u);
    EXPECT_GT(hostValuesApplied, 20u);
    std::cout << audio.blocks << " blocks, " << generationsSeen << " generations applied, " << hostValuesSet
              << " host values set, " << hostValuesApplied << " blocks ended on a host value\n";
}

// Host restores (good and unreadable), confirmed recoveries, refused edits and host
// notifications on one thread, automation and saves on a host thread, and the audio thread
// rendering throughout, muted or not.
TEST(RealtimeHandOver, RestoresRecoveriesAndSavesWhileRendering)
{
    GravloxProcessor processor;
    auto& automated = processor.parameter(kAutomated);
    auto& length = processor.parameter(ParameterId::SequencerLength);
    const std::string garbage = "\x01\x02not a document\xff";

    std::atomic<bool> writerDone{false};
    std::atomic<bool> audioDone{false};
    AudioThread audio(processor);
    int writerFaults = 0;
    int hostSaves = 0;

    std::thread audioThread(
        [&]
        {
            audio.run(writerDone);
            audioDone = true;
        });
    std::thread hostThread(
        [&]
        {
            for (std::uint32_t k = 0; !audioDone.load(); ++k)
            {
                automated.setValueNotifyingHost(hostValueOf(k % kHostValueCount));
                length.setValueNotifyingHost(static_cast<float>(k % 64) / 63.0f);
                if (k % 16 == 0)
                {
                    juce::MemoryBlock saved;
                    processor.getStateInformation(saved);
                    hostSaves += saved.getSize() > 0 ? 1 : 0;
                }
                std::this_thread::yield();
            }
        });
    std::thread writerThread(
        [&]
        {
            for (std::uint32_t i = 0; i < kSubmissions; ++i)
            {
                const auto patch = patchFor(nextGenerationOf(processor));
                switch (i % 4)
                {
                case 0:
                    writerFaults +=
                        processor.enqueuePatchState(
                            *patch, nullptr,
                            {.recover = true, .notifyHost = true, .expectedRevision = std::nullopt})
                            ? 0
                            : 1;
                    break;
                case 1:
                {
                    const std::string document = ostrel::serializeState(*patch);
                    processor.setStateInformation(document.data(), static_cast<int>(document.size()));
                    writerFaults += processor.soundStatus().stateRetained ? 1 : 0;
                    break;
                }
                case 2:
                {
                    processor.setStateInformation(garbage.data(), static_cast<int>(garbage.size()));
                    juce::MemoryBlock saved;
                    processor.getStateInformation(saved);
                    const std::string bytes(static_cast<const char*>(saved.getData()), saved.getSize());
                    writerFaults += bytes == garbage ? 0 : 1;
                    break;
                }
                default:
                {
                    juce::String error;
                    writerFaults += processor.enqueuePatchState(*patch, &error, {}) ? 1 : 0;
                    const auto revision = processor.soundStatus().revision;
                    writerFaults += processor.enqueuePatchState(
                                        *patch, &error,
                                        {.recover = true, .notifyHost = true, .expectedRevision = revision})
                                        ? 0
                                        : 1;
                    writerFaults += processor.snapshotForExport().randomSeed == patch->randomSeed ? 0 : 1;
                }
                }
                std::this_thread::yield();
            }
            writerDone = true;
        });
    writerThread.join();
    audioThread.join();
    hostThread.join();

    EXPECT_EQ(writerFaults, 0);
    EXPECT_EQ(audio.partialPatches, 0u);
    EXPECT_GT(hostSaves, 0);
    EXPECT_FALSE(GravloxProcessorTestAccess::outputMuted(processor));
}

} // namespace
