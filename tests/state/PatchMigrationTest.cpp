/*
 * Checks that documents in schemas 1 and 2 are migrated into a schema-3 PatchState. Out-of-range
 * values are clamped or rounded rather than refused. Schema 1 carries its residual as a plain list
 * of numbers, and schema 2 carries a FLAC asset whose hash is verified. The result is stamped with
 * a legacy provenance. Each test serialises sourcePatch, rewrites it into the older schema with
 * legacyDocument and the edit helpers, and restores it into a fresh default patch.
 */
#include "state/PatchReader.h"

#include "ReaderTestDocuments.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace reader_test;

namespace
{

// The serialised form of a default step; the two edits that replace it land on steps 1 and 2, as
// expectClampedValues checks.
constexpr const char* kDefaultStep = "[0,0,0.800000012,0.800000012,1,0,-1,-1,1,0,0]";

// Out-of-range values throughout the document, which the older schemas clamp.
std::string withOutOfRangeValues(std::string doc)
{
    // One parameter goes just above 1 and the next goes below 0.
    doc = edited(doc, "\"parameters\":[0.5,0.150000006,", "\"parameters\":[1.0000001,-0.5,");
    doc = edited(doc, "[0,24,-0.25,0,1]", "[-0.2,24,1.5,0.7,0.4]");
    doc = edited(doc, "\"rootNote\":36", "\"rootNote\":36.5");
    doc = edited(doc, "\"swing\":0", "\"swing\":1.2");
    // Every field of this step is out of range; expectClampedValues shows pitch 60.4 becoming 48,
    // timing -0.7 becoming -0.49 and repeats 0.4 becoming 1, with accent 0.5 read as on and slide
    // 0.49 as off.
    doc = edited(doc, kDefaultStep, "[0.7,60.4,1.5,0,-3,-0.7,2,-2,0.4,0.5,0.49]");
    // Length 9 becomes 4, pitch -2.5 rounds to -3, repeats 8.6 is held at 8, and velocity 0.5
    // passes unchanged.
    doc = edited(doc, kDefaultStep, "[2,-2.5,0.5,9,2,0.7,0.5,0.5,8.6,1,1]");
    return doc;
}

// Exact float equality is used because each expected value is either a clamp bound or an input
// carried through unchanged.
void expectClampedValues(const PatchState& p)
{
    EXPECT_EQ(p.parameters[0], 1.0f);
    EXPECT_EQ(p.parameters[1], 0.0f);
    // Time -0.2 clamps to 0 and tension 1.5 to 1, while keytrack 0.7 reads as true and phase lock
    // 0.4 as false.
    EXPECT_TRUE(p.pitchCurve.points[0] == (CurvePoint{0.0f, 24.0f, 1.0f, true, false}));
    // 36.5 rounds to 37 instead of being refused, as it is in schema 3.
    EXPECT_EQ(p.pattern.rootNote, 37);
    EXPECT_EQ(p.pattern.swing, 1.0f);
    EXPECT_TRUE(p.pattern.steps[1] ==
                (PatternStep{1, 48, 1.0f, 0.01f, 0.0f, -0.49f, 1.0f, -1.0f, 1, true, false}));
    EXPECT_TRUE(p.pattern.steps[2] ==
                (PatternStep{1, -3, 0.5f, 4.0f, 1.0f, 0.49f, 0.5f, 0.5f, 8, true, true}));
}

// Joins count copies with commas and no trailing comma, so count 3 gives "s,s,s"; count 0 gives an
// empty string, which restores as zero samples.
std::string sampleList(int count, std::string_view sample)
{
    std::string out;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            out += ',';
        out += sample;
    }
    return out;
}

StateRestoreResult restore(const std::string& document, PatchState& patch)
{
    return restoreSavedState(document, patch);
}

} // namespace

TEST(PatchMigration, SchemaOneIsLenientAndReadsLegacySamples)
{
    // Schema 1 stores this hash as given (see the check below) even though it matches no asset
    // bytes.
    const std::string hash(64, 'c'); // read and kept, never compared
    const std::string current = serializeState(*sourcePatch());
    const std::string document = legacyDocument(
        withAsset(withOutOfRangeValues(current), assetBytes(current), hash), 1, "0.5, -2, 1.5,-0.25");
    auto patch = test_patches::defaultPatch();
    const auto result = restore(document, *patch);
    ASSERT_EQ(result.status, StateRestoreStatus::ok) << result.message;

    EXPECT_EQ(patch->schemaVersion, 3u);
    EXPECT_EQ(patch->provenance, kProvenanceMigratedFromSchema1);
    EXPECT_EQ(patch->soundEngineId, "gravlox-engine-baseline-v1");
    expectClampedValues(*patch);
    EXPECT_EQ(hexText(patch->residual.contentHash), hash);
    ASSERT_EQ(patch->residual.sampleCount, 4u);
    // Samples are clamped to -1..1: -2 becomes -1 and 1.5 becomes 1.
    EXPECT_EQ(patch->residual.samples[0], 0.5f);
    EXPECT_EQ(patch->residual.samples[1], -1.0f);
    EXPECT_EQ(patch->residual.samples[2], 1.0f);
    EXPECT_EQ(patch->residual.samples[3], -0.25f);
}

TEST(PatchMigration, SchemaTwoIsLenientAndReadsFlac)
{
    const std::string current = serializeState(*sourcePatch());
    auto patch = test_patches::defaultPatch();
    const auto result = restore(legacyDocument(withOutOfRangeValues(current), 2), *patch);
    ASSERT_EQ(result.status, StateRestoreStatus::ok) << result.message;

    EXPECT_EQ(patch->schemaVersion, 3u);
    EXPECT_EQ(patch->provenance, kProvenanceMigratedFromSchema2);
    EXPECT_EQ(patch->soundEngineId, "gravlox-engine-baseline-v1");
    expectClampedValues(*patch);
    // Unlike schema 1, the stored hash here is the SHA-256 of the asset bytes, and a mismatch is
    // refused (see LenientLimits).
    EXPECT_EQ(patch->residual.sampleCount, 64u);
    EXPECT_EQ(patch->residual.contentHash, sha256(assetBytes(current)));
}

// The older schemas name no engine: whatever soundEngine member a document carries is not read.
TEST(PatchMigration, OlderSchemasIgnoreSoundEngine)
{
    const std::string current =
        edited(serializeState(*sourcePatch()), "gravlox-engine-baseline-v1", "other-engine");
    for (const char* schema : {"1", "2"})
    {
        std::string document =
            edited(current, "\"schemaVersion\":3", std::string("\"schemaVersion\":") + schema);
        // Schema 1 has no codec or asset, so that member pair is swapped for an empty inline
        // samples array; between extracts the base64 text so the exact substring can be matched.
        if (schema[0] == '1')
            document = edited(
                document, ",\"codec\":\"flac\",\"asset\":\"" + between(document, "\"asset\":\"", "\"") + "\"",
                ",\"samples\":[]");
        auto patch = test_patches::defaultPatch();
        const auto result = restore(document, *patch);
        ASSERT_EQ(result.status, StateRestoreStatus::ok) << schema << ": " << result.message;
        EXPECT_EQ(patch->soundEngineId, "gravlox-engine-baseline-v1");
    }
}

// The older schemas clamp, but still refuse what cannot be a value at all.
TEST(PatchMigration, LenientLimits)
{
    const std::string current = serializeState(*sourcePatch());
    // Rounding does not rescue root notes 127.6 or -0.4, which lie outside 0..127, and length 65
    // is refused rather than clamped. A pitch value of 60 falls through to the final
    // sound-contract check. A misspelt samples key or a non-number sample makes the legacy list
    // unreadable, and a sample rate of 7999 fails the contract.
    const struct
    {
        const char* what;
        std::string document;
        const char* message;
    } cases[] = {
        {"root note 127.6", edited(legacyDocument(current, 2), "\"rootNote\":36", "\"rootNote\":127.6"),
         "Invalid pattern root note"},
        {"root note -0.4", edited(legacyDocument(current, 1, "0"), "\"rootNote\":36", "\"rootNote\":-0.4"),
         "Invalid pattern root note"},
        {"length 65", edited(legacyDocument(current, 2), "\"length\":16", "\"length\":65"),
         "Invalid pattern length"},
        {"curve value out of range",
         edited(legacyDocument(current, 2), "[0,24,-0.25,0,1]", "[0,60,-0.25,0,1]"),
         "Patch state values are outside the sound contract"},
        {"one-point curve",
         edited(legacyDocument(current, 1, ""),
                "\"amplitudeCurve\":[" + between(current, "\"amplitudeCurve\":[", "]]") + "]]",
                "\"amplitudeCurve\":[[0,0,0,0,1]]"),
         "Invalid amplitude curve"},
        {"legacy samples missing", edited(legacyDocument(current, 1, ""), "\"samples\":[]", "\"sample\":[]"),
         "Invalid legacy residual samples"},
        {"legacy sample not a number", legacyDocument(current, 1, "0.5,x"),
         "Invalid legacy residual samples"},
        {"schema 2 hash mismatch",
         withAsset(legacyDocument(current, 2), assetBytes(current), std::string(64, '0')),
         "Residual FLAC content hash mismatch"},
        {"legacy samples below 8000 Hz",
         edited(legacyDocument(current, 1, "0.5"), "\"sampleRate\":48000", "\"sampleRate\":7999"),
         "Patch state values are outside the sound contract"},
    };
    for (const auto& c : cases)
    {
        auto patch = test_patches::defaultPatch();
        const auto result = restore(c.document, *patch);
        EXPECT_EQ(result.status, StateRestoreStatus::invalid) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what;
    }
}

TEST(PatchMigration, LegacySampleArrayHoldsAtMost65536)
{
    const std::string current = serializeState(*sourcePatch());
    // One patch is reused, so the last restore also shows that an empty list resets the count to 0
    // after the earlier 65536.
    auto patch = test_patches::defaultPatch();

    auto result = restore(legacyDocument(current, 1, sampleList(65536, "-0.5")), *patch);
    ASSERT_EQ(result.status, StateRestoreStatus::ok) << result.message;
    EXPECT_EQ(patch->residual.sampleCount, 65536u);
    EXPECT_EQ(patch->residual.samples[65535], -0.5f);

    result = restore(legacyDocument(current, 1, sampleList(65537, "-0.5")), *patch);
    EXPECT_EQ(result.status, StateRestoreStatus::invalid);
    EXPECT_EQ(result.message, "Invalid legacy residual samples");

    result = restore(legacyDocument(current, 1, ""), *patch);
    ASSERT_EQ(result.status, StateRestoreStatus::ok) << result.message;
    EXPECT_EQ(patch->residual.sampleCount, 0u);
}

// A migrated patch is saved in the current format with its legacy provenance, and reads back.
TEST(PatchMigration, MigratedPatchIsSavedAsSchemaThree)
{
    const std::string current = serializeState(*sourcePatch());
    for (int schema : {1, 2})
    {
        auto patch = test_patches::defaultPatch();
        ASSERT_EQ(restore(legacyDocument(current, schema, "0.25,-0.75"), *patch).status,
                  StateRestoreStatus::ok);
        const std::string saved = serializeState(*patch);
        // rfind at position 0 matches only at the start, so this checks that the saved text opens
        // with schema 3 followed by the engine member.
        EXPECT_EQ(
            saved.rfind("{\"schemaVersion\":3,\"soundEngine\":{\"id\":\"gravlox-engine-baseline-v1\",", 0),
            0u);
        EXPECT_NE(saved.find(schema == 1 ? "\"provenance\":\"legacy-schema-1-unverified\""
                                         : "\"provenance\":\"legacy-schema-2-unverified\""),
                  std::string::npos);
        // The residual is written as an asset, so schema 1's samples key must not appear.
        EXPECT_EQ(saved.find("\"samples\""), std::string::npos);

        auto again = test_patches::defaultPatch();
        const auto result = restore(saved, *again);
        ASSERT_EQ(result.status, StateRestoreStatus::ok) << result.message;
        // Provenance holds the number of the schema the patch was migrated from.
        EXPECT_EQ(again->provenance, schema);
        // A second save of the reread patch yields the same text, so the migrated form is stable
        // across a round trip.
        EXPECT_EQ(serializeState(*again), saved);
    }
}
