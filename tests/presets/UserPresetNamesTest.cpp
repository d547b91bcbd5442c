// Names typed for a user preset become file names: everything that could leave the preset
// folder, hide the file or garble a listing is refused.
#include "presets/UserPresetNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using ostrel::normaliseUserPresetName;

// One typed name and what normalising it should give.
struct NameCase
{
    std::string typed;
    std::string expected; // the stored name, or empty when the name is refused
    std::string message;  // part of the refusal's message
};

// Builds the long names used to probe the character and byte limits.
std::string repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(UserPresetNames, AcceptsPlainNamesTrimmedAndRefusesHostileOnes)
{
    // Surrounding whitespace is trimmed before the dot check, so " .. " is refused, while a tab
    // inside is a control character. Of the punctuation here, only the slash and backslash are
    // refused. The limit is 64 characters, with a separate byte cap: 42 three-byte characters (126
    // bytes) pass, but 43 (129 bytes) are too long.
    const NameCase cases[] = {
        {"Trap 01", "Trap 01", ""},
        {"  My 808 \t", "My 808", ""},
        {"\xc3\x9c"
         "ber B\xc3\xa4ss",
         "\xc3\x9c"
         "ber B\xc3\xa4ss",
         ""},
        {"a:b*?<>|\"'", "a:b*?<>|\"'", ""},
        {"v1.2.", "v1.2.", ""},
        {repeated("x", 64), repeated("x", 64), ""},
        {repeated("\xe2\x82\xac", 42), repeated("\xe2\x82\xac", 42), ""}, // 126 bytes
        {"", "", "cannot be empty"},
        {" \t\n ", "", "cannot be empty"},
        {"a/b", "", "cannot contain \"/\" or \"\\\""},
        {"../escape", "", "cannot start with a dot"},
        {"a\\b", "", "cannot contain \"/\""},
        {"/etc/passwd", "", "cannot contain \"/\""},
        {".", "", "cannot start with a dot"},
        {"..", "", "cannot start with a dot"},
        {" .. ", "", "cannot start with a dot"},
        {".hidden", "", "cannot start with a dot"},
        {"bell\x07", "", "control characters"},
        {"two\nlines", "", "control characters"},
        {"tab\tinside", "", "control characters"},
        {std::string("nul\0byte", 8), "", "control characters"},
        {"del\x7f", "", "control characters"},
        {"c1 \xc2\x85 next line", "", "control characters"},
        {"line\xe2\x80\xa8sep", "", "control characters"},
        {"\xff\xfe", "", "valid UTF-8"},
        {"overlong \xc0\xaf slash", "", "valid UTF-8"},
        {"surrogate \xed\xa0\x80", "", "valid UTF-8"},
        {"cut \xe2\x82", "", "valid UTF-8"},
        {"beyond \xf4\x90\x80\x80", "", "valid UTF-8"},
        {repeated("x", 65), "", "at most 64 characters"},
        {repeated("\xe2\x82\xac", 43), "", "too long"}, // 43 characters but 129 bytes
    };
    for (const NameCase& c : cases)
    {
        // PrintToString escapes the bytes so the failing case reads clearly.
        SCOPED_TRACE(::testing::PrintToString(c.typed));
        // The sentinel shows that a refused name leaves the output untouched.
        std::string name = "unchanged";
        std::string error;
        const bool accepted = normaliseUserPresetName(c.typed, name, &error);
        if (c.expected.empty())
        {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(name, "unchanged");
            // Only part of the message is matched, so wording around it can change.
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
        else
        {
            EXPECT_TRUE(accepted) << error;
            EXPECT_EQ(name, c.expected);
        }
    }
}

} // namespace
