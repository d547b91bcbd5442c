/*
 * Checks validatePatchState and validateRealtimePatchState against a table of one-field changes to
 * the default patch, each placed just inside or just outside a limit. It also checks that the
 * sound contract lookup knows only the baseline engine. Each mutation starts from
 * resetToDefault(), is applied, is judged by the full check, then is copied into a
 * RealtimePatchState and judged again. The realtime check must agree with the full check except
 * where the only fault lies in fields the realtime state does not carry.
 */
#include "model/SoundContract.h"
#include "model/Validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace ostrel;

namespace
{

// Quiet NaN and infinity for the mutations that must be refused as non-finite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One case: what labels the failure message, apply changes a default patch in place, and valid is
// the expected result of the full check.
struct Mutation
{
    const char* what;
    std::function<void(PatchState&)> apply;
    bool valid;
};

// Cases come in pairs around a limit where they can, such as 48 against 48.01, 128 against 129
// bytes, and a count of 16 against 17. Values in unused curve points or past the residual's
// sampleCount are ignored. Steps past the pattern length are still checked, and the active byte is
// not range-checked.
const Mutation kMutations[] = {
    {"default patch", [](PatchState&) {}, true},
    {"schema 2", [](PatchState& p) { p.schemaVersion = 2; }, false},
    {"engine id one character off", [](PatchState& p) { p.soundEngineId.back() = '2'; }, false},
    {"engine id trailing space", [](PatchState& p) { p.soundEngineId += ' '; }, false},
    {"engine id empty", [](PatchState& p) { p.soundEngineId.clear(); }, false},
    {"provenance 2", [](PatchState& p) { p.provenance = 2; }, true},
    {"provenance 3", [](PatchState& p) { p.provenance = 3; }, false},
    {"name of 128 bytes", [](PatchState& p) { p.name.assign(128, 'n'); }, true},
    {"name of 129 bytes", [](PatchState& p) { p.name.assign(129, 'n'); }, false},
    {"pitch curve with one point", [](PatchState& p) { p.pitchCurve.count = 1; }, false},
    {"pitch curve with 16 points",
     [](PatchState& p) {
         // Points 4 to 15 get times 0.24 to 0.35, all after the last default point at 0.16, so the
         // times keep rising and only the count of 16 is under test.
         for (std::size_t i = 4; i < 16; ++i)
             p.pitchCurve.points[i] = {0.2f + 0.01f * static_cast<float>(i), 0.0f, 0.0f, false, false};
         p.pitchCurve.count = 16;
     },
     true},
    {"pitch curve with 17 points", [](PatchState& p) { p.pitchCurve.count = 17; }, false},
    {"pitch curve count 255", [](PatchState& p) { p.pitchCurve.count = 255; }, false},
    {"two points at the same time", [](PatchState& p) { p.pitchCurve.points[1].time = 0.0f; }, true},
    {"point at negative time", [](PatchState& p) { p.pitchCurve.points[0].time = -0.001f; }, false},
    {"times decreasing", [](PatchState& p) { p.pitchCurve.points[2].time = 0.01f; }, false},
    {"pitch value 48", [](PatchState& p) { p.pitchCurve.points[0].value = 48.0f; }, true},
    {"pitch value -48", [](PatchState& p) { p.pitchCurve.points[0].value = -48.0f; }, true},
    {"pitch value 48.01", [](PatchState& p) { p.pitchCurve.points[0].value = 48.01f; }, false},
    {"pitch tension 1.01", [](PatchState& p) { p.pitchCurve.points[1].tension = 1.01f; }, false},
    {"pitch time NaN", [](PatchState& p) { p.pitchCurve.points[3].time = kNaN; }, false},
    {"pitch tension infinite", [](PatchState& p) { p.pitchCurve.points[2].tension = kInf; }, false},
    {"unused point garbage is ignored", [](PatchState& p) { p.pitchCurve.points[9].value = kNaN; }, true},
    {"amplitude value 1", [](PatchState& p) { p.amplitudeCurve.points[1].value = 1.0f; }, true},
    {"amplitude value 1.0001", [](PatchState& p) { p.amplitudeCurve.points[1].value = 1.0001f; }, false},
    {"amplitude value negative", [](PatchState& p) { p.amplitudeCurve.points[2].value = -0.01f; }, false},
    {"amplitude count 1", [](PatchState& p) { p.amplitudeCurve.count = 1; }, false},
    {"pattern length 0", [](PatchState& p) { p.pattern.length = 0; }, false},
    {"pattern length 64", [](PatchState& p) { p.pattern.length = 64; }, true},
    {"pattern length 65", [](PatchState& p) { p.pattern.length = 65; }, false},
    {"root note 127", [](PatchState& p) { p.pattern.rootNote = 127; }, true},
    {"root note 128", [](PatchState& p) { p.pattern.rootNote = 128; }, false},
    {"rate index 5", [](PatchState& p) { p.pattern.rateIndex = 5; }, true},
    {"rate index 6", [](PatchState& p) { p.pattern.rateIndex = 6; }, false},
    {"swing 1", [](PatchState& p) { p.pattern.swing = 1.0f; }, true},
    {"swing 1.5", [](PatchState& p) { p.pattern.swing = 1.5f; }, false},
    {"swing NaN", [](PatchState& p) { p.pattern.swing = kNaN; }, false},
    {"residual empty with rate 0", [](PatchState& p) { p.residual.sampleRate = 0; }, true},
    {"one residual sample at 7999 Hz",
     [](PatchState& p) {
         // With one sample present the rate is checked: 7999 is refused here and 768001 in the
         // next case, while 8000 is accepted in the full-residual case.
         p.residual.sampleCount = 1;
         p.residual.sampleRate = 7999;
     },
     false},
    {"one residual sample at 768001 Hz",
     [](PatchState& p) {
         p.residual.sampleCount = 1;
         p.residual.sampleRate = 768001;
     },
     false},
    {"full residual at 8000 Hz with sample 1.0",
     [](PatchState& p) {
         // A residual filled to its 65536-sample capacity at 8000 Hz, with the last sample at
         // exactly 1.0, is valid; a count of 65537 and a sample of 1.0001 are not.
         p.residual.sampleCount = 65536;
         p.residual.sampleRate = 8000;
         p.residual.samples[65535] = 1.0f;
     },
     true},
    {"residual count beyond capacity",
     [](PatchState& p) {
         p.residual.sampleCount = 65537;
         p.residual.sampleRate = 48000;
     },
     false},
    {"residual sample 1.0001",
     [](PatchState& p) {
         p.residual.sampleCount = 2;
         p.residual.sampleRate = 48000;
         p.residual.samples[1] = 1.0001f;
     },
     false},
    {"residual sample NaN beyond count is ignored",
     [](PatchState& p) {
         // The NaN sits at index 2, one past sampleCount 2, so only the first sampleCount samples
         // are checked.
         p.residual.sampleCount = 2;
         p.residual.sampleRate = 48000;
         p.residual.samples[2] = kNaN;
     },
     true},
    {"parameter -0.0", [](PatchState& p) { p.parameters[5] = -0.0f; }, true},
    {"parameter NaN", [](PatchState& p) { p.parameters[5] = kNaN; }, false},
    {"parameter 1.0001", [](PatchState& p) { p.parameters[51] = 1.0001f; }, false},
    {"step timing -0.49", [](PatchState& p) { p.pattern.steps[0].timing = -0.49f; }, true},
    {"step timing -0.5", [](PatchState& p) { p.pattern.steps[0].timing = -0.5f; }, false},
    {"step decay lock -1", [](PatchState& p) { p.pattern.steps[0].decayLock = -1.0f; }, true},
    {"step decay lock -1.5", [](PatchState& p) { p.pattern.steps[0].decayLock = -1.5f; }, false},
    {"step drive lock 1.01", [](PatchState& p) { p.pattern.steps[3].driveLock = 1.01f; }, false},
    {"step repeats 0", [](PatchState& p) { p.pattern.steps[0].repeats = 0; }, false},
    {"step repeats 8", [](PatchState& p) { p.pattern.steps[0].repeats = 8; }, true},
    {"step repeats 9", [](PatchState& p) { p.pattern.steps[0].repeats = 9; }, false},
    {"step length 0.01", [](PatchState& p) { p.pattern.steps[0].length = 0.01f; }, true},
    {"step length 0.009", [](PatchState& p) { p.pattern.steps[0].length = 0.009f; }, false},
    {"step pitch 49", [](PatchState& p) { p.pattern.steps[0].pitch = 49; }, false},
    {"step pitch -48", [](PatchState& p) { p.pattern.steps[0].pitch = -48; }, true},
    {"step chance NaN", [](PatchState& p) { p.pattern.steps[0].chance = kNaN; }, false},
    {"step velocity 1.1", [](PatchState& p) { p.pattern.steps[0].velocity = 1.1f; }, false},
    {"step beyond pattern length still checked", [](PatchState& p) { p.pattern.steps[63].velocity = -0.1f; }, false},
    {"active byte 2 is not checked", [](PatchState& p) { p.pattern.steps[0].active = 2; }, true},
};

} // namespace

TEST(Validation, OneFieldMutationsOfTheDefaultPatch)
{
    auto patch = std::make_unique<PatchState>();
    auto realtime = std::make_unique<RealtimePatchState>();
    for (const auto& mutation : kMutations)
    {
        // Resetting before each mutation keeps changes from piling up across cases, since the same
        // heap-allocated patch is reused.
        patch->resetToDefault();
        mutation.apply(*patch);
        EXPECT_EQ(validatePatchState(*patch), mutation.valid) << mutation.what;

        // The realtime check covers everything but schema, engine, provenance and name.
        copyRealtimePatchState(*patch, *realtime);
        // identityOnly is true when the patch can fail only on schema, provenance, name length or
        // engine id, which the realtime copy leaves behind; the realtime check must then pass. For
        // example, schema 2 makes the full check false but identityOnly true, so true is expected
        // from realtime. A NaN parameter keeps identityOnly false, and both checks expect false.
        const bool identityOnly = patch->schemaVersion != 3 || patch->provenance > 2 || patch->name.size() > 128 ||
                                  findSoundContract(patch->soundEngineId) == nullptr;
        EXPECT_EQ(validateRealtimePatchState(*realtime), mutation.valid || identityOnly) << mutation.what;
    }
}

TEST(SoundContract, OnlyTheBaselineEngineIsKnown)
{
    // The baseline contract lists three schemas, the first 1 and the last 3; the default patch
    // carries schema 3.
    const auto& baseline = baselineSoundContract();
    EXPECT_EQ(baseline.id, "gravlox-engine-baseline-v1");
    EXPECT_EQ(baseline.displayName, "Sound v1");
    ASSERT_EQ(baseline.schemas.size(), 3u);
    EXPECT_EQ(baseline.schemas[0], 1u);
    EXPECT_EQ(baseline.schemas[2], 3u);
    // Lookup returns the address of the baseline object itself.
    EXPECT_EQ(findSoundContract("gravlox-engine-baseline-v1"), &baseline);
    EXPECT_EQ(findSoundContract("gravlox-engine-baseline-v"), nullptr);
    // The view holds 27 bytes ending in a NUL and must not match, so lookup compares the full
    // length rather than stopping at a NUL.
    EXPECT_EQ(findSoundContract(std::string_view("gravlox-engine-baseline-v1\0", 27)), nullptr);
}
