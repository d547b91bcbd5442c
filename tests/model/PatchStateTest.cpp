/*
 * Tests PatchState's default values, resetToDefault, the copy into and out of RealtimePatchState,
 * and the helpers that turn sequencer parameters into pattern length, rate index and swing. Each
 * test builds patches with defaultPatch() and compares them through operator== or field by field
 * with exact float equality. makeDefault() is the reference that both the reset and the realtime
 * round trip are measured against.
 */
#include "model/PatchState.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ostrel;

namespace
{

// Patches are large: keep them off the test's stack.
std::unique_ptr<PatchState> defaultPatch()
{
    return std::make_unique<PatchState>(PatchState::makeDefault());
}

// Exact equality is used, so these checks pass only when the stored values equal the given float
// literals bit for bit.
void expectPoint(const CurvePoint& p, float time, float value, float tension, bool keytrack, bool phaseLock)
{
    EXPECT_EQ(p.time, time);
    EXPECT_EQ(p.value, value);
    EXPECT_EQ(p.tension, tension);
    EXPECT_EQ(p.keytrack, keytrack);
    EXPECT_EQ(p.phaseLock, phaseLock);
}

} // namespace

TEST(PatchState, DefaultPatchHoldsInit808)
{
    const auto patch = defaultPatch();
    EXPECT_EQ(patch->schemaVersion, 3u);
    EXPECT_EQ(patch->soundEngineId, "gravlox-engine-baseline-v1");
    EXPECT_EQ(patch->provenance, 0);
    EXPECT_EQ(patch->randomSeed, 134765079u);
    EXPECT_EQ(patch->name, "Init 808");
    // Every parameter slot must hold its catalogue default, which ties makeDefault() to the
    // descriptor table.
    for (std::size_t i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(patch->parameters[i], kDescriptors[i].defaultValue) << kDescriptors[i].key;

    ASSERT_EQ(patch->pitchCurve.count, 4);
    expectPoint(patch->pitchCurve.points[0], 0.0f, 24.0f, -0.25f, false, true);
    expectPoint(patch->pitchCurve.points[1], 0.012f, 7.0f, -0.1f, false, false);
    expectPoint(patch->pitchCurve.points[2], 0.055f, 0.7f, 0.15f, false, false);
    expectPoint(patch->pitchCurve.points[3], 0.16f, 0.0f, 0.0f, true, false);
    ASSERT_EQ(patch->amplitudeCurve.count, 4);
    expectPoint(patch->amplitudeCurve.points[0], 0.0f, 0.0f, 0.0f, false, true);
    expectPoint(patch->amplitudeCurve.points[1], 0.0015f, 1.0f, -0.35f, false, false);
    expectPoint(patch->amplitudeCurve.points[2], 0.08f, 0.72f, 0.2f, false, false);
    expectPoint(patch->amplitudeCurve.points[3], 1.2f, 0.0f, 0.15f, false, false);
    // Slots past count must also equal a value-initialised point, not only the counted ones.
    for (std::size_t i = 4; i < Curve::kCapacity; ++i)
    {
        EXPECT_EQ(patch->pitchCurve.points[i], CurvePoint{});
        EXPECT_EQ(patch->amplitudeCurve.points[i], CurvePoint{});
    }

    const auto& pattern = patch->pattern;
    EXPECT_EQ(pattern.length, 16);
    EXPECT_EQ(pattern.rateIndex, 2);
    EXPECT_EQ(pattern.rootNote, 36);
    EXPECT_EQ(pattern.swing, 0.0f);
    EXPECT_FALSE(pattern.enabled);
    for (std::size_t i = 0; i < kPatternStepCapacity; ++i)
    {
        const auto& step = pattern.steps[i];
        const int number = static_cast<int>(i) + 1;
        // Steps are numbered from 1 here. Steps 1, 5, 9, 12 and 15 play, that is indices 0, 4, 8,
        // 11 and 14, and only step 9 is accented.
        const bool active = number == 1 || number == 5 || number == 9 || number == 12 || number == 15;
        EXPECT_EQ(step.active, active ? 1 : 0) << "step " << number;
        EXPECT_EQ(step.accent, number == 9) << "step " << number;
        EXPECT_EQ(step.pitch, 0);
        EXPECT_EQ(step.velocity, 0.8f);
        EXPECT_EQ(step.length, 0.8f);
        EXPECT_EQ(step.chance, 1.0f);
        EXPECT_EQ(step.timing, 0.0f);
        // -1 is the default for both locks; ValidationTest accepts -1 and refuses -1.5.
        EXPECT_EQ(step.decayLock, -1.0f);
        EXPECT_EQ(step.driveLock, -1.0f);
        EXPECT_EQ(step.repeats, 1);
        EXPECT_FALSE(step.slide);
    }
    EXPECT_EQ(patch->residual.sampleCount, 0u);
    EXPECT_EQ(patch->residual.sampleRate, 0u);
    EXPECT_EQ(patch->residual.contentHash, (std::array<std::uint8_t, 32>{}));
}

TEST(PatchState, ResetToDefaultClearsEveryField)
{
    auto patch = defaultPatch();
    patch->schemaVersion = 1;
    patch->soundEngineId = "someone-else-v9";
    patch->provenance = 2;
    patch->randomSeed = 7;
    patch->name = std::string(300, 'x');
    patch->parameters[3] = 0.01f;
    patch->pitchCurve.points[9] = {1, 2, 0.5f, true, true};
    patch->pitchCurve.count = 10;
    patch->amplitudeCurve.count = 2;
    patch->pattern.steps[63].active = 1;
    patch->pattern.steps[2].repeats = 8;
    patch->pattern.enabled = true;
    patch->residual.samples[65535] = 0.5f;
    patch->residual.sampleCount = 65536;
    patch->residual.sampleRate = 44100;
    patch->residual.contentHash[31] = 0xff;

    patch->resetToDefault();
    EXPECT_TRUE(*patch == *defaultPatch());
}

TEST(PatchState, RealtimeCopyRoundTripLeavesIdentityFields)
{
    auto source = defaultPatch();
    source->randomSeed = 99;
    source->parameters[10] = 0.3f;
    source->pitchCurve.points[1].value = -12.0f;
    source->pattern.steps[4].pitch = -7;
    source->residual.sampleCount = 3;
    source->residual.sampleRate = 48000;
    source->residual.samples[2] = -0.25f;
    source->residual.samples[40000] = 0.125f; // beyond sampleCount: still copied

    auto realtime = std::make_unique<RealtimePatchState>();
    // The copy takes everything except the identity fields. The sample written past sampleCount
    // shows that the whole sample array travels, not only the counted part.
    copyRealtimePatchState(*source, *realtime);
    EXPECT_EQ(realtime->residual.samples[40000], 0.125f);

    auto target = defaultPatch();
    target->name = "Keep me";
    target->soundEngineId = "kept-engine";
    target->provenance = 1;
    // apply writes the realtime fields into target and leaves name, engine id and provenance as
    // target had them.
    applyRealtimePatchState(*target, *realtime);
    EXPECT_EQ(target->name, "Keep me");
    EXPECT_EQ(target->soundEngineId, "kept-engine");
    EXPECT_EQ(target->provenance, 1);

    auto again = std::make_unique<RealtimePatchState>();
    copyRealtimePatchState(*target, *again);
    // Copying target out again must equal the first copy, which shows that apply carried every
    // realtime field across.
    EXPECT_TRUE(*again == *realtime);
}

TEST(PatchState, SequencerFieldsDeriveFromParameters)
{
    // The default sequencer length parameter must give 16, matching the default pattern's length.
    EXPECT_EQ(patternLengthFromParameter(kDescriptors[parameterIndex(ParameterId::SequencerLength)].defaultValue), 16);
    // Lengths run from 1 at 0.0 to 64 at 1.0. Rate indices run up to 5 at 1.0, and 0.4 x 5 = 2.
    EXPECT_EQ(patternLengthFromParameter(0.0f), 1);
    EXPECT_EQ(patternLengthFromParameter(1.0f), 64);
    EXPECT_EQ(patternRateIndexFromParameter(0.4f), 2);
    EXPECT_EQ(patternRateIndexFromParameter(1.0f), 5);
    // Halves round away from zero: 5 x 0.5 = 2.5, 5 x 0.9f = 4.5, 63 x 0.039682541f = 2.5.
    EXPECT_EQ(patternRateIndexFromParameter(0.5f), 3);
    EXPECT_EQ(patternRateIndexFromParameter(0.9f), 5);
    EXPECT_EQ(patternLengthFromParameter(0.039682541f), 4);
    // Full swing maps to 0.49, compared within float tolerance rather than exactly.
    EXPECT_FLOAT_EQ(patternSwingFromParameter(1.0f), 0.49f);
}
