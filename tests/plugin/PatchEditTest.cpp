// Edits of the pattern, its step locks and the curves while the sound plays: they reach the
// engine without cutting anything, keep the submission rules (validation, refusal while a
// project state is retained, ordering against whole patches) and are what the next save holds.
#include "model/PatchState.h"
#include "plugin/GravloxProcessor.h"
#include "plugin/support/BlockRender.h"
#include "plugin/support/ProcessorTestAccess.h"
#include "state/PatchReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using gravlox::test::FakePlayHead;
using gravlox::test::firstDifference;
using gravlox::test::holdingPatch;
using gravlox::test::peakOf;
using gravlox::test::renderBlocks;
using ostrel::ParameterId;
using Access = GravloxProcessorTestAccess;

constexpr int kBlock = gravlox::test::kRenderBlock;

std::unique_ptr<GravloxProcessor> preparedProcessor()
{
    auto processor = std::make_unique<GravloxProcessor>();
    gravlox::test::prepareForRender(*processor);
    return processor;
}

void submit(GravloxProcessor& processor, const ostrel::PatchState& patch)
{
    juce::String error;
    ASSERT_TRUE(processor.enqueuePatchState(
        patch, &error, {.recover = true, .notifyHost = true, .expectedRevision = std::nullopt}))
        << error;
}

// The same patch on two processors whose hosts play the transport from block 0: `edited`
// takes an edit between renders, `plain` renders on without it; `a` and `b` collect their
// main outputs. The first ten blocks are rendered on construction.
struct PlayingPair
{
    explicit PlayingPair(const ostrel::PatchState& patch)
    {
        edited->setPlayHead(&editedHead);
        plain->setPlayHead(&plainHead);
        submit(*edited, patch);
        submit(*plain, patch);
        renderOn(10);
    }

    void renderOn(int blocks)
    {
        const auto moreA = renderBlocks(*edited, blocks, rendered, &editedHead);
        const auto moreB = renderBlocks(*plain, blocks, rendered, &plainHead);
        a.insert(a.end(), moreA.begin(), moreA.end());
        b.insert(b.end(), moreB.begin(), moreB.end());
        rendered += blocks;
    }

    FakePlayHead editedHead;
    FakePlayHead plainHead;
    std::unique_ptr<GravloxProcessor> edited = preparedProcessor();
    std::unique_ptr<GravloxProcessor> plain = preparedProcessor();
    std::vector<float> a;
    std::vector<float> b;
    int rendered = 0;
};

// A step toggled, a step lock changed and a curve point moved, as the editor makes them.
ostrel::PatchEdit typicalEdit(const GravloxProcessor& processor)
{
    ostrel::PatchEdit edit = processor.editableParts();
    edit.pattern.steps[2].active = 1;
    edit.pattern.steps[4].decayLock = 0.25f;
    edit.amplitudeCurve.points[2].value = 0.2f;
    edit.pitchCurve.points[1].value = 3.0f;
    return edit;
}

TEST(PatchEdit, ASoundingNoteCarriesOnThroughAnEditAndTheNextNoteUsesTheNewCurves)
{
    auto edited = preparedProcessor();
    auto plain = preparedProcessor();
    for (auto* p : {edited.get(), plain.get()})
        submit(*p, holdingPatch());

    auto a = renderBlocks(*edited, 10, 0, nullptr, 0);
    auto b = renderBlocks(*plain, 10, 0, nullptr, 0);
    juce::String error;
    ASSERT_TRUE(edited->submitEdit(typicalEdit(*edited), &error)) << error;
    EXPECT_TRUE(error.isEmpty());

    const auto afterA = renderBlocks(*edited, 20, 10);
    const auto afterB = renderBlocks(*plain, 20, 10);
    a.insert(a.end(), afterA.begin(), afterA.end());
    b.insert(b.end(), afterB.begin(), afterB.end());

    // Bit for bit the render without the edit: no reset, no click, the chain's state kept.
    EXPECT_EQ(firstDifference(a, b), a.size());
    EXPECT_GT(peakOf(a, a.size() - kBlock, a.size()), 0.05f); // still sounding

    // The next note-on takes the edited curves: from its block on the renders part.
    const auto nextA = renderBlocks(*edited, 10, 30, nullptr, 30);
    const auto nextB = renderBlocks(*plain, 10, 30, nullptr, 30);
    EXPECT_LT(firstDifference(nextA, nextB), static_cast<std::size_t>(kBlock));
}

// The default pattern plays steps 1, 5, 9, 12 and 15; at 120 BPM a sixteenth step is 6000
// samples. Step 3 switched on after step 1 has played sounds at its own time.
TEST(PatchEdit, TheNextPatternStepPlaysTheEditedStep)
{
    auto patch = ostrel::PatchState::makeDefault();
    patch.parameters[ostrel::parameterIndex(ParameterId::SequencerEnabled)] = 1.0f;
    patch.parameters[ostrel::parameterIndex(ParameterId::SynthLength)] = 0.0f;
    PlayingPair pair(patch);
    auto edit = static_cast<ostrel::PatchEdit>(pair.edited->editableParts());
    ASSERT_EQ(edit.pattern.steps[2].active, 0);
    edit.pattern.steps[2].active = 1;
    ASSERT_TRUE(pair.edited->submitEdit(edit, nullptr));
    pair.renderOn(30);
    const auto& a = pair.a;
    const auto& b = pair.b;

    const std::size_t stepThree = 12000;
    const std::size_t parted = firstDifference(a, b);
    EXPECT_GE(parted, stepThree - 2 * static_cast<std::size_t>(kBlock)); // nothing changed before it
    EXPECT_LE(parted, stepThree + 100);
    EXPECT_GT(peakOf(a, stepThree, stepThree + 3000), 4.0f * peakOf(b, stepThree, stepThree + 3000));
}

// Step 1 alone, held for four steps (24000 samples at 120 BPM) at the sustain level. An edit
// of that step while its note is held releases it: the pattern would no longer end it, and
// the note would hold on (or glide the next note in legato). An edit of another step does not.
TEST(PatchEdit, AHeldPatternNoteEndsWhenItsOwnStepIsEditedAndOnlyThen)
{
    struct Case
    {
        const char* what;
        void (*change)(ostrel::PatchEdit&);
        bool released;
    };
    const Case cases[] = {
        {"step switched off", [](ostrel::PatchEdit& e) { e.pattern.steps[0].active = 0; }, true},
        {"step pitch moved", [](ostrel::PatchEdit& e) { e.pattern.steps[0].pitch = 12; }, true},
        {"step shortened", [](ostrel::PatchEdit& e) { e.pattern.steps[0].length = 0.5f; }, true},
        {"another step switched on", [](ostrel::PatchEdit& e) { e.pattern.steps[9].active = 1; }, false},
        {"step lock changed", [](ostrel::PatchEdit& e) { e.pattern.steps[0].decayLock = 0.5f; }, false},
    };
    for (const float voiceMode : {0.0f, 0.5f, 1.0f}) // mono retrigger, mono legato, overlap
    {
        auto patch = holdingPatch();
        patch.parameters[ostrel::parameterIndex(ParameterId::SynthLength)] = 0.0f; // short release
        patch.parameters[ostrel::parameterIndex(ParameterId::SynthVoiceMode)] = voiceMode;
        patch.parameters[ostrel::parameterIndex(ParameterId::SequencerEnabled)] = 1.0f;
        for (auto& step : patch.pattern.steps)
            step.active = 0;
        patch.pattern.steps[0].active = 1;
        patch.pattern.steps[0].length = 4.0f;

        for (const auto& c : cases)
        {
            const auto label = std::string(c.what) + ", voice mode " + std::to_string(voiceMode);
            PlayingPair pair(patch);
            ostrel::PatchEdit edit = pair.edited->editableParts();
            c.change(edit);
            ASSERT_TRUE(pair.edited->submitEdit(edit, nullptr)) << label;
            pair.renderOn(36);
            const auto& a = pair.a;
            const auto& b = pair.b;

            const std::size_t end = a.size();
            ASSERT_GT(peakOf(b, end - kBlock, end), 0.05f) << label; // held without the edit
            if (c.released)
            {
                // Released from the edit's block on, with the release's fade (no step in level).
                EXPECT_GE(firstDifference(a, b), 10u * kBlock) << label;
                EXPECT_GT(peakOf(a, 10u * kBlock, 10u * kBlock + 64), 0.05f) << label;
                EXPECT_LT(peakOf(a, end - kBlock, end), 1.0e-4f) << label;
            }
            else
            {
                EXPECT_EQ(firstDifference(a, b), a.size()) << label;
            }
        }
    }
}

TEST(PatchEdit, LoadingAPatchStillStartsItClean)
{
    auto processor = preparedProcessor();
    submit(*processor, holdingPatch());
    const auto held = renderBlocks(*processor, 10, 0, nullptr, 0);
    ASSERT_GT(peakOf(held, held.size() - kBlock, held.size()), 0.05f);

    submit(*processor, ostrel::PatchState::makeDefault()); // a preset chosen mid-note
    const auto after = renderBlocks(*processor, 3, 10);
    // The held note fades out over the hand-over's 12 ms (576 samples), then nothing of it is left.
    EXPECT_GT(peakOf(after, 0, 288), 0.01f) << "the old sound is not cut";
    EXPECT_LT(peakOf(after, 576, after.size()), 1.0e-4f);
}

TEST(PatchEdit, ASaveRightAfterAnEditHoldsIt)
{
    auto processor = preparedProcessor();
    const auto edit = typicalEdit(*processor);
    ASSERT_TRUE(processor->submitEdit(edit, nullptr));

    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    auto restored = std::make_unique<ostrel::PatchState>();
    const auto result = ostrel::restoreSavedState(
        std::string_view(static_cast<const char*>(saved.getData()), saved.getSize()), *restored);
    ASSERT_EQ(result.status, ostrel::StateRestoreStatus::ok) << result.message;
    EXPECT_EQ(restored->pitchCurve, edit.pitchCurve);
    EXPECT_EQ(restored->amplitudeCurve, edit.amplitudeCurve);
    EXPECT_EQ(restored->pattern.steps, edit.pattern.steps);
    EXPECT_TRUE(static_cast<ostrel::PatchEdit>(processor->editableParts()) == edit);
}

TEST(PatchEdit, RefusedEditsChangeNothing)
{
    auto processor = preparedProcessor();
    const auto before = processor->editableParts();

    struct Case
    {
        const char* what;
        bool retained;
        ostrel::PatchEdit edit;
        const char* error;
    };
    auto badCurve = typicalEdit(*processor);
    badCurve.amplitudeCurve.count = 1;
    auto badStep = typicalEdit(*processor);
    badStep.pattern.steps[7].repeats = 9;
    const Case cases[] = {
        {"curve of one point", false, badCurve, "Patch state is invalid"},
        {"nine repeats", false, badStep, "Patch state is invalid"},
        {"while a state is retained", true, typicalEdit(*processor),
         "Choose Init or a factory preset to recover the unread project state"},
    };
    for (const auto& c : cases)
    {
        if (c.retained)
            processor->setStateInformation(nullptr, 0);
        const auto revision = processor->soundStatus().revision;
        juce::String error;
        EXPECT_FALSE(processor->submitEdit(c.edit, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(processor->soundStatus().revision, revision) << c.what;
        EXPECT_TRUE(static_cast<ostrel::PatchEdit>(processor->editableParts()) ==
                    static_cast<ostrel::PatchEdit>(before))
            << c.what;
    }
}

// Within one block an edit and a whole patch are taken in the order they were made.
TEST(PatchEdit, EditsAndPatchesAreAppliedInTheOrderTheyWereMade)
{
    auto preset = ostrel::PatchState::makeDefault();
    preset.pattern.steps[10].active = 1;

    auto editThenPreset = preparedProcessor();
    ASSERT_TRUE(editThenPreset->submitEdit(typicalEdit(*editThenPreset), nullptr));
    submit(*editThenPreset, preset);
    renderBlocks(*editThenPreset, 1);
    EXPECT_EQ(Access::engine(*editThenPreset).patchState().pattern.steps, preset.pattern.steps);

    auto presetThenEdit = preparedProcessor();
    submit(*presetThenEdit, preset);
    const auto edit = typicalEdit(*presetThenEdit);
    ASSERT_TRUE(presetThenEdit->submitEdit(edit, nullptr));
    renderBlocks(*presetThenEdit, 1);
    EXPECT_EQ(Access::engine(*presetThenEdit).patchState().pattern.steps, edit.pattern.steps);
    EXPECT_EQ(Access::engine(*presetThenEdit).patchState().pattern.steps[10].active, 1);
}

// An edit keeps the host's parameter values: they are still applied and saved.
TEST(PatchEdit, HostParameterChangesSurviveAnEdit)
{
    auto processor = preparedProcessor();
    processor->parameter(ParameterId::SynthPunch).setValueNotifyingHost(0.125f);
    ASSERT_TRUE(processor->submitEdit(typicalEdit(*processor), nullptr));
    renderBlocks(*processor, 1);
    EXPECT_EQ(
        Access::engine(*processor).patchState().parameters[ostrel::parameterIndex(ParameterId::SynthPunch)],
        0.125f);
    EXPECT_EQ(processor->snapshotForExport().parameters[ostrel::parameterIndex(ParameterId::SynthPunch)],
              0.125f);
}

} // namespace
