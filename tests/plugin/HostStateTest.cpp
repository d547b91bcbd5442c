// Saving and restoring the host's project state, patch submissions and their recovery gate,
// and the retention of a project state that cannot be used.
#include "model/ParameterCatalogue.h"
#include "model/SoundContract.h"
#include "plugin/GravloxProcessor.h"
#include "presets/FactoryPresets.h"
#include "state/PatchReader.h"
#include "state/PatchWriter.h"
#include "support/ProcessorTestAccess.h"
#include "support/RandomBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using ostrel::ParameterId;
using ostrel::PatchState;
using ostrel::StateRestoreStatus;
using Access = GravloxProcessorTestAccess;
using gravlox::test::randomBytes;

// The exact status messages the processor shows; tests compare them byte for byte, so any change
// to the wording must be made here too.
constexpr const char* kUnreadableText =
    "This project's plug-in state could not be read. The original state is retained and output is muted. "
    "Choose Init or a factory preset to recover.";
constexpr const char* kNewerSchemaText =
    "This project uses a newer saved-state format. Its original state is retained and output is muted. "
    "Open it with a compatible plug-in, or choose Init or a factory preset to recover here.";
constexpr const char* kLegacyText =
    "Legacy project state restored through Sound v1. The old state did not record a sound version, so its "
    "original engine provenance is unverified.";
// Returned when a recovery names a revision that is not current, or when state is no longer
// retained by the time it arrives.
constexpr const char* kStaleText = "Project state changed while confirmation was open; review it again";
// Returned when an ordinary submission, one without recover set, arrives while a project state is
// retained.
constexpr const char* kRecoverFirstText =
    "Choose Init or a factory preset to recover the unread project state";

// Replaces only the first match. A missing target records a failure but returns the document
// unchanged, so the test carries on and its later byte comparisons report the difference.
std::string edited(std::string document, std::string_view from, std::string_view to)
{
    const auto at = document.find(from);
    if (at == std::string::npos)
    {
        ADD_FAILURE() << "edit target not found: " << from;
        return document;
    }
    return document.replace(at, from.size(), to);
}

// The patch as the host's parameters hold it: choice values on their steps, and the pattern
// fields that mirror sequencer parameters following them.
std::unique_ptr<PatchState> onHostSteps(const PatchState& patch)
{
    // Moves each choice value to the nearest step: with 3 steps, last is 2 and 0.8 gives
    // floor(2.1) / 2 = 1.0, while 0.3 gives floor(1.1) / 2 = 0.5. Rows with fewer than two steps
    // are skipped, since last would be zero.
    auto held = std::make_unique<PatchState>(patch);
    for (const auto& row : ostrel::kDescriptors)
    {
        if (!row.discrete || row.steps < 2)
            continue;
        float& v = held->parameters[ostrel::parameterIndex(row.id)];
        const float last = static_cast<float>(row.steps - 1);
        v = std::floor(v * last + 0.5f) / last;
    }
    const auto value = [&held](ParameterId id) { return held->parameters[ostrel::parameterIndex(id)]; };
    // The pattern fields are derived again from the stepped sequencer parameters, so they agree
    // with the values the host parameters hold.
    held->pattern.length = ostrel::patternLengthFromParameter(value(ParameterId::SequencerLength));
    held->pattern.rateIndex = ostrel::patternRateIndexFromParameter(value(ParameterId::SequencerRate));
    held->pattern.swing = ostrel::patternSwingFromParameter(value(ParameterId::SequencerSwing));
    return held;
}

std::unique_ptr<PatchState> preset(std::size_t index)
{
    // Factory presets are brought onto the host steps so they compare equal to the processor's
    // snapshot after a submission.
    return onHostSteps(ostrel::makeFactoryPreset(index).patch);
}

std::string defaultDocument()
{
    return ostrel::serializeState(*onHostSteps(PatchState::makeDefault()));
}

// Byte equality that reports where two long documents part.
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected)
{
    // On a mismatch, walks to the first differing byte and prints both sizes and up to 40 bytes of
    // each document from that point.
    if (actual == expected)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return testing::AssertionFailure()
           << actual.size() << " bytes instead of " << expected.size() << ", first difference at byte " << at
           << ": \"" << actual.substr(at, 40) << "\" instead of \"" << expected.substr(at, 40) << "\"";
}

class HostStateTest : public testing::Test
{
  protected:
    // A default processor for each test; tests that need a clean start for each case replace it.
    std::unique_ptr<GravloxProcessor> processor = std::make_unique<GravloxProcessor>();

    static std::string save(GravloxProcessor& p)
    {
        juce::MemoryBlock block;
        // Pre-filling the block shows that getStateInformation replaces what the block held rather
        // than appending to it; appending would leave these five bytes in front of every saved
        // document.
        block.append("stale", 5); // whatever the host's block held before is replaced
        p.getStateInformation(block);
        return {static_cast<const char*>(block.getData()), block.getSize()};
    }
    std::string save() { return save(*processor); }

    void restore(const std::string& bytes) { restore(*processor, bytes); }
    static void restore(GravloxProcessor& p, const std::string& bytes)
    {
        // setStateInformation takes an int size, so the byte count is narrowed here.
        p.setStateInformation(bytes.data(), static_cast<int>(bytes.size()));
    }

    // What the saved document holds, read back through the saved-state reader.
    std::unique_ptr<PatchState> savedPatch()
    {
        // Reads the saved document back as a patch. A status other than ok fails the test, but the
        // patch is still returned so later checks can report too.
        auto patch = std::make_unique<PatchState>();
        const auto result = ostrel::restoreSavedState(save(), *patch);
        EXPECT_EQ(result.status, StateRestoreStatus::ok) << result.message;
        return patch;
    }

    bool submit(const PatchState& patch, juce::String* error, bool recover, bool notifyHost,
                std::optional<std::uint64_t> expectedRevision = std::nullopt)
    {
        // An absent expectedRevision means the submission carries no confirmation token.
        return processor->enqueuePatchState(
            patch, error,
            {.recover = recover, .notifyHost = notifyHost, .expectedRevision = expectedRevision});
    }

    void setFromHost(ParameterId id, float denormalised)
    {
        // Converts a value in the parameter's own range to 0..1 and sets it with host
        // notification, as host automation would.
        auto& p = processor->parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(denormalised));
    }

    std::array<std::uint64_t, ostrel::kParameterCount> slotWords() const
    {
        // Collects the raw word of every host parameter slot, so comparing two arrays shows any
        // change to any slot.
        std::array<std::uint64_t, ostrel::kParameterCount> words{};
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = processor->hostParameterValue(static_cast<ParameterId>(i)).bits();
        return words;
    }

    void expectRetained(const std::string& bytes)
    {
        const auto status = processor->soundStatus();
        EXPECT_TRUE(status.stateRetained);
        EXPECT_TRUE(GravloxProcessorTestAccess::outputMuted(*processor));
        EXPECT_TRUE(sameBytes(save(), bytes));
    }
};

TEST_F(HostStateTest, StartsWithTheInitPatchUnmutedAndWithoutAMessage)
{
    // A new processor starts at revision 1 on the baseline engine, with no status message, no
    // retained state and unmuted output.
    const auto status = processor->soundStatus();
    EXPECT_EQ(status.revision, 1u);
    EXPECT_EQ(status.engineId, "gravlox-engine-baseline-v1");
    EXPECT_EQ(status.engineName, "Sound v1");
    EXPECT_TRUE(status.requiredEngineId.empty());
    EXPECT_TRUE(status.message.empty());
    EXPECT_FALSE(status.provenanceUnverified);
    EXPECT_FALSE(status.stateRetained);
    EXPECT_FALSE(GravloxProcessorTestAccess::outputMuted(*processor));

    // The host state is the patch document alone: no wrapper, no terminating zero.
    EXPECT_TRUE(sameBytes(save(), defaultDocument()));
    // The snapshot is the default patch with its choices on their steps, since the default holds
    // synth.tune between steps.
    EXPECT_TRUE(processor->snapshotForExport() == *onHostSteps(PatchState::makeDefault()));
}

TEST_F(HostStateTest, ARestoredProjectSavesAndSoundsTheSameInAFreshInstance)
{
    // A preset submitted with host notification and then a host move of SynthPunch must both
    // survive a save and a restore into another processor, with nothing retained or muted.
    const auto patch = preset(37);
    ASSERT_TRUE(submit(*patch, nullptr, false, true));
    setFromHost(ParameterId::SynthPunch, 0.125f);
    const std::string saved = save();

    GravloxProcessor fresh;
    restore(fresh, saved);
    EXPECT_FALSE(fresh.soundStatus().stateRetained);
    EXPECT_FALSE(GravloxProcessorTestAccess::outputMuted(fresh));
    EXPECT_TRUE(sameBytes(save(fresh), saved));
    EXPECT_TRUE(fresh.snapshotForExport() == processor->snapshotForExport());
    for (const auto& row : ostrel::kDescriptors)
    {
        // Parameters are looked up in both trees by their descriptor key.
        const auto key = juce::String(std::string(row.key));
        EXPECT_EQ(fresh.parameterTree().getParameter(key)->getValue(),
                  processor->parameterTree().getParameter(key)->getValue())
            << row.key;
    }
}

TEST_F(HostStateTest, ASubmissionAdvancesTheCountersAndReachesTheHostParameters)
{
    const auto before = processor->soundStatus().revision;
    const auto generation = processor->currentParameterGeneration();
    const auto patch = preset(90);
    juce::String error = "not cleared";
    ASSERT_TRUE(submit(*patch, &error, false, true));
    EXPECT_TRUE(error.isEmpty());

    // One submission advances both the sound revision and the parameter generation by exactly one.
    EXPECT_EQ(processor->soundStatus().revision, before + 1);
    EXPECT_EQ(processor->currentParameterGeneration(), generation + 1);
    for (const auto& row : ostrel::kDescriptors)
    {
        const float expected = patch->parameters[ostrel::parameterIndex(row.id)];
        EXPECT_NEAR(processor->parameter(row.id).getValue(), expected, 1.0e-6f) << row.key;
        // A slot either keeps the old generation, when the preset left that parameter unchanged,
        // or takes the new one; its value must match the patch either way.
        const auto slot = processor->hostParameterValue(row.id);
        // A parameter the patch left where it was is not reported back by the parameter tree.
        if (slot.generation != generation)
        {
            EXPECT_EQ(slot.generation, generation + 1) << row.key;
        }
        EXPECT_NEAR(slot.value, expected, 1.0e-6f) << row.key;
    }
    EXPECT_TRUE(processor->snapshotForExport() == *patch);
}

// The left channel of the first blocks of a note.
std::vector<float> samplesOfANote(GravloxProcessor& p)
{
    // Eight blocks of 512 make 4096 samples, with the note at sample 0 of the first block; the
    // buffer is cleared before each block so it holds only that block's output.
    constexpr int kBlock = 512;
    juce::AudioBuffer<float> buffer(2, kBlock);
    std::vector<float> samples;
    for (int block = 0; block < 8; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(100)), 0);
        buffer.clear();
        p.processBlock(buffer, midi);
        samples.insert(samples.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
    }
    return samples;
}

// The first sample at which two renders differ; -1 if none.
std::ptrdiff_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    // Compares the full ranges of both vectors: when one render is a prefix of the other, the
    // result is the shorter length; equal renders give -1.
    const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return parted.first == a.end() && parted.second == b.end() ? -1 : parted.first - a.begin();
}

// A choice value between two steps (as the default patch holds "synth.tune") restores to the
// step the host parameter takes: it is saved as that step and sounds as that step from the
// first sample, whatever the processor held before. The reference is a fresh processor that
// restores the document with its choices on their steps.
TEST_F(HostStateTest, AChoiceValueBetweenStepsRestoresAsTheHostsStepWhateverCameBefore)
{
    // The second document also puts three three-step choices between steps; onHostSteps moves them
    // to 1.0, 0.5 and 0.5.
    const auto index = [](ParameterId id) { return ostrel::parameterIndex(id); };
    std::vector<std::pair<const char*, std::unique_ptr<PatchState>>> documents;
    documents.emplace_back("the default patch", std::make_unique<PatchState>(PatchState::makeDefault()));
    auto more = std::make_unique<PatchState>(PatchState::makeDefault());
    more->parameters[index(ParameterId::SynthMode)] = 0.8f;    // 1.6 of 0..2
    more->parameters[index(ParameterId::TapeSpeed)] = 0.3f;    // 0.6 of 0..2
    more->parameters[index(ParameterId::DynamicsMode)] = 0.6f; // 1.2 of 0..2
    documents.emplace_back("more choices between steps", std::move(more));

    for (const auto& [documentName, patch] : documents)
    {
        const PatchState& raw = *patch;
        // Guards that synth.tune really lies between steps, since otherwise both documents would
        // already be stepped and the test would prove nothing.
        ASSERT_NE(raw.parameters[index(ParameterId::SynthTune)],
                  onHostSteps(raw)->parameters[index(ParameterId::SynthTune)]);
        const std::string document = ostrel::serializeState(raw);

        // The reference restores the document already stepped, so its note shows what the host
        // steps sound like.
        GravloxProcessor reference;
        reference.prepareToPlay(48000.0, 512);
        restore(reference, ostrel::serializeState(*onHostSteps(raw)));
        const auto expected = samplesOfANote(reference);

        // Each history leaves the processor in a different state before the same document is
        // restored, so the result must not depend on what came before.
        const std::pair<const char*, std::function<void()>> histories[] = {
            {"nothing", [] {}},
            {"the same document", [&] { restore(document); }},
            {"a factory preset", [&] { restore(ostrel::serializeState(*preset(12))); }},
            {"Init chosen in the editor",
             [&] { ASSERT_TRUE(submit(PatchState::makeDefault(), nullptr, true, true)); }},
            {"the host moving choices",
             [&]
             {
                 // Values in the parameters' own ranges, moved the way host automation would move
                 // them.
                 setFromHost(ParameterId::SynthTune, 30.0f);
                 setFromHost(ParameterId::TapeSpeed, 2.0f);
             }},
        };
        for (const auto& [historyName, history] : histories)
        {
            SCOPED_TRACE(std::string(documentName) + " after " + historyName);
            // A fresh prepared processor for each history, so one history cannot leak into the
            // next.
            processor = std::make_unique<GravloxProcessor>();
            processor->prepareToPlay(48000.0, 512);
            history();
            restore(document);

            // The saved state and the first 4096 samples must both match the stepped reference.
            EXPECT_TRUE(*savedPatch() == *onHostSteps(raw));
            EXPECT_EQ(firstDifference(samplesOfANote(*processor), expected), -1);
        }
    }
}

TEST_F(HostStateTest, AnEditWithoutHostNotificationLeavesTheHostParametersAlone)
{
    // The edit changes ToneDrive and one pattern step, and is submitted without host notification.
    auto patch = std::make_unique<PatchState>(processor->snapshotForExport());
    const float hostValue = processor->parameter(ParameterId::ToneDrive).getValue();
    patch->parameters[ostrel::parameterIndex(ParameterId::ToneDrive)] = 0.03125f;
    patch->pattern.steps[5].active = 1;
    ASSERT_TRUE(submit(*patch, nullptr, false, false));

    // The host parameter keeps its value, while the exported snapshot holds the edit.
    EXPECT_EQ(processor->parameter(ParameterId::ToneDrive).getValue(), hostValue);
    EXPECT_TRUE(processor->snapshotForExport() == *patch);
}

TEST_F(HostStateTest, AnInvalidPatchIsRefusedAndChangesNothing)
{
    auto patch = std::make_unique<PatchState>(processor->snapshotForExport());
    // An engine id the processor does not know makes the patch invalid.
    patch->soundEngineId = "gravlox-engine-unknown";
    const auto revision = processor->soundStatus().revision;
    const auto generation = processor->currentParameterGeneration();
    const auto document = save();

    juce::String error;
    EXPECT_FALSE(submit(*patch, &error, true, true));
    EXPECT_EQ(error, "Patch state is invalid");
    // With no error string passed, the refusal still happens.
    EXPECT_FALSE(submit(*patch, nullptr, true, true)); // no error text wanted

    // A refused patch leaves the revision, the generation and the saved bytes untouched.
    EXPECT_EQ(processor->soundStatus().revision, revision);
    EXPECT_EQ(processor->currentParameterGeneration(), generation);
    EXPECT_TRUE(sameBytes(save(), document));
}

// Every kind of host state that cannot be used: kept byte for byte, handed back on every
// save, the output muted and the status line saying why.
TEST_F(HostStateTest, UnusableHostStateIsRetainedByteForByteAndMutes)
{
    const std::string document = defaultDocument();
    const std::string binary = randomBytes(777, 5);
    struct Case
    {
        const char* what;
        std::string bytes;
        bool nullData;
        StateRestoreStatus status;
        const char* requiredEngine;
    };
    // Null data, empty and random bytes, text that is not JSON and cut documents are all invalid.
    // A newer schema and an unknown engine id have their own statuses and messages. A misplaced
    // curve point and an out-of-range pattern length fail checks after parsing.
    const Case cases[] = {
        {"no data", {}, true, StateRestoreStatus::invalid, ""},
        {"zero bytes", {}, false, StateRestoreStatus::invalid, ""},
        {"random bytes", binary, false, StateRestoreStatus::invalid, ""},
        {"random text", "{not json at all", false, StateRestoreStatus::invalid, ""},
        {"truncated document", document.substr(0, document.size() / 2), false, StateRestoreStatus::invalid,
         ""},
        {"document cut inside its last member", document.substr(0, document.size() - 3), false,
         StateRestoreStatus::invalid, ""},
        {"newer schema", edited(document, "\"schemaVersion\":3", "\"schemaVersion\":4"), false,
         StateRestoreStatus::unsupportedSchema, ""},
        {"missing engine",
         edited(document, "\"id\":\"gravlox-engine-baseline-v1\"", "\"id\":\"gravlox-engine-granite-v7\""),
         false, StateRestoreStatus::missingEngine, "gravlox-engine-granite-v7"},
        {"fails validation", edited(document, "\"pitchCurve\":[[0,24", "\"pitchCurve\":[[0.5,24"), false,
         StateRestoreStatus::invalid, ""},
        {"value out of range", edited(document, "\"length\":16", "\"length\":65"), false,
         StateRestoreStatus::invalid, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new processor for each case, so a state retained by one case cannot carry into the
        // next.
        processor = std::make_unique<GravloxProcessor>();
        const auto patchBefore = std::make_unique<PatchState>(processor->snapshotForExport());
        const auto revision = processor->soundStatus().revision;
        const auto generation = processor->currentParameterGeneration();

        if (c.nullData)
            processor->setStateInformation(nullptr, 0);
        else
            restore(c.bytes);

        const auto status = processor->soundStatus();
        EXPECT_TRUE(status.stateRetained);
        EXPECT_TRUE(GravloxProcessorTestAccess::outputMuted(*processor));
        // The revision advances even though the state was refused, while the patch and the
        // parameter generation stay as they were.
        EXPECT_EQ(status.revision, revision + 1);
        EXPECT_EQ(status.requiredEngineId, c.requiredEngine);
        EXPECT_EQ(status.engineId, "gravlox-engine-baseline-v1");
        EXPECT_EQ(status.engineName, "Sound v1");
        EXPECT_FALSE(status.provenanceUnverified);
        // Only a newer schema and a missing engine get their own messages; every invalid case
        // shows the unreadable text.
        switch (c.status)
        {
        case StateRestoreStatus::unsupportedSchema:
            EXPECT_EQ(status.message, kNewerSchemaText);
            break;
        case StateRestoreStatus::missingEngine:
            EXPECT_EQ(status.message,
                      "This project needs gravlox-engine-granite-v7, which this build does not "
                      "contain. Its original state is retained and output is muted. Choose Init "
                      "or a factory preset to recover.");
            break;
        default:
            EXPECT_EQ(status.message, kUnreadableText);
        }

        // Saving twice shows that a save hands back the retained bytes without using them up.
        EXPECT_TRUE(sameBytes(save(), c.bytes));
        EXPECT_TRUE(sameBytes(save(), c.bytes));
        // Nothing of the unread state reaches the current patch or the generations.
        EXPECT_TRUE(processor->snapshotForExport() == *patchBefore);
        EXPECT_EQ(processor->currentParameterGeneration(), generation);
    }
}

TEST_F(HostStateTest, EmptyDataWithANonNullPointerOrNullWithASizeIsEmptyState)
{
    // A zero size with a real pointer, a negative size, and a null pointer with a positive size
    // are each treated as empty state and retained as zero bytes.
    const char bytes[] = "ignored";
    processor->setStateInformation(bytes, 0);
    expectRetained({});
    processor->setStateInformation(bytes, -3);
    expectRetained({});
    processor->setStateInformation(nullptr, 12);
    expectRetained({});
    // Revision 4 is the starting revision 1 plus one for each of the three restores.
    EXPECT_EQ(processor->soundStatus().revision, 4u);
}

TEST_F(HostStateTest, AnotherFailedRestoreReplacesTheRetainedState)
{
    // The newer-schema document arrives after random bytes, so the retained bytes, the message and
    // the revision must all follow the second restore.
    const std::string first = randomBytes(64, 1);
    const std::string second = edited(defaultDocument(), "\"schemaVersion\":3", "\"schemaVersion\":9");
    restore(first);
    const auto revision = processor->soundStatus().revision;
    restore(second);
    expectRetained(second);
    EXPECT_EQ(processor->soundStatus().revision, revision + 1);
    EXPECT_EQ(processor->soundStatus().message, kNewerSchemaText);
}

TEST_F(HostStateTest, AGoodRestoreWhileRetainedAppliesItAndUnmutes)
{
    // A good document restored while random bytes are retained clears the retention, the mute and
    // the message, and is then saved exactly as restored.
    restore(randomBytes(300, 2));
    const auto patch = preset(12);
    const std::string document = ostrel::serializeState(*patch);
    restore(document);

    const auto status = processor->soundStatus();
    EXPECT_FALSE(status.stateRetained);
    EXPECT_FALSE(GravloxProcessorTestAccess::outputMuted(*processor));
    EXPECT_TRUE(status.message.empty());
    EXPECT_TRUE(status.requiredEngineId.empty());
    EXPECT_TRUE(sameBytes(save(), document));
    EXPECT_TRUE(processor->snapshotForExport() == *patch);
}

TEST_F(HostStateTest, ARecoveryConfirmationMustStillBeCurrent)
{
    const auto replacement = preset(3);
    // opened is the revision a confirmation dialog would have been shown for.
    restore(randomBytes(100, 3));
    const auto opened = processor->soundStatus().revision;

    // Another failed restore while the confirmation is open makes it stale.
    const std::string newer = randomBytes(120, 4);
    // This restore advances the revision past opened, so the confirmation that names opened is
    // stale.
    restore(newer);
    const auto generation = processor->currentParameterGeneration();
    const auto slots = slotWords();
    juce::String error;
    // A stale recovery changes nothing: the same bytes stay retained, and no slot or generation
    // moves.
    EXPECT_FALSE(submit(*replacement, &error, true, true, opened));
    EXPECT_EQ(error, kStaleText);
    expectRetained(newer);
    EXPECT_EQ(processor->soundStatus().revision, opened + 1);
    EXPECT_EQ(processor->currentParameterGeneration(), generation);
    EXPECT_EQ(slotWords(), slots);

    // The current revision with recover unset is still an ordinary edit.
    const auto current = processor->soundStatus().revision;
    // Naming the current revision without recover set is treated as an ordinary edit, which
    // retention refuses.
    EXPECT_FALSE(submit(*replacement, &error, false, true, current));
    EXPECT_EQ(error, kRecoverFirstText);
    expectRetained(newer);

    // Confirmed at the current revision: replaced, unmuted.
    EXPECT_TRUE(submit(*replacement, &error, true, true, current));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(processor->soundStatus().stateRetained);
    EXPECT_FALSE(GravloxProcessorTestAccess::outputMuted(*processor));
    EXPECT_TRUE(processor->snapshotForExport() == *replacement);
    EXPECT_EQ(processor->soundStatus().revision, current + 1);
}

TEST_F(HostStateTest, AConfirmationOpenedBeforeTheHostRestoredGoodStateIsStale)
{
    // The confirmation is opened over retained garbage, then a good restore clears the retention
    // before it is answered.
    restore(randomBytes(100, 6));
    const auto opened = processor->soundStatus().revision;
    restore(defaultDocument());
    ASSERT_FALSE(processor->soundStatus().stateRetained);

    juce::String error;
    EXPECT_FALSE(submit(*preset(0), &error, true, true, opened));
    EXPECT_EQ(error, kStaleText);
    // With nothing retained any more, even the current revision is refused as stale, and the
    // restored default document stays in place.
    EXPECT_FALSE(submit(*preset(0), &error, true, true, processor->soundStatus().revision));
    EXPECT_EQ(error, kStaleText);
    EXPECT_TRUE(sameBytes(save(), defaultDocument()));
}

TEST_F(HostStateTest, AnEditWhileRetainedIsRefusedAndChangesNothing)
{
    const std::string bytes = randomBytes(500, 7);
    restore(bytes);
    const auto revision = processor->soundStatus().revision;
    const auto generation = processor->currentParameterGeneration();
    const auto slots = slotWords();

    auto edit = std::make_unique<PatchState>(processor->snapshotForExport());
    edit->pattern.steps[3].active = 1;
    edit->parameters[ostrel::parameterIndex(ParameterId::SynthPunch)] = 0.9f;
    juce::String error;
    // Retention refuses the edit whether or not the host would have been notified.
    for (const bool notifyHost : {false, true})
    {
        EXPECT_FALSE(submit(*edit, &error, false, notifyHost));
        EXPECT_EQ(error, kRecoverFirstText);
    }

    // The refused edits leave the retained bytes, the revision, the generation, the slots and the
    // SynthPunch value as they were.
    expectRetained(bytes);
    EXPECT_EQ(processor->soundStatus().revision, revision);
    EXPECT_EQ(processor->currentParameterGeneration(), generation);
    EXPECT_EQ(slotWords(), slots);
    EXPECT_NE(processor->parameter(ParameterId::SynthPunch).getValue(), 0.9f);
    EXPECT_FALSE(processor->snapshotForExport() == *edit);

    // The user's Init or preset choice without a confirmation token recovers too.
    EXPECT_TRUE(submit(*edit, &error, true, true));
    EXPECT_FALSE(GravloxProcessorTestAccess::outputMuted(*processor));
}

// The saved pattern fields follow the sequencer parameters the host set after a submission.
TEST_F(HostStateTest, HostAutomationAfterASubmissionIsSaved)
{
    // The preset's pattern length of 32 is set together with its parameter value 31/63, so the
    // patch is consistent before the host moves anything.
    auto patch = preset(20);
    patch->pattern.length = 32;
    patch->parameters[ostrel::parameterIndex(ParameterId::SequencerLength)] = 31.0f / 63.0f;
    ASSERT_TRUE(submit(*patch, nullptr, false, true));

    // The comments give the pattern values these host values map to; the saved document must show
    // them, alongside the parameter value 15/63.
    setFromHost(ParameterId::SequencerLength, 15.0f); // 16 steps
    setFromHost(ParameterId::SequencerRate, 3.0f);    // 1/32
    setFromHost(ParameterId::SequencerSwing, 0.5f);

    const auto saved = savedPatch();
    EXPECT_EQ(saved->pattern.length, 16);
    EXPECT_EQ(saved->pattern.rateIndex, 3);
    EXPECT_FLOAT_EQ(saved->pattern.swing, 0.245f);
    EXPECT_FLOAT_EQ(saved->parameters[ostrel::parameterIndex(ParameterId::SequencerLength)], 15.0f / 63.0f);
    // The host moves only length, rate and swing, so the steps and the enabled flag keep the
    // submitted values.
    EXPECT_EQ(saved->pattern.enabled, patch->pattern.enabled);
    EXPECT_TRUE(saved->pattern.steps == patch->pattern.steps);

    // The live snapshot follows the host's moves as well, not only the saved document.
    const auto snapshot = processor->snapshotForExport();
    EXPECT_EQ(snapshot.pattern.length, 16);
    EXPECT_EQ(snapshot.pattern.rateIndex, 3);
}

TEST_F(HostStateTest, AnEarlierHostValueIsSupersededByTheSubmittedPatch)
{
    // Host values set before an editor submission must not outlive it, even though the host is not
    // told about the submission.
    setFromHost(ParameterId::SynthPunch, 0.9f);
    setFromHost(ParameterId::SequencerLength, 40.0f);

    auto patch = preset(44);
    patch->parameters[ostrel::parameterIndex(ParameterId::SynthPunch)] = 0.2f;
    patch->parameters[ostrel::parameterIndex(ParameterId::SequencerLength)] = 7.0f / 63.0f;
    patch->pattern.length = 8;
    ASSERT_TRUE(submit(*patch, nullptr, false, false)); // an editor edit: the host is not told

    const auto saved = savedPatch();
    EXPECT_FLOAT_EQ(saved->parameters[ostrel::parameterIndex(ParameterId::SynthPunch)], 0.2f);
    EXPECT_EQ(saved->pattern.length, 8);
    EXPECT_TRUE(processor->snapshotForExport() == *patch);
}

TEST_F(HostStateTest, ALegacyProjectShowsItsProvenanceAndKeepsItOnTheNextSave)
{
    // Only the provenance field of the default document is changed.
    const std::string legacy = edited(defaultDocument(), "\"provenance\":\"verified-schema-3\"",
                                      "\"provenance\":\"legacy-schema-1-unverified\"");
    restore(legacy);

    // A legacy project loads and sounds, with no retention, but shows that its provenance is
    // unverified.
    const auto status = processor->soundStatus();
    EXPECT_FALSE(status.stateRetained);
    EXPECT_TRUE(status.provenanceUnverified);
    EXPECT_EQ(status.message, kLegacyText);
    EXPECT_EQ(savedPatch()->provenance, ostrel::kProvenanceMigratedFromSchema1);
    // The next save keeps the legacy document byte for byte, so its provenance is not upgraded
    // silently.
    EXPECT_TRUE(sameBytes(save(), legacy));

    // Choosing Init replaces the legacy sound with a verified one.
    ASSERT_TRUE(submit(PatchState::makeDefault(), nullptr, false, true));
    EXPECT_FALSE(processor->soundStatus().provenanceUnverified);
    EXPECT_TRUE(processor->soundStatus().message.empty());
}

// A host that restores state again from inside a parameter notification: the newer
// retention wins, and the outer restore neither keeps notifying nor unmutes.
TEST_F(HostStateTest, ARetentionDuringHostNotificationEndsTheSubmission)
{
    // A listener that restores unusable state from inside the third parameter notification of a
    // restore.
    struct ReenteringHost : juce::AudioProcessorListener
    {
        GravloxProcessor& processor;
        std::string garbage;
        int calls = 0;

        ReenteringHost(GravloxProcessor& p, std::string g) : processor(p), garbage(std::move(g)) {}
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override
        {
            if (++calls == 3)
                processor.setStateInformation(garbage.data(), static_cast<int>(garbage.size()));
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    const std::string garbage = randomBytes(90, 8);
    ReenteringHost host(*processor, garbage);
    processor->addListener(&host);
    restore(ostrel::serializeState(*preset(70)));
    processor->removeListener(&host);

    // Exactly three calls show that the outer restore sent no further notifications once the inner
    // one had retained the garbage.
    EXPECT_EQ(host.calls, 3);
    expectRetained(garbage);
    EXPECT_EQ(processor->soundStatus().message, kUnreadableText);
}

// Copies only the part of the patch the engine holds, so engine state and presets compare on the
// same fields.
std::unique_ptr<ostrel::RealtimePatchState> realtimePart(const PatchState& patch)
{
    auto part = std::make_unique<ostrel::RealtimePatchState>();
    ostrel::copyRealtimePatchState(patch, *part);
    return part;
}

// The largest absolute sample of a few blocks that start with a note.
float peakOfANote(GravloxProcessor& p)
{
    // Four blocks of 512 with a velocity 120 note at the start; the peak is the largest magnitude
    // on either channel across all blocks.
    juce::AudioBuffer<float> buffer(2, 512);
    float peak = 0.0f;
    for (int block = 0; block < 4; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(120)), 0);
        buffer.clear();
        p.processBlock(buffer, midi);
        peak = std::max({peak, buffer.getMagnitude(0, 0, 512), buffer.getMagnitude(1, 0, 512)});
    }
    return peak;
}

TEST_F(HostStateTest, OnlyTheNewestOfSeveralSubmissionsReachesTheEngine)
{
    // Three submissions go in before any block is processed, and only the second one notifies the
    // host.
    processor->prepareToPlay(48000.0, 512);
    for (const std::size_t index : {5u, 6u, 7u})
        ASSERT_TRUE(submit(*preset(index), nullptr, false, index == 6));
    // Processing a block lets the engine apply what is queued; the returned peak is not needed
    // here.
    peakOfANote(*processor);

    const auto& engine = Access::engine(*processor);
    // After the block, the engine holds the last preset and the applied generation has caught up
    // with the current one.
    EXPECT_TRUE(*realtimePart(engine.patchState()) == *realtimePart(*preset(7)));
    EXPECT_EQ(Access::appliedGeneration(*processor), processor->currentParameterGeneration());

    // A value the host moves now belongs to the applied patch and reaches the engine.
    setFromHost(ParameterId::ToneKnock, 0.8125f);
    peakOfANote(*processor);
    // The host's value must reach the engine exactly as set.
    EXPECT_EQ(engine.patchState().parameters[ostrel::parameterIndex(ParameterId::ToneKnock)], 0.8125f);

    // A submission without host notification still reaches the engine after the next block.
    ASSERT_TRUE(submit(*preset(8), nullptr, false, false));
    peakOfANote(*processor);
    EXPECT_TRUE(*realtimePart(engine.patchState()) == *realtimePart(*preset(8)));
}

TEST_F(HostStateTest, SilentWhileRetainedAndAudibleAgainAfterRecovery)
{
    // The default patch is audible, unusable state makes the processor fully silent, and a good
    // restore brings the sound back with the engine holding the restored patch.
    processor->prepareToPlay(48000.0, 512);
    EXPECT_GT(peakOfANote(*processor), 0.01f);

    restore(randomBytes(200, 9));
    EXPECT_EQ(peakOfANote(*processor), 0.0f);

    const auto patch = preset(17);
    restore(ostrel::serializeState(*patch));
    EXPECT_GT(peakOfANote(*processor), 0.01f);
    EXPECT_TRUE(*realtimePart(Access::engine(*processor).patchState()) == *realtimePart(*patch));
}

TEST_F(HostStateTest, FactoryPresetNamesAreReadAsUtf8)
{
    // Each name must match the preset list's own name as UTF-8 text; an index one past the last
    // preset gives an empty name.
    EXPECT_EQ(processor->factoryPresetName(0), "Clean 01");
    for (std::size_t i = 0; i < ostrel::factoryPresetCount(); ++i)
        EXPECT_EQ(processor->factoryPresetName(i).toStdString(), ostrel::factoryPresetName(i)) << i;
    EXPECT_TRUE(processor->factoryPresetName(ostrel::factoryPresetCount()).isEmpty());
}

} // namespace
