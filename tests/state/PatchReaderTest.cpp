/*
 * Exercises restoreSavedState on schema-3 documents. One table of malformed documents each expects
 * a specific status and message, plus the required engine ID for unknown engines. Other tests
 * cover a round trip of a written document, a table of tolerated deviations, and an empty
 * residual. Each document is a serialised sourcePatch or defaultPatch with exact substrings
 * rewritten by edited, repeated, between and withAsset, so it differs from a valid document in one
 * spot. Restores go into sentinelPatch, so a refusal that changed a field, or a success that left
 * one unset, shows up.
 */
#include "state/PatchReader.h"

#include "state/ResidualFlac.h"

#include "ReaderTestDocuments.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace reader_test;
using test_patches::defaultPatch;

namespace
{

constexpr const char* kDefaultStep = "[0,0,0.800000012,0.800000012,1,0,-1,-1,1,0,0]";
// Edits target this first pitch point, and repeating it pads the curve with extra points.
constexpr const char* kFirstPitchPoint = "[0,24,-0.25,0,1]";

// A caller's patch that differs from every document here, so any assignment shows.
std::unique_ptr<PatchState> sentinelPatch()
{
    auto patch = sourcePatch(10, 96000);
    patch->name = "Caller's patch";
    patch->randomSeed = 42;
    // Provenance 2 is the schema-2 legacy value, while the schema-3 documents here carry the
    // verified one.
    patch->provenance = 2;
    patch->residual.contentHash.fill(0x5A);
    return patch;
}

// requiredEngineId stays empty except in missingEngine cases, where it holds the unescaped ID the
// document asked for.
struct FailureCase
{
    std::string what;
    std::string document;
    StateRestoreStatus status;
    std::string message;
    std::string requiredEngineId = {};
};

// With an empty separator the pieces are simply concatenated, which builds runs of escaped quotes.
std::string repeated(std::string_view piece, int times, std::string_view separator = ",")
{
    std::string out;
    for (int i = 0; i < times; ++i)
    {
        if (i > 0)
            out += separator;
        out += piece;
    }
    return out;
}

std::vector<FailureCase> failureCases()
{
    const std::string doc = serializeState(*sourcePatch());
    const std::string empty = serializeState(*defaultPatch());
    // assetBytes yields the document's encoded residual; the corrupted copies below start from it.
    const std::vector<std::uint8_t> flac = assetBytes(doc);
    const auto invalid = StateRestoreStatus::invalid;
    const std::string engine = "\"id\":\"gravlox-engine-baseline-v1\"";
    // One byte longer than the longest accepted engine ID.
    const std::string longEngine(129, 'e');
    // Exactly 128 bytes, so it passes the length check and is reported as an unavailable engine
    // instead.
    const std::string unknownEngine = std::string(127, 'x') + "y";

    // The residual cases separate the stages. Other bytes under the original hash fail the hash
    // comparison before any decoding. The same bytes with a recomputed hash pass that stage and
    // fail the FLAC frame CRC. A stream encoded at 44100 Hz decodes but disagrees with the
    // document's 48000 Hz.
    std::vector<std::uint8_t> flippedSample = flac;
    flippedSample[60] ^= 0x01;
    std::vector<std::uint8_t> notFlac = flac;
    // Overwriting the first byte breaks the stream signature, so decoding stops at the very start.
    notFlac[0] = 'X';

    std::vector<FailureCase> cases = {
        {"schema as string", edited(doc, "\"schemaVersion\":3", "\"schemaVersion\":\"3\""), invalid,
         "Invalid or missing patch schemaVersion"},
        {"schema missing", edited(doc, "\"schemaVersion\":3,", ""), invalid,
         "Invalid or missing patch schemaVersion"},
        {"schema negative", edited(doc, "\"schemaVersion\":3", "\"schemaVersion\":-3"), invalid,
         "Invalid or missing patch schemaVersion"},
        {"schema beyond 64 bits",
         edited(doc, "\"schemaVersion\":3", "\"schemaVersion\":18446744073709551619"), invalid,
         "Invalid or missing patch schemaVersion"},
        {"schema 4", edited(doc, "\"schemaVersion\":3", "\"schemaVersion\":4"),
         StateRestoreStatus::unsupportedSchema, "Unsupported patch schemaVersion"},
        {"schema 0", edited(doc, "\"schemaVersion\":3", "\"schemaVersion\":0"),
         StateRestoreStatus::unsupportedSchema, "Unsupported patch schemaVersion"},
        {"schema 2^32 + 3", edited(doc, "\"schemaVersion\":3", "\"schemaVersion\":4294967299"),
         StateRestoreStatus::unsupportedSchema, "Unsupported patch schemaVersion"},

        {"engine missing", edited(doc, engine + ",", ""), invalid, "Invalid or missing sound engine ID"},
        {"engine empty", edited(doc, engine, "\"id\":\"\""), invalid, "Invalid or missing sound engine ID"},
        {"engine 129 bytes", edited(doc, engine, "\"id\":\"" + longEngine + "\""), invalid,
         "Invalid or missing sound engine ID"},
        {"engine not a string", edited(doc, engine, "\"id\":7"), invalid,
         "Invalid or missing sound engine ID"},
        {"engine unknown", edited(doc, engine, "\"id\":\"gravlox-engine-baseline-v2\""),
         StateRestoreStatus::missingEngine, "This project needs an unavailable sound engine",
         "gravlox-engine-baseline-v2"},
        {"engine unknown, 128 bytes, bad provenance",
         edited(edited(doc, engine, "\"id\":\"" + unknownEngine + "\""), "\"verified-schema-3\"", "5"),
         StateRestoreStatus::missingEngine, "This project needs an unavailable sound engine", unknownEngine},
        {"engine with escapes", edited(doc, engine, R"("id":"a\"b\\c")"), StateRestoreStatus::missingEngine,
         "This project needs an unavailable sound engine", "a\"b\\c"},

        {"provenance missing", edited(doc, ",\"provenance\":\"verified-schema-3\"", ""), invalid,
         "Invalid or missing sound provenance"},
        {"provenance number", edited(doc, "\"verified-schema-3\"", "0"), invalid,
         "Invalid or missing sound provenance"},
        {"provenance unknown", edited(doc, "\"verified-schema-3\"", "\"verified\""), invalid,
         "Unknown sound provenance"},
        {"provenance empty", edited(doc, "\"verified-schema-3\"", "\"\""), invalid,
         "Unknown sound provenance"},

        {"name 129 bytes", edited(doc, "\"Init 808\"", "\"" + std::string(129, 'n') + "\""), invalid,
         "Invalid patch name"},
        {"name 128 bytes after unescaping plus one",
         edited(doc, "\"Init 808\"", "\"" + repeated("\\\"", 129, "") + "\""), invalid, "Invalid patch name"},
        {"name null", edited(doc, "\"Init 808\"", "null"), invalid, "Invalid patch name"},
        {"name with \\/ escape", edited(doc, "\"Init 808\"", "\"a\\/b\""), invalid, "Invalid patch name"},
        {"name with \\u escape", edited(doc, "\"Init 808\"", "\"\\u0041\""), invalid, "Invalid patch name"},

        {"seed negative", edited(doc, "134765079", "-1"), invalid, "Invalid randomSeed"},
        {"seed fraction", edited(doc, "134765079", "1.5"), invalid, "Invalid randomSeed"},
        {"seed beyond 64 bits", edited(doc, "134765079", "18446744073709551616"), invalid,
         "Invalid randomSeed"},

        {"51 parameters", edited(doc, "\"parameters\":[0.5,", "\"parameters\":["), invalid,
         "Invalid parameter array"},
        {"53 parameters", edited(doc, "0.899999976]", "0.899999976,0.5]"), invalid,
         "Invalid parameter array"},
        {"parameter 1.0000001", edited(doc, "\"parameters\":[0.5,", "\"parameters\":[1.0000001,"), invalid,
         "Invalid parameter array"},
        {"parameter -0.0001", edited(doc, "\"parameters\":[0.5,", "\"parameters\":[-0.0001,"), invalid,
         "Invalid parameter array"},
        {"parameter nan", edited(doc, "\"parameters\":[0.5,", "\"parameters\":[nan,"), invalid,
         "Invalid parameter array"},
        {"parameter +0.5", edited(doc, "\"parameters\":[0.5,", "\"parameters\":[+0.5,"), invalid,
         "Invalid parameter array"},
        {"parameters not an array", edited(doc, "\"parameters\":[", "\"parameters\":{"), invalid,
         "Invalid parameter array"},

        {"pitch curve of one point",
         edited(doc, "\"pitchCurve\":[" + between(doc, "\"pitchCurve\":[", "]]") + "]]",
                "\"pitchCurve\":[[0,24,-0.25,0,1]]"),
         invalid, "Invalid pitch curve"},
        {"empty pitch curve",
         edited(doc, "\"pitchCurve\":[" + between(doc, "\"pitchCurve\":[", "]]") + "]]", "\"pitchCurve\":[]"),
         invalid, "Invalid pitch curve"},
        {"pitch curve of 17 points",
         edited(doc, "\"pitchCurve\":[", "\"pitchCurve\":[" + repeated(kFirstPitchPoint, 13) + ","), invalid,
         "Invalid pitch curve"},
        {"pitch value 48.5", edited(doc, kFirstPitchPoint, "[0,48.5,-0.25,0,1]"), invalid,
         "Invalid pitch curve"},
        {"pitch keytrack 0.7", edited(doc, kFirstPitchPoint, "[0,24,-0.25,0.7,1]"), invalid,
         "Invalid pitch curve"},
        {"pitch phase lock 2", edited(doc, kFirstPitchPoint, "[0,24,-0.25,0,2]"), invalid,
         "Invalid pitch curve"},
        {"pitch tension 1.1", edited(doc, kFirstPitchPoint, "[0,24,-1.1,0,1]"), invalid,
         "Invalid pitch curve"},
        {"pitch time -0.1", edited(doc, kFirstPitchPoint, "[-0.1,24,-0.25,0,1]"), invalid,
         "Invalid pitch curve"},
        {"pitch point of six numbers", edited(doc, kFirstPitchPoint, "[0,24,-0.25,0,1,0]"), invalid,
         "Invalid pitch curve"},
        {"pitch point of four numbers", edited(doc, kFirstPitchPoint, "[0,24,-0.25,0]"), invalid,
         "Invalid pitch curve"},
        {"pitch point not an array", edited(doc, kFirstPitchPoint, "0"), invalid, "Invalid pitch curve"},

        {"amplitude value 1.5",
         edited(doc, "[1.20000005,0,0.150000006,0,0]", "[1.20000005,1.5,0.150000006,0,0]"), invalid,
         "Invalid amplitude curve"},
        {"amplitude curve missing", edited(doc, "\"amplitudeCurve\"", "\"amplitude\""), invalid,
         "Invalid amplitude curve"},

        {"enabled as number", edited(doc, "\"enabled\":false", "\"enabled\":0"), invalid,
         "Invalid pattern enabled flag"},
        {"enabled as string", edited(doc, "\"enabled\":false", "\"enabled\":\"false\""), invalid,
         "Invalid pattern enabled flag"},
        {"length 0", edited(doc, "\"length\":16", "\"length\":0"), invalid, "Invalid pattern length"},
        {"length 65", edited(doc, "\"length\":16", "\"length\":65"), invalid, "Invalid pattern length"},
        {"length 16.0", edited(doc, "\"length\":16", "\"length\":16.0"), invalid, "Invalid pattern length"},
        {"rate 6", edited(doc, "\"rateIndex\":2", "\"rateIndex\":6"), invalid, "Invalid pattern rate"},
        {"root 36.5", edited(doc, "\"rootNote\":36", "\"rootNote\":36.5"), invalid,
         "Invalid pattern root note"},
        {"root 127.6", edited(doc, "\"rootNote\":36", "\"rootNote\":127.6"), invalid,
         "Invalid pattern root note"},
        {"root -0.4", edited(doc, "\"rootNote\":36", "\"rootNote\":-0.4"), invalid,
         "Invalid pattern root note"},
        {"root 128", edited(doc, "\"rootNote\":36", "\"rootNote\":128"), invalid,
         "Invalid pattern root note"},
        {"swing 1.2", edited(doc, "\"swing\":0", "\"swing\":1.2"), invalid, "Invalid pattern swing"},
        {"swing -0.1", edited(doc, "\"swing\":0", "\"swing\":-0.1"), invalid, "Invalid pattern swing"},

        {"63 steps", edited(doc, std::string(kDefaultStep) + ",", ""), invalid, "Invalid step array"},
        {"65 steps", edited(doc, kDefaultStep, std::string(kDefaultStep) + "," + kDefaultStep), invalid,
         "Invalid step array"},
        {"step of twelve numbers", edited(doc, kDefaultStep, "[0,0,0.8,0.8,1,0,-1,-1,1,0,0,0]"), invalid,
         "Invalid step array"},
        {"step of ten numbers", edited(doc, kDefaultStep, "[0,0,0.8,0.8,1,0,-1,-1,1,0]"), invalid,
         "Invalid step array"},
        {"step active 0.5", edited(doc, kDefaultStep, "[0.5,0,0.8,0.8,1,0,-1,-1,1,0,0]"), invalid,
         "Invalid step array"},
        {"step pitch 1.5", edited(doc, kDefaultStep, "[0,1.5,0.8,0.8,1,0,-1,-1,1,0,0]"), invalid,
         "Invalid step array"},
        {"step pitch 49", edited(doc, kDefaultStep, "[0,49,0.8,0.8,1,0,-1,-1,1,0,0]"), invalid,
         "Invalid step array"},
        {"step velocity 1.1", edited(doc, kDefaultStep, "[0,0,1.1,0.8,1,0,-1,-1,1,0,0]"), invalid,
         "Invalid step array"},
        {"step length 0.009", edited(doc, kDefaultStep, "[0,0,0.8,0.009,1,0,-1,-1,1,0,0]"), invalid,
         "Invalid step array"},
        {"step chance -0.1", edited(doc, kDefaultStep, "[0,0,0.8,0.8,-0.1,0,-1,-1,1,0,0]"), invalid,
         "Invalid step array"},
        {"step timing 0.5", edited(doc, kDefaultStep, "[0,0,0.8,0.8,1,0.5,-1,-1,1,0,0]"), invalid,
         "Invalid step array"},
        {"step decay lock -1.5", edited(doc, kDefaultStep, "[0,0,0.8,0.8,1,0,-1.5,-1,1,0,0]"), invalid,
         "Invalid step array"},
        {"step drive lock 2", edited(doc, kDefaultStep, "[0,0,0.8,0.8,1,0,-1,2,1,0,0]"), invalid,
         "Invalid step array"},
        {"step repeats 9", edited(doc, kDefaultStep, "[0,0,0.8,0.8,1,0,-1,-1,9,0,0]"), invalid,
         "Invalid step array"},
        {"step repeats 0", edited(doc, kDefaultStep, "[0,0,0.8,0.8,1,0,-1,-1,0,0,0]"), invalid,
         "Invalid step array"},
        {"step accent 0.9", edited(doc, kDefaultStep, "[0,0,0.8,0.8,1,0,-1,-1,1,0.9,0]"), invalid,
         "Invalid step array"},
        {"step slide -1", edited(doc, kDefaultStep, "[0,0,0.8,0.8,1,0,-1,-1,1,0,-1]"), invalid,
         "Invalid step array"},

        {"sample rate 768001", edited(doc, "\"sampleRate\":48000", "\"sampleRate\":768001"), invalid,
         "Invalid residual sample rate"},
        {"sample rate missing", edited(doc, "\"sampleRate\":48000,", ""), invalid,
         "Invalid residual sample rate"},
        {"hash of 63 digits", edited(doc, "\"contentHash\":\"", "\"contentHash\":\"0"), invalid,
         "Invalid residual hash"},
        {"hash with non-hex digit", withAsset(doc, flac, hexText(sha256(flac)).substr(0, 63) + "g"), invalid,
         "Invalid residual hash"},

        {"codec wav", edited(doc, "\"codec\":\"flac\"", "\"codec\":\"wav\""), invalid,
         "Invalid residual codec or asset"},
        {"codec missing", edited(doc, "\"codec\":\"flac\",", ""), invalid, "Invalid residual codec or asset"},
        {"asset missing", edited(doc, "\"asset\":", "\"assets\":"), invalid,
         "Invalid residual codec or asset"},
        {"empty asset with a hash",
         withAsset(empty, {}, "0000000000000000000000000000000000000000000000000000000000000001"), invalid,
         "Empty residual asset has a non-empty content hash"},
        {"asset with a line break", edited(doc, "\"asset\":\"ZkxhQ", "\"asset\":\"Zkxh\\nQ"), invalid,
         "Invalid residual FLAC base64"},
        {"asset not a multiple of four", edited(doc, "\"asset\":\"ZkxhQ", "\"asset\":\"ZkxhQQ"), invalid,
         "Invalid residual FLAC base64"},
        {"hash of other bytes", withAsset(doc, flippedSample, hexText(sha256(flac))), invalid,
         "Residual FLAC content hash mismatch"},
        {"flipped sample, hash updated", withAsset(doc, flippedSample), invalid,
         "Residual FLAC frame CRC mismatch"},
        {"not a FLAC stream", withAsset(doc, notFlac), invalid, "Residual is not a FLAC stream"},
        {"FLAC at 44100 Hz", withAsset(doc, encodeResidualFlac(std::vector<float>(64, 0.1f), 44100)), invalid,
         "Residual FLAC metadata does not match patch state"},

        {"curve times decreasing", edited(doc, "[0.159999996,0,0,1,0]", "[0.05,0,0,1,0]"), invalid,
         "Patch state values are outside the sound contract"},
        {"residual at 4000 Hz",
         withAsset(edited(doc, "\"sampleRate\":48000", "\"sampleRate\":4000"),
                   encodeResidualFlac(std::vector<float>(64, 0.1f), 4000)),
         invalid, "Patch state values are outside the sound contract"},
    };
    // Counts are exact: 52 parameters, 64 steps of 11 numbers, and pitch points of 5 numbers. A
    // curve takes 2 to 16 points; the written pitch curve has 4, so 13 extra make 17. Schema 3
    // neither rounds nor clamps: root 36.5, step pitch 1.5, repeats 0 or 9, flags such as 0.7 and
    // length 16.0 are refused. The last two cases pass every field check and fail only the final
    // sound-contract check.
    return cases;
}

} // namespace

// Every refusal leaves the caller's patch exactly as it was.
TEST(PatchReader, RefusesEachFaultWithItsStatusAndMessage)
{
    // Kept untouched as the reference that each case's patch is compared against.
    const auto sentinel = sentinelPatch();
    for (const auto& c : failureCases())
    {
        // A new sentinel for each case, so changes from an earlier case cannot mask a later one.
        auto patch = sentinelPatch();
        const StateRestoreResult result = restoreSavedState(c.document, *patch);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what;
        // Checked for every case, so refusals that are not about the engine must leave the ID
        // empty.
        EXPECT_EQ(result.requiredEngineId, c.requiredEngineId) << c.what;
        EXPECT_TRUE(*patch == *sentinel) << c.what;
    }
}

TEST(PatchReader, RestoresWrittenDocument)
{
    const auto source = sourcePatch();
    const std::string document = serializeState(*source);
    auto patch = sentinelPatch();
    const StateRestoreResult result = restoreSavedState(document, *patch);
    ASSERT_EQ(result.status, StateRestoreStatus::ok) << result.message;
    EXPECT_TRUE(result.message.empty());
    EXPECT_TRUE(result.requiredEngineId.empty());

    // The residual decodes to 64 samples at 48000 Hz, and the patch holds the hash exactly as
    // written in the document.
    EXPECT_EQ(patch->residual.sampleCount, 64u);
    EXPECT_EQ(patch->residual.sampleRate, 48000u);
    EXPECT_EQ(hexText(patch->residual.contentHash), between(document, "\"contentHash\":\"", "\""));
    // Samples come back at the precision the FLAC asset stores, so they are compared with the
    // quantised source values.
    for (std::size_t i = 0; i < 64; ++i)
        EXPECT_EQ(patch->residual.samples[i], test_patches::quantised(source->residual.samples[i])) << i;
    // The unquantised residual is copied in and both hashes are set to the SHA-256 of the asset
    // bytes, so the final equality covers every other field without tripping on sample precision.
    patch->residual = source->residual;
    patch->residual.contentHash = sha256(assetBytes(document));
    source->residual.contentHash = patch->residual.contentHash;
    EXPECT_TRUE(*patch == *source);
}

// Deviations the format accepts: each document still restores.
TEST(PatchReader, AcceptsTheDocumentedLeeway)
{
    const std::string doc = serializeState(*sourcePatch());
    const std::string empty = serializeState(*defaultPatch());
    // Leading zeros, stray commas in arrays, a 16-point curve, and whole root notes written as
    // 36.0 or 3.6e1 are tolerated. So are names of 0 to 128 bytes with raw control bytes, the
    // largest 64-bit seed, a legacy provenance string in schema 3, text around the object, unknown
    // keys, and a trailing byte after the FLAC stream.
    const struct
    {
        const char* what;
        std::string document;
        std::function<void(const PatchState&)> check;
    } cases[] = {
        {"schema with leading zeros", edited(doc, "\"schemaVersion\":3", "\"schemaVersion\":0003"),
         [](const PatchState& p) { EXPECT_EQ(p.schemaVersion, 3u); }},
        {"empty array pieces", edited(doc, "\"parameters\":[0.5,", "\"parameters\":[ , 0.5,,"),
         [](const PatchState& p) { EXPECT_EQ(p.parameters[0], 0.5f); }},
        {"curve of 16 points",
         edited(doc, "\"pitchCurve\":[", "\"pitchCurve\":[" + repeated(kFirstPitchPoint, 12) + ","),
         [](const PatchState& p) { EXPECT_EQ(p.pitchCurve.count, 16); }},
        {"root note 36.0", edited(doc, "\"rootNote\":36", "\"rootNote\":36.0"),
         [](const PatchState& p) { EXPECT_EQ(p.pattern.rootNote, 36); }},
        {"root note 3.6e1", edited(doc, "\"rootNote\":36", "\"rootNote\":3.6e1"),
         [](const PatchState& p) { EXPECT_EQ(p.pattern.rootNote, 36); }},
        {"name of 128 bytes", edited(doc, "\"Init 808\"", "\"" + std::string(128, 'n') + "\""),
         [](const PatchState& p) { EXPECT_EQ(p.name, std::string(128, 'n')); }},
        {"empty name", edited(doc, "\"Init 808\"", "\"\""),
         [](const PatchState& p) { EXPECT_EQ(p.name, ""); }},
        {"raw control bytes in name", edited(doc, "\"Init 808\"", "\"a\x01\x7F\tb\""),
         [](const PatchState& p) { EXPECT_EQ(p.name, "a\x01\x7F\tb"); }},
        {"largest seed", edited(doc, "134765079", "18446744073709551615"),
         [](const PatchState& p) { EXPECT_EQ(p.randomSeed, UINT64_MAX); }},
        {"legacy provenance", edited(doc, "verified-schema-3", "legacy-schema-1-unverified"),
         [](const PatchState& p) { EXPECT_EQ(p.provenance, 1); }},
        {"flags and whole numbers as floats",
         edited(doc, kDefaultStep, "[1.0,-4.0e0,0.5,4,0,-0.49,1,-1,8.0,1e0,0]"),
         [](const PatchState& p)
         {
             // Flags and whole-number fields may be written as floats or exponents. The step also
             // sits on the bounds: length 4, timing -0.49 and 8 repeats are accepted.
             const PatternStep expected{1, -4, 0.5f, 4.0f, 0.0f, -0.49f, 1.0f, -1.0f, 8, true, false};
             // The edit lands on steps[1], the first default step in the written document.
             EXPECT_TRUE(p.pattern.steps[1] == expected);
         }},
        {"subnormal parameter", edited(doc, "\"parameters\":[0.5,", "\"parameters\":[1e-40,"),
         [](const PatchState& p) { EXPECT_EQ(p.parameters[0], 1e-40f); }},
        {"sample rate 768000 without residual", edited(empty, "\"sampleRate\":0", "\"sampleRate\":768000"),
         [](const PatchState& p)
         {
             // 768000 Hz is the top of the accepted range (768001 is refused) and is kept even
             // with no samples.
             EXPECT_EQ(p.residual.sampleRate, 768000u);
             EXPECT_EQ(p.residual.sampleCount, 0u);
         }},
        {"unknown keys, outer text and trailing bytes",
         "garbage " + edited(doc, "{\"schemaVersion\"", "{\"x\":[1,{\"y\":2}],\"schemaVersion\"") +
             "}}trailing\x00\xFF",
         [](const PatchState& p) { EXPECT_EQ(p.name, "Init 808"); }},
        {"FLAC with trailing bytes",
         withAsset(doc,
                   [&]
                   {
                       // One extra byte after the encoded stream; withAsset recomputes the hash
                       // for these bytes, so the document gets past the hash check to the decoder.
                       auto bytes = assetBytes(doc);
                       bytes.push_back(0xAA);
                       return bytes;
                   }()),
         [](const PatchState& p) { EXPECT_EQ(p.residual.sampleCount, 64u); }},
    };
    for (const auto& c : cases)
    {
        // Restoring into a sentinel means each checked field must have been overwritten by the
        // document.
        auto patch = sentinelPatch();
        const StateRestoreResult result = restoreSavedState(c.document, *patch);
        ASSERT_EQ(result.status, StateRestoreStatus::ok) << c.what << ": " << result.message;
        c.check(*patch);
    }
}

TEST(PatchReader, EmptyAssetWithZeroHashMeansNoResidual)
{
    // A default patch has no residual samples, so its document carries an empty asset with a zero
    // hash. Setting the rate shows that the rate is restored even without samples.
    auto source = defaultPatch();
    source->residual.sampleRate = 44100;
    auto patch = sentinelPatch();
    const StateRestoreResult result = restoreSavedState(serializeState(*source), *patch);
    ASSERT_EQ(result.status, StateRestoreStatus::ok) << result.message;
    EXPECT_EQ(patch->residual.sampleCount, 0u);
    EXPECT_EQ(patch->residual.sampleRate, 44100u);
    // Whole-patch equality also shows that the sentinel's 0x5A hash was replaced.
    EXPECT_TRUE(*patch == *source);
}
