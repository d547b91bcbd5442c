/*
 * Checks the exact text PatchWriter produces. This covers the whole default document, float
 * formatting to nine significant digits that ignores the process locale, JSON string escaping,
 * provenance text, and which values are clamped. It also covers curve arrays and the residual's
 * FLAC asset with its SHA-256 hash. The residual checks decode the base64 asset and compare it
 * with encodeResidualFlac output, which ties the writer to the Base64, ResidualFlac and Sha256
 * units; the Base64 tests at the end check encoding and strict decoding on their own. memberText
 * pulls single values out of a document by the text around them, which works because the writer
 * emits a fixed member order with no whitespace.
 */
#include "state/PatchWriter.h"

#include "state/Base64.h"
#include "state/ResidualFlac.h"
#include "state/Sha256.h"

#include "LocaleGuard.h"
#include "TestPatches.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>

using namespace ostrel;
using test_patches::defaultPatch;

// glibc keeps (and never frees) its copy of LOCPATH once a locale was loaded through it,
// as GermanLocale may do; LeakSanitizer builds are told so.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();
// LeakSanitizer reads the returned text at start-up; each line is one suppression pattern matched
// against the frames of a leak's stack.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}

namespace
{

// writeFloat and escapeJson append to a string; these wrappers give each call a fresh one so the
// result can be compared whole.
std::string floatText(float value)
{
    std::string out;
    writeFloat(value, out);
    return out;
}

std::string escaped(std::string_view text)
{
    std::string out;
    escapeJson(text, out);
    return out;
}

// Returns the text between the first `before` and the next `after`. When `before` is absent it
// returns a marker, so a failed expectation names the missing text instead of comparing against an
// empty value. When `after` is absent, the rest of the document is returned.
std::string memberText(const std::string& document, const std::string& before, const std::string& after)
{
    const std::size_t start = document.find(before);
    if (start == std::string::npos)
        return "<missing " + before + ">";
    const std::size_t valueStart = start + before.size();
    return document.substr(valueStart, document.find(after, valueStart) - valueStart);
}

std::string defaultStepText(bool active, bool accent)
{
    // One default step has eleven fields, and only the first (active) and the tenth (accent)
    // differ between steps.
    return std::string("[") + (active ? "1" : "0") + ",0,0.800000012,0.800000012,1,0,-1,-1,1," +
           (accent ? "1" : "0") + ",0]";
}

// The whole default document, written out by hand.
std::string expectedDefaultDocument()
{
    std::string steps;
    for (int i = 1; i <= 64; ++i)
    {
        if (i > 1)
            steps += ',';
        // Steps are numbered from 1 here: steps 1, 5, 9, 12 and 15 are active, and only step 9 is
        // accented. All 64 steps are written, even though the pattern length is 16.
        const bool active = i == 1 || i == 5 || i == 9 || i == 12 || i == 15;
        steps += defaultStepText(active, i == 9);
    }
    // The default residual has a sample rate of 0, so the document ends with the zero-digit hash
    // text and an empty asset.
    return "{\"schemaVersion\":3,\"soundEngine\":{\"id\":\"gravlox-engine-baseline-v1\",\"provenance\":"
           "\"verified-"
           "schema-3\"},\"name\":\"Init 808\",\"randomSeed\":134765079,\"parameters\":["
           "0.5,0.150000006,0.5,0.550000012,0.620000005,0.720000029,0.379999995,0.550000012,0.180000007,"
           "0.0799999982,0,0,1,0,0,0,0.649999976,0.419999987,0.579999983,0.239999995,0,0,0.360000014,0."
           "419999987,"
           "0.460000008,0.379999995,0.5,0.720000029,0.25,0.479999989,0.239999995,0.340000004,0.5,0.5,0."
           "349999994,"
           "0.119999997,0,0,0,0.5,0.540000021,0.479999989,0.280000001,0.25999999,0,0,0.400000006,0.238095,"
           "0.720000029,0.219999999,1,0.899999976],"
           "\"pitchCurve\":[[0,24,-0.25,0,1],[0.0120000001,7,-0.100000001,0,0],[0.0549999997,0.699999988,"
           "0.150000006,0,0],[0.159999996,0,0,1,0]],"
           "\"amplitudeCurve\":[[0,0,0,0,1],[0.00150000001,1,-0.349999994,0,0],[0.0799999982,0.720000029,"
           "0.200000003,0,0],[1.20000005,0,0.150000006,0,0]],"
           "\"pattern\":{\"enabled\":false,\"length\":16,\"rateIndex\":2,\"rootNote\":36,\"swing\":0,"
           "\"steps\":[" +
           steps + "]},\"residual\":{\"sampleRate\":0,\"contentHash\":\"" + std::string(64, '0') +
           "\",\"codec\":\"flac\",\"asset\":\"\"}}";
}

struct FloatCase
{
    float value;
    const char* text;
};

// Exponent form is used when the decimal exponent is below -4 or at least 9. 0.0001f lies just
// under 1e-4 and so prints as 9.99999975e-05, while 0.00015f stays fixed. 123456789.0f shows the
// float it rounds to, 123456792, and 0.72f prints as 0.720000029, its nearest float. Negative zero
// keeps its sign, and FLT_MAX and the subnormal FLT_TRUE_MIN test both ends of the range.
const FloatCase kFloatCases[] = {
    {0.0f, "0"},
    {-0.0f, "-0"},
    {1.0f, "1"},
    {0.5f, "0.5"},
    {0.72f, "0.720000029"},
    {0.8f, "0.800000012"},
    {-12.0f, "-12"},
    {1e-5f, "9.99999975e-06"},
    {0.0001f, "9.99999975e-05"},
    {0.00015f, "0.000150000007"},
    {123456789.0f, "123456792"},
    {1e9f, "1e+09"},
    {-3.5e20f, "-3.49999989e+20"},
    {FLT_MAX, "3.40282347e+38"},
    {FLT_TRUE_MIN, "1.40129846e-45"},
};

void expectFloatFormatting()
{
    for (const auto& c : kFloatCases)
        EXPECT_EQ(floatText(c.value), c.text) << c.text;
}

} // namespace

TEST(PatchWriter, DefaultPatchDocument)
{
    EXPECT_EQ(serializeState(*defaultPatch()), expectedDefaultDocument());
}

TEST(PatchWriter, FloatsAreWrittenLikePrintfNineSignificantDigits)
{
    expectFloatFormatting();
}

// The host's process may run under any locale: the document must not change with it.
TEST(PatchWriter, NumberFormattingIgnoresTheProcessLocale)
{
    auto patch = defaultPatch();
    // Each of these values would print differently with a comma as the decimal separator: a
    // fraction, an exponent form, and a thirteen-digit seed.
    patch->parameters[3] = 0.123456789f;
    patch->pattern.swing = 1e-5f;
    patch->randomSeed = 1234567890123ull;
    patch->residual.sampleCount = 5000;
    patch->residual.sampleRate = 48000;
    const std::string inCLocale = serializeState(*patch);

    GermanLocale german;
    if (!german.active())
        GTEST_SKIP() << german.reason();
    // Checks that printf really uses the German comma before trusting the comparisons below;
    // otherwise a pass would prove nothing.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the German locale is not in effect";

    // Both the float table and the whole document must match what was produced in the C locale.
    expectFloatFormatting();
    EXPECT_EQ(serializeState(*patch), inCLocale);
}

TEST(PatchWriter, EscapesNameAndEngineIdentifier)
{
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"quote \" backslash \\ tab \t lf \n cr \r", "quote \\\" backslash \\\\ tab \\t lf \\n cr \\r"},
        {std::string("bell\x07 esc\x1B nul") + '\0' + "!", "bell esc nul!"},
        {"\x01\x1F", ""},
        {"del \x7F slash / u \\u0041", "del \x7F slash / u \\\\u0041"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(escaped(c.in), c.out);
        auto patch = defaultPatch();
        patch->name = c.in;
        patch->soundEngineId = c.in;
        const std::string document = serializeState(*patch);
        // The same string goes into name and soundEngineId, and each member's written value must
        // equal escapeJson's output.
        EXPECT_EQ(memberText(document, "\"name\":\"", "\",\"randomSeed\""), c.out);
        EXPECT_EQ(memberText(document, "{\"id\":\"", "\",\"provenance\""), c.out);
    }
}

TEST(PatchWriter, ProvenanceText)
{
    const struct
    {
        std::uint8_t provenance;
        const char* text;
    } cases[] = {{0, "verified-schema-3"},
                 {1, "legacy-schema-1-unverified"},
                 {2, "legacy-schema-2-unverified"},
                 {3, ""},
                 {255, ""}};
    // Only codes 0 to 2 have text; any other code, up to 255, writes an empty string rather than
    // failing.
    for (const auto& c : cases)
    {
        auto patch = defaultPatch();
        patch->provenance = c.provenance;
        EXPECT_EQ(memberText(serializeState(*patch), "\"provenance\":\"", "\"}"), c.text);
    }
}

TEST(PatchWriter, WritesStoredValuesAndClampsOnlyParameters)
{
    // Only the parameters are clamped into [0, 1]: -0.001 becomes 0 and 1.0001 becomes 1. The
    // schema version, root note, swing, out-of-range step and curve value of 60 are written
    // exactly as stored.
    auto patch = defaultPatch();
    patch->schemaVersion = 7;
    patch->randomSeed = UINT64_MAX;
    patch->parameters[0] = -0.001f;
    patch->parameters[51] = 1.0001f;
    patch->pattern.rootNote = 127;
    patch->pattern.swing = 1.5f; // written as stored
    patch->pattern.steps[0] = {2, -48, 0.25f, 4.0f, 0.0f, -0.49f, 0.5f, -1.0f, 8, true, true};
    patch->pitchCurve.points[1].value = 60.0f;
    const std::string document = serializeState(*patch);

    // rfind from position 0 is a starts-with test: the document must open with the stored version
    // 7.
    EXPECT_EQ(document.rfind("{\"schemaVersion\":7,", 0), 0u);
    // The whole unsigned 64-bit range is written as an exact decimal integer.
    EXPECT_EQ(memberText(document, "\"randomSeed\":", ","), "18446744073709551615");
    const std::string parameters = memberText(document, "\"parameters\":[", "]");
    EXPECT_EQ(parameters.substr(0, 2), "0,");
    EXPECT_EQ(parameters.substr(parameters.size() - 2), ",1");
    EXPECT_EQ(memberText(document, "\"rootNote\":", ","), "127");
    EXPECT_EQ(memberText(document, "\"swing\":", ","), "1.5");
    // Step booleans are written as 1 and 1, and -0.49 shows its nearest float to nine digits.
    EXPECT_EQ(memberText(document, "\"steps\":[", "],"), "[2,-48,0.25,4,0,-0.49000001,0.5,-1,8,1,1");
    EXPECT_NE(document.find("[0.0120000001,60,-0.100000001,0,0]"), std::string::npos);
}

TEST(PatchWriter, CurveArrays)
{
    Curve curve;
    std::string out;
    writeCurve(curve, out);
    // An empty curve is still written as an array.
    EXPECT_EQ(out, "[]");

    curve.count = 1;
    curve.points[0] = {0.5f, -12.0f, 0.25f, true, false};
    out.clear();
    writeCurve(curve, out);
    EXPECT_EQ(out, "[[0.5,-12,0.25,1,0]]");

    curve.count = 200; // never reads past the 16 points
    out.clear();
    writeCurve(curve, out);
    // The writer stops at the array's 16 points: 16 point brackets plus the outer one make 17.
    EXPECT_EQ(std::count(out.begin(), out.end(), '['), 17);
}

TEST(PatchWriter, ResidualWithoutSamplesOrWithoutRateHasEmptyAsset)
{
    const struct
    {
        std::uint32_t count;
        std::uint32_t rate;
    } cases[] = {{0, 48000}, {0, 0}, {100, 0}, {100, 1048576}};
    for (const auto& c : cases)
    {
        auto patch = defaultPatch();
        patch->residual.sampleCount = c.count;
        patch->residual.sampleRate = c.rate;
        patch->residual.samples.fill(0.5f);
        patch->residual.contentHash.fill(0xAB); // the stored hash is never written
        const std::string document = serializeState(*patch);
        EXPECT_EQ(memberText(document, "\"sampleRate\":", ","), std::to_string(c.rate));
        // The written hash matches the written asset, of which there is none, so the stored 0xAB
        // bytes never appear.
        EXPECT_EQ(memberText(document, "\"contentHash\":\"", "\""), std::string(64, '0'));
        EXPECT_TRUE(document.ends_with(",\"codec\":\"flac\",\"asset\":\"\"}}"));
    }
}

TEST(PatchWriter, FullResidualSizesAndHash)
{
    auto patch = defaultPatch();
    patch->residual.sampleCount = 65536;
    patch->residual.sampleRate = 48000;
    for (std::size_t i = 0; i < 65536; ++i)
        patch->residual.samples[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    const std::string document = serializeState(*patch);

    const std::string asset = memberText(document, "\"asset\":\"", "\"");
    // The FLAC stream is 196826 bytes, so base64 needs ceil(196826 / 3) = 65609 groups of four
    // characters, 262436 in all.
    EXPECT_EQ(asset.size(), 262436u);
    std::vector<std::uint8_t> flac;
    ASSERT_TRUE(base64Decode(asset, flac));
    // The asset must be exactly what the encoder gives for the first sampleCount samples at the
    // stored rate.
    EXPECT_EQ(flac, encodeResidualFlac(std::span<const float>(patch->residual.samples.data(), 65536), 48000));
    EXPECT_EQ(flac.size(), 196826u);

    std::string hash;
    // contentHash must be the lowercase hex SHA-256 of the FLAC bytes, two characters per byte,
    // high nibble first.
    for (const auto byte : sha256(flac))
    {
        hash += "0123456789abcdef"[byte >> 4];
        hash += "0123456789abcdef"[byte & 15];
    }
    EXPECT_EQ(memberText(document, "\"contentHash\":\"", "\""), hash);
    // The asset is the last member, right before the closing braces of residual and of the
    // document.
    EXPECT_TRUE(document.ends_with(asset + "\"}}"));
}

TEST(PatchWriter, RepeatWritesAreIdenticalAndHaveNoSpaces)
{
    test_patches::RandomPatchMaker maker(11);
    auto patch = defaultPatch();
    for (int i = 0; i < 5; ++i)
    {
        maker.fill(*patch, 3000);
        patch->name = "no spaces";
        const std::string first = serializeState(*patch);
        EXPECT_EQ(serializeState(*patch), first);
        // The single space is the one inside the name, so the writer adds no whitespace of its
        // own.
        EXPECT_EQ(std::count(first.begin(), first.end(), ' '), 1);
        EXPECT_EQ(first.find_first_of("\t\n\r"), std::string::npos);
    }
}

TEST(Base64, EncodesWithPadding)
{
    const struct
    {
        std::string bytes;
        std::string text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"},
                 {"\xFF\xFE\xFD", "//79"}};
    for (const auto& c : cases)
    {
        std::string out;
        base64Encode({reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()}, out);
        EXPECT_EQ(out, c.text);
        std::vector<std::uint8_t> decoded;
        ASSERT_TRUE(base64Decode(c.text, decoded)) << c.text;
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), c.bytes);
    }
}

TEST(Base64, DecoderRefusesAnythingButStrictBase64)
{
    std::vector<std::uint8_t> bytes;
    // Each input breaks strictness one way: missing padding or characters, a newline or space,
    // padding in the middle, at the start or inside a group, the URL-safe '-' and '_', or a
    // character outside the alphabet.
    for (const char* text : {"Zg=", "Zm9vY", "Zm9v\nYmFy", "Zm9v YmFy", "Zg==Zg==", "Z===", "=Zg=", "Zm=v",
                             "Zm9vYmF-", "Zm9vYmF_", "Zm9vYmE*"})
        EXPECT_FALSE(base64Decode(text, bytes)) << text;
    // Unused low bits of the last group are not checked.
    ASSERT_TRUE(base64Decode("Zh==", bytes));
    // 'h' differs from 'g' only in the low bits that a one-byte final group discards, so the
    // result is still 'f'.
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{'f'});
}
