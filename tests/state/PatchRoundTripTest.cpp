/*
 * Round-trips patches through serializeState and restoreSavedState and checks each restored
 * PatchState against what expectedAfterRestore builds. That expectation applies what writing and
 * reading change: schema version 3, 24-bit residual samples, the hash of the FLAC that was
 * written, and curve times of at least zero. objectMembers and reformatted rewrite a written
 * document with its keys in reverse order and whitespace added, so a second test can show the
 * reader depends on neither. A third test uses names that mimic keys, quotes and backslashes, to
 * check that the reader's string scanning does not lose the members that follow.
 */
#include "model/Validation.h"
#include "state/PatchReader.h"

#include "ReaderTestDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ostrel;
using namespace reader_test;
using test_patches::defaultPatch;

namespace
{

// What a restored patch holds: the source with its residual quantised to 24 bits and the
// hash of the FLAC that was written.
std::unique_ptr<PatchState> expectedAfterRestore(const PatchState& source, const std::string& document)
{
    auto expected = std::make_unique<PatchState>(source);
    expected->schemaVersion = 3;
    auto& residual = expected->residual;
    for (std::size_t i = 0; i < residual.samples.size(); ++i)
        residual.samples[i] = i < residual.sampleCount ? test_patches::quantised(residual.samples[i]) : 0.0f;
    const auto flac = assetBytes(document);
    // The hash comes from the asset bytes actually present in the document, so a document without
    // an asset expects a value-initialised digest.
    residual.contentHash = flac.empty() ? Sha256Digest{} : sha256(flac);
    // Every point in each fixed array is clamped here, counted or not, since the comparison covers
    // the whole array.
    for (auto* curve : {&expected->pitchCurve, &expected->amplitudeCurve})
        for (auto& point : curve->points)
            point.time = point.time > 0.0f ? point.time : 0.0f;
    return expected;
}

// Splits an object's members at its top-level commas (strings and nesting respected).
std::vector<std::string> objectMembers(std::string_view object)
{
    std::vector<std::string> members;
    int depth = 0;
    bool inString = false;
    // Scanning starts after the first character and stops before the last, so the input must be
    // one object with its braces at both ends.
    std::size_t start = 1;
    for (std::size_t i = 1; i + 1 < object.size(); ++i)
    {
        const char c = object[i];
        if (inString)
        {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        // Brackets inside strings never reach the depth count, so for {"a":1,"b":[2,3]} the
        // members are "a":1 and "b":[2,3].
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        else if (c == ',' && depth == 0)
        {
            members.emplace_back(object.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last member runs up to, but not including, the closing brace.
    members.emplace_back(object.substr(start, object.size() - 1 - start));
    return members;
}

// The same document with every object's members in reverse order and whitespace between
// all tokens.
std::string reformatted(std::string_view object)
{
    std::vector<std::string> members = objectMembers(object);
    std::reverse(members.begin(), members.end());
    std::string out = "{\r\n";
    for (std::size_t m = 0; m < members.size(); ++m)
    {
        const std::string& member = members[m];
        // find returns the key's closing quote, so colon is the index of the ':' itself.
        const std::size_t colon = member.find("\":") + 1;
        std::string value = member.substr(colon + 1);
        // Nested objects are reversed and spaced the same way, through recursion.
        if (value.front() == '{')
            value = reformatted(value);
        else if (value.front() == '[')
        {
            // Arrays at any depth get a space and tab after each '[' and ',' and a newline before
            // each ']': [1,2] becomes "[ \t1, \t2\n ]".
            std::string spaced;
            for (const char c : value)
            {
                if (c == '[' || c == ',')
                {
                    spaced += c;
                    spaced += " \t";
                }
                else if (c == ']')
                    spaced += "\n ]";
                else
                    spaced += c;
            }
            value = spaced;
        }
        out += '\t';
        out += member.substr(0, colon);
        // Test two's check for "\"residual\" :" relies on this key-colon spacing.
        out += " :\n  ";
        out += value;
        out += m + 1 < members.size() ? " ,\n" : "\n";
    }
    return out + "} ";
}

} // namespace

TEST(PatchRoundTrip, RandomValidPatchesComeBackBitForBit)
{
    // A fixed seed makes the 40 patches the same on every run.
    test_patches::RandomPatchMaker maker(5150);
    auto source = defaultPatch();
    // restored is reused across iterations, so any field a restore failed to overwrite would carry
    // over from the previous patch and fail the comparison.
    auto restored = defaultPatch();
    for (int i = 0; i < 40; ++i)
    {
        maker.fill(*source);
        ASSERT_TRUE(validatePatchState(*source)) << i;
        const std::string document = serializeState(*source);
        const auto result = restoreSavedState(document, *restored);
        ASSERT_EQ(result.status, StateRestoreStatus::ok) << i << ": " << result.message;
        const auto expected = expectedAfterRestore(*source, document);
        ASSERT_TRUE(*restored == *expected) << "patch " << i << " named " << source->name;
        // Writing the restored patch must reproduce the document exactly, including the FLAC asset
        // rebuilt from already quantised samples.
        EXPECT_EQ(serializeState(*restored), document) << i;
    }
}

TEST(PatchRoundTrip, WhitespaceAndKeyOrderDoNotMatter)
{
    test_patches::RandomPatchMaker maker(77);
    auto source = defaultPatch();
    auto compact = defaultPatch();
    auto spaced = defaultPatch();
    for (int i = 0; i < 8; ++i)
    {
        maker.fill(*source, i * 1000);
        const std::string document = serializeState(*source);
        const std::string other = reformatted(document);
        // These two checks prove the rewrite took effect: the key has its spaced colon, and
        // reversing the order moved residual ahead of schemaVersion.
        ASSERT_NE(other.find("\"residual\" :"), std::string::npos);
        ASSERT_LT(other.find("\"residual\""), other.find("\"schemaVersion\""));
        ASSERT_EQ(restoreSavedState(document, *compact).status, StateRestoreStatus::ok);
        const auto result = restoreSavedState(other, *spaced);
        ASSERT_EQ(result.status, StateRestoreStatus::ok) << result.message << "\n" << other.substr(0, 2000);
        // The spaced restore is compared with the compact restore rather than with the source, so
        // quantisation and hashing apply equally to both sides.
        EXPECT_TRUE(*spaced == *compact) << i;
    }
}

// Names that spell a key, or end in a backslash, must not hide the members after them.
TEST(PatchRoundTrip, NamesThatLookLikeKeysOrEscapes)
{
    const char* const names[] = {
        "pattern",
        "residual",
        "parameters",
        "pitchCurve",
        "amplitudeCurve",
        "steps",
        "randomSeed",
        "name",
        "schemaVersion",
        "soundEngine",
        "id",
        "provenance",
        "sampleRate",
        "asset",
        "codec",
        "enabled",
        "\"pattern\":",
        "\"pattern",
        "pattern\"",
        "\"residual\":{",
        "x\\",
        "\\",
        "\\\\",
        "\\\"",
        "ends \\\" \\",
        "\",\"pattern\":{",
        "a\\\",\"name\":\"b",
        "}",
        "]",
        "\"",
        ":",
    };
    for (const char* name : names)
    {
        auto source = defaultPatch();
        source->name = name;
        // Giving the residual samples and a rate puts a hash and a non-empty asset into the
        // document, which the restore must still find after the tricky name.
        source->residual.sampleCount = 100;
        source->residual.sampleRate = 44100;
        source->residual.samples.fill(0.25f);
        const std::string document = serializeState(*source);

        auto restored = defaultPatch();
        const auto result = restoreSavedState(document, *restored);
        ASSERT_EQ(result.status, StateRestoreStatus::ok) << "name " << name << ": " << result.message;
        EXPECT_EQ(restored->name, name);
        EXPECT_TRUE(*restored == *expectedAfterRestore(*source, document)) << name;
    }
}
