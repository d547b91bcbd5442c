/*
 * Checks the three preview helpers against a default patch. previewDurationSeconds turns the synth
 * length parameter and the end of the amplitude curve into a duration. previewPitchTrace samples
 * the pitch curve as frequencies in Hz, starting from the tuned note. renderPreview puts both into
 * a PreviewResult with samples, peak and trace. Each test starts from a fresh patch, writes raw
 * normalised values through parameter(), and takes its expected numbers from the mapping formulas
 * given in the comments.
 */
#include "ui/controls/PreviewRender.h"

#include "synth/ParameterMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

using ostrel::ParameterId;

// Each test or case gets its own untouched default patch, so edits never carry over from one case
// to the next.
std::unique_ptr<ostrel::PatchState> defaultPatch()
{
    return std::make_unique<ostrel::PatchState>(ostrel::PatchState::makeDefault());
}

// Returns a reference into the patch's parameter array, so assigning to the result sets the
// normalised value that the preview functions read.
float& parameter(ostrel::PatchState& patch, ParameterId id)
{
    return patch.parameters[ostrel::parameterIndex(id)];
}

TEST(PreviewRender, DurationFollowsTheAmplitudeCurveAndLengthWithinItsLimits)
{
    struct Case
    {
        const char* what;
        float length;        // normalised synth.length
        int amplitudePoints; // 0: empty curve
        float lastTime;      // time of the last amplitude point
        // Expected previewDurationSeconds result, compared within 1e-6.
        double seconds;
    };
    // L = 0.12 + 2.48 length; D = clamp(end · L + 0.15, 0.35, 3.2), end 1 for an empty curve.
    const Case cases[] = {
        {"empty curve counts as ending at 1", 0.5f, 0, 0.0f, 0.12 + 1.24 + 0.15},
        {"empty curve, shortest length, floor", 0.0f, 0, 0.0f, 0.35},
        {"curve end scales the length", 0.5f, 3, 0.5f, 0.5 * 1.36 + 0.15},
        {"very short sound", 0.0f, 2, 0.1f, 0.35},
        {"very long sound is cut", 1.0f, 2, 1.2f, 3.2},
    };
    // Trace of the third case: L = 0.12 + 2.48 · 0.5 = 1.36, the curve ends at 0.5, so D = 0.68 +
    // 0.15 = 0.83, inside [0.35, 3.2].
    for (const auto& c : cases)
    {
        auto patch = defaultPatch();
        parameter(*patch, ParameterId::SynthLength) = c.length;
        auto& curve = patch->amplitudeCurve;
        // Clearing the curve drops the default patch's points, so count and the loop below alone
        // decide which points exist.
        curve = {};
        curve.count = static_cast<std::uint8_t>(c.amplitudePoints);
        for (int i = 0; i < c.amplitudePoints; ++i)
        {
            // Spreads the points evenly from time 0 to lastTime, e.g. 3 points with lastTime 0.5
            // land at 0, 0.25 and 0.5.
            const float fraction = static_cast<float>(i) / static_cast<float>(c.amplitudePoints - 1);
            curve.points[static_cast<std::size_t>(i)] = {c.lastTime * fraction, 1.0f};
        }
        EXPECT_NEAR(gravlox::previewDurationSeconds(*patch), c.seconds, 1e-6) << c.what;
    }
}

TEST(PreviewRender, PitchTraceFollowsThePitchCurveFromTheTunedNote)
{
    auto patch = defaultPatch();
    parameter(*patch, ParameterId::SynthTune) = 0.25f;  // note 24 + 24/2 = 36
    parameter(*patch, ParameterId::SynthFine) = 0.5f;   // no offset
    parameter(*patch, ParameterId::SynthPunch) = 0.5f;  // depth 0.85
    parameter(*patch, ParameterId::SynthLength) = 0.5f; // L = 1.36 s
    auto& curve = patch->pitchCurve;
    curve = {};
    curve.count = 2;
    curve.points[0] = {0.0f, 24.0f, 0.0f, true}; // keytrack is ignored by the trace
    curve.points[1] = {0.5f, 0.0f, 0.0f};

    // With D = L, trace point m lies at curve time m / 159.
    const double duration = 1.36;
    const auto trace = gravlox::previewPitchTrace(*patch, duration);
    // With 160 points, index 159 is the end of the duration.
    ASSERT_EQ(trace.size(), 160u);
    // Standard note-to-frequency mapping: note 69 is 440 Hz, and each 12 notes double it.
    const auto hz = [](double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); };
    // The first point is curve value 24 scaled by punch depth 0.85, i.e. 20.4 semitones above note
    // 36.
    EXPECT_NEAR(trace.front(), hz(36.0 + 24.0 * 0.85), 0.01);
    // Past curve time 0.5 the curve stays at its last value, 0.
    EXPECT_NEAR(trace.back(), hz(36.0), 0.001);
    // Along the first segment the straight line falls 48 semitones per note length.
    const std::size_t m = 40;
    // At m = 40 the curve time is 40/159 ≈ 0.252, the curve value is 24 − 12.08 ≈ 11.92, and
    // scaled by 0.85 this gives about 10.14 semitones above 36.
    EXPECT_NEAR(trace[m], hz(36.0 + (24.0 - 48.0 * static_cast<double>(m) / 159.0) * 0.85), 0.05);
}

TEST(PreviewRender, TuneMovesInHalfSemitoneStepsRoundedAwayFromZero)
{
    auto patch = defaultPatch();
    // With an empty pitch curve the first trace point is just the tuned note plus the fine offset.
    patch->pitchCurve = {};
    parameter(*patch, ParameterId::SynthFine) = 0.75f; // +0.25 st
    const auto noteOf = [&](float tune)
    {
        parameter(*patch, ParameterId::SynthTune) = tune;
        const float hz = gravlox::previewPitchTrace(*patch, 1.0).front();
        // Inverts the note-to-Hz mapping to get a fractional note number.
        return 69.0 + 12.0 * std::log2(hz / 440.0);
    };
    // Tune spans 96 half steps over 48 semitones from note 24: 0 gives 24 and 1 gives 72, each
    // plus the fine offset of 0.25.
    EXPECT_NEAR(noteOf(0.0f), 24.25, 1e-3);
    EXPECT_NEAR(noteOf(1.0f), 72.25, 1e-3);
    EXPECT_NEAR(noteOf(1.5f / 96.0f), 25.25, 1e-3);  // 96 · tune = 1.5 rounds up to 2
    EXPECT_NEAR(noteOf(1.49f / 96.0f), 24.75, 1e-3); // 1.49 rounds to 1
}

TEST(PreviewRender, RendersTheDefaultPatchAtAClampedSampleRate)
{
    const auto patch = defaultPatch();
    const double duration = gravlox::previewDurationSeconds(*patch);
    struct Case
    {
        double requested;
        double used;
    };
    // Requested rates below 22050 are raised to it, rates above 96000 are lowered to it, and 48000
    // passes unchanged.
    for (const Case c : {Case{48000.0, 48000.0}, Case{8000.0, 22050.0}, Case{192000.0, 96000.0}})
    {
        gravlox::PreviewResult result;
        ASSERT_TRUE(gravlox::renderPreview(*patch, c.requested, result)) << c.requested;
        EXPECT_EQ(result.sampleRate, c.used);
        EXPECT_EQ(result.durationSeconds, duration);
        // The sample count is duration · rate rounded up.
        EXPECT_EQ(result.samples.size(), static_cast<std::size_t>(std::ceil(duration * c.used)));
        float peak = 0.0f;
        for (float s : result.samples)
            peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.1f) << "the hit sounds";
        EXPECT_EQ(result.peak, peak);
        // The stored trace must equal previewPitchTrace for the same duration exactly.
        EXPECT_EQ(result.pitchHz, gravlox::previewPitchTrace(*patch, duration));
    }
}

TEST(PreviewRender, ARefusedPatchGivesNoResult)
{
    auto patch = defaultPatch();
    // An unsupported schema version makes renderPreview refuse the patch.
    patch->schemaVersion = 99;
    gravlox::PreviewResult result;
    // Preset so the test can show that a refused render leaves the result untouched.
    result.peak = 0.5f;
    EXPECT_FALSE(gravlox::renderPreview(*patch, 48000.0, result));
    EXPECT_EQ(result.peak, 0.5f);
    EXPECT_TRUE(result.samples.empty());
}

} // namespace
