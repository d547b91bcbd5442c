/*
 * Tests a scanner that takes values out of JSON text without building a tree. member returns the
 * raw text of the first value for a key, and the typed parsers turn such text into strings, 64-bit
 * integers, floats, booleans, array pieces and 32-byte hashes. The cases pin down exactly which
 * inputs are accepted. For several parsers they also confirm that a refused input leaves the
 * output variable untouched.
 */
#include "state/JsonScanner.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

using namespace ostrel::json_scan;

TEST(JsonScannerMember, FindsValuesOfEveryKind)
{
    const std::string_view text =
        R"({ "a" : { "x": "}", "y": [1, {"z": "]"}] } ,"b":[ [1,2], "]" ],"c":"q\"uote",)"
        R"("d":  12.5e3  , "e":true})";
    // The value comes back exactly as written, inner spaces included. Braces and brackets inside
    // strings do not end it.
    EXPECT_EQ(member(text, "a"), R"({ "x": "}", "y": [1, {"z": "]"}] })");
    EXPECT_EQ(member(text, "b"), R"([ [1,2], "]" ])");
    EXPECT_EQ(member(text, "c"), R"("q\"uote")");
    // Whitespace around a scalar value is not part of the returned text.
    EXPECT_EQ(member(text, "d"), "12.5e3");
    EXPECT_EQ(member(text, "e"), "true");
    EXPECT_EQ(member(text, "z"), R"("]")"); // nesting is not considered
    EXPECT_EQ(member(text, "missing"), "");
}

TEST(JsonScannerMember, MissingWhenThereIsNoValue)
{
    // Each text lacks a usable value: no colon, nothing after it, an unclosed object, array or
    // string, a comma or brace where the value should be, an unquoted key, or a key followed by
    // another string.
    for (const char* text : {R"({"a"})", R"({"a":)", R"({"a":   )", R"({"a":{"b":1)", R"({"a":["b",1)",
                             R"({"a":"open)", R"({"a":,"b":1})", R"({"a":  })", R"(a:1)", R"("a" "b": 1)"})
        EXPECT_EQ(member(text, "a"), "") << text;
}

TEST(JsonScannerMember, FirstOfTwoEqualKeysWins)
{
    // Later duplicates of a key are ignored.
    EXPECT_EQ(member(R"({"a":1,"a":2})", "a"), "1");
}

// A quoted key counts only where a colon follows it: the same text as a string value
// (a patch named "pattern", say) is skipped.
TEST(JsonScannerMember, QuotedKeyMustBeFollowedByColon)
{
    EXPECT_EQ(member(R"({"name":"pattern","seed":5,"pattern":{"x":1}})", "pattern"), R"({"x":1})");
    // Spaces and a tab between the key and its colon are allowed.
    EXPECT_EQ(member(R"({"name":"pattern" , "pattern" :	[2]})", "pattern"), "[2]");
    EXPECT_EQ(member(R"({"list":["steps","steps"],"steps":3})", "steps"), "3");
    EXPECT_EQ(member(R"({"name":"\"steps","steps":3})", "steps"), "3");
    // Here "steps" appears only as a value, so no member is found.
    EXPECT_EQ(member(R"({"name":"x","k":"steps"})", "steps"), "");
}

// An escaped backslash does not escape the quote after it.
TEST(JsonScannerMember, StringExtentHonoursEscapedBackslash)
{
    EXPECT_EQ(member(R"({"name":"ends in \\","seed":5})", "name"), R"("ends in \\")");
    // The sequence \\\" is an escaped backslash followed by an escaped quote, so the string runs
    // on to the final quote.
    EXPECT_EQ(member(R"({"name":"\\\"","seed":5})", "name"), R"("\\\"")");
    EXPECT_EQ(member(R"({"name":"\\\\","seed":5})", "name"), R"("\\\\")");
    EXPECT_EQ(member(R"({"o":{"s":"\\"},"t":1})", "o"), R"({"s":"\\"})");
}

TEST(JsonScannerString, DecodesTheFiveEscapesOnly)
{
    std::string out;
    // Whitespace around the string is allowed, and only backslash, quote, n, r and t escapes are
    // decoded.
    ASSERT_TRUE(parseString(R"(  "a\\b\"c\nd\re\tf"  )", out));
    EXPECT_EQ(out, "a\\b\"c\nd\re\tf");
    // Raw control bytes inside the string are accepted unchanged.
    ASSERT_TRUE(parseString("\"raw\x01\ttab\"", out));
    EXPECT_EQ(out, "raw\x01\ttab");
    ASSERT_TRUE(parseString(R"("")", out));
    EXPECT_EQ(out, "");

    // The variable is set before the failing calls to show that a refused input leaves it as it
    // was.
    out = "kept";
    for (const char* text : {R"("\/")", R"("\b")", R"("\f")", R"("\u0041")", R"("a\")", R"(")", R"(abc)",
                             R"("abc)", R"(abc")", ""})
        EXPECT_FALSE(parseString(text, out)) << text;
    EXPECT_EQ(out, "kept");
}

TEST(JsonScannerUnsigned, DigitsOnlyWithin64Bits)
{
    std::uint64_t value = 0;
    ASSERT_TRUE(parseUnsigned(" 0003 ", value));
    EXPECT_EQ(value, 3u);
    // UINT64_MAX is the largest value accepted. One more is refused, and so is any sign, fraction,
    // exponent, hex prefix, quote or inner space.
    ASSERT_TRUE(parseUnsigned("18446744073709551615", value));
    EXPECT_EQ(value, UINT64_MAX);
    for (const char* text : {"18446744073709551616", "99999999999999999999", "-1", "+1", "1.0", "1e3", "0x10",
                             "", " ", "1 2", "\"3\""})
        EXPECT_FALSE(parseUnsigned(text, value)) << text;
}

TEST(JsonScannerFloat, AcceptsTheJsonNumberGrammar)
{
    const struct
    {
        const char* text;
        float value;
    } accepted[] = {
        {"0", 0.0f},
        {"-0", -0.0f},
        {"0.0", 0.0f},
        {"0e-999", 0.0f},
        {"1", 1.0f},
        {"-12", -12.0f},
        {"0.5", 0.5f},
        {" \t0.720000029\r\n", 0.72f},
        {"1E2", 100.0f},
        {"1e+2", 100.0f},
        {"25e-1", 2.5f},
        {"3.40282347e38", FLT_MAX},
        {"1.17549435e-38", FLT_MIN},
        {"1e-40", 1e-40f}, // subnormal, not zero
        {"1.4e-45", FLT_TRUE_MIN},
    };
    for (const auto& c : accepted)
    {
        float value = 99.0f;
        ASSERT_TRUE(parseFloat(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        // The signbit check tells -0 from 0, which compare equal.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    }

    // These are refused: a leading plus, a dot with no digit on one side, leading zeros, words for
    // NaN and infinity, incomplete exponents, hex floats, and values outside the float range or
    // below the smallest subnormal. "0e-999" is still accepted, because its value is exactly zero.
    for (const char* text : {"+1",   ".5",     "5.",      "01",    "-01",    "00",    "nan",   "NaN",   "inf",
                             "-inf", "1e",     "1e+",     "--1",   "-",      "",      "1.5.2", "0x1p3", "1,5",
                             "1e39", "3.5e38", "-3.5e38", "1e-50", "-1e-46", "\"1\"", "1 2",   "true"})
    {
        float value = 99.0f;
        EXPECT_FALSE(parseFloat(text, value)) << text;
        EXPECT_EQ(value, 99.0f) << text;
    }
}

TEST(JsonScannerBool, ExactWords)
{
    bool value = false;
    ASSERT_TRUE(parseBool(" true ", value));
    EXPECT_TRUE(value);
    ASSERT_TRUE(parseBool("false", value));
    EXPECT_FALSE(value);
    // Matching is exact and case-sensitive, and a quoted word or a trailing letter is refused.
    for (const char* text : {"True", "1", "0", "yes", "\"true\"", "truex", ""})
        EXPECT_FALSE(parseBool(text, value)) << text;
}

TEST(JsonScannerFlatArray, SplitsAtTopLevelCommasAndSkipsEmptyPieces)
{
    std::vector<std::string> pieces;
    const auto collect = [&](std::string_view piece)
    {
        pieces.emplace_back(piece);
        return true;
    };
    // Pieces are trimmed, and empty pieces between commas are skipped. Nested arrays, objects and
    // commas inside strings stay whole.
    ASSERT_TRUE(parseFlatArray(" [ 1 , , [2,3], {\"a\":4,\"b\":5} ,\"x,y\", ] ", collect));
    EXPECT_EQ(pieces, (std::vector<std::string>{"1", "[2,3]", "{\"a\":4,\"b\":5}", "\"x,y\""}));

    pieces.clear();
    ASSERT_TRUE(parseFlatArray("[]", collect));
    ASSERT_TRUE(parseFlatArray("[ , ,]", collect));
    EXPECT_TRUE(pieces.empty());

    // The text must be an array opened and closed by brackets.
    for (const char* text : {"", "[", "]", "1,2", "[1,2", "1,2]", "{1}"})
        EXPECT_FALSE(parseFlatArray(text, collect)) << text;

    int seen = 0;
    // A callback returning false stops the scan at once and makes the call fail: the second call
    // returns false, and the third never happens.
    EXPECT_FALSE(parseFlatArray("[1,2,3]", [&](std::string_view) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);
}

TEST(JsonScannerHash, SixtyFourHexDigits)
{
    std::array<std::uint8_t, 32> hash{};
    // Upper- and lower-case digits are both accepted, and each pair of digits fills the next byte
    // in order.
    std::string digits = "00ff7F80" + std::string(56, 'a');
    ASSERT_TRUE(readHash("\"" + digits + "\"", hash));
    EXPECT_EQ(hash[0], 0x00);
    EXPECT_EQ(hash[1], 0xFF);
    EXPECT_EQ(hash[2], 0x7F);
    EXPECT_EQ(hash[3], 0x80);
    EXPECT_EQ(hash[31], 0xAA);

    // The text must be quoted and hold exactly 64 hex digits.
    for (const std::string& text :
         {"\"" + std::string(63, '0') + "\"", "\"" + std::string(65, '0') + "\"",
          "\"" + std::string(63, '0') + "g\"", std::string(64, '0'), std::string("\"\"")})
        EXPECT_FALSE(readHash(text, hash)) << text;
}
