/*
 * Checks rewriteScalePointValues, which turns the rdf:value of each scale point into that point's
 * index among its own parameter's scale points and leaves all other text alone. The fixture has
 * one choice parameter with values 0, 0.5 and 1, one whose values are already indices, a plain
 * float parameter and a port value, so the tests can see what moves and what stays. Further tests
 * check that a second pass changes nothing and that text without scale points, empty text
 * included, comes back as given.
 */
#include "plugin/lv2/ScalePointRewrite.h"

#include <gtest/gtest.h>

namespace
{

// The shape the framework's generator writes: a choice parameter, a float parameter and a port.
constexpr const char* kGenerated = "plug:synth_mode\n"
                                   "\ta lv2:Parameter ;\n"
                                   "\trdfs:label \"Engine\" ;\n"
                                   "\trdfs:range atom:Float ;\n"
                                   "\tlv2:default 1 ;\n"
                                   "\tlv2:minimum 0 ;\n"
                                   "\tlv2:maximum 2\t ;\n"
                                   "\tlv2:portProperty lv2:enumeration ;\n"
                                   "\tlv2:scalePoint [\n"
                                   "\t\trdfs:label \"Classic\" ;\n"
                                   "\t\trdf:value 0 ;\n"
                                   "\t], [\n"
                                   "\t\trdfs:label \"Modern\" ;\n"
                                   "\t\trdf:value 0.5 ;\n"
                                   "\t], [\n"
                                   "\t\trdfs:label \"Hybrid\" ;\n"
                                   "\t\trdf:value 1 ;\n"
                                   "\t] .\n"
                                   "\n"
                                   "plug:output_limiter\n"
                                   "\ta lv2:Parameter ;\n"
                                   "\tlv2:scalePoint [\n"
                                   "\t\trdfs:label \"Off\" ;\n"
                                   "\t\trdf:value 0 ;\n"
                                   "\t], [\n"
                                   "\t\trdfs:label \"On\" ;\n"
                                   "\t\trdf:value 1 ;\n"
                                   "\t] .\n"
                                   "\n"
                                   "plug:synth_fine\n"
                                   "\ta lv2:Parameter ;\n"
                                   "\tlv2:default 0.5 ;\n"
                                   "\tlv2:minimum 0 ;\n"
                                   "\tlv2:maximum 1 .\n"
                                   "\n"
                                   "<uri>\n"
                                   "\tlv2:port [\n"
                                   "\t\trdf:value 0.25 ;\n"
                                   "\t] .\n";

TEST(ScalePointRewrite, ScalePointValuesBecomeChoiceIndices)
{
    const auto fixed = gravlox::lv2::rewriteScalePointValues(kGenerated);

    std::string expected = kGenerated;
    // Builds the expected text by replacing the first occurrence of each snippet; ASSERT_NE leaves
    // only this lambda, so a missing snippet still fails the test and the comparison below fails
    // with it.
    const auto replace = [&](const std::string& from, const std::string& to)
    {
        const auto at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    // Engine's points 0, 0.5 and 1 become 0, 1 and 2: Classic already sits at index 0, so only
    // Modern and Hybrid change, and lv2:default, minimum and maximum stay as written.
    replace("\"Modern\" ;\n\t\trdf:value 0.5 ;", "\"Modern\" ;\n\t\trdf:value 1 ;");
    replace("\"Hybrid\" ;\n\t\trdf:value 1 ;", "\"Hybrid\" ;\n\t\trdf:value 2 ;");
    EXPECT_EQ(fixed, expected); // the second parameter counts from 0 again; nothing else moves
}

TEST(ScalePointRewrite, RunningTwiceChangesNothingMore)
{
    // Once the values are indices, rewriting them again yields the same indices.
    const auto once = gravlox::lv2::rewriteScalePointValues(kGenerated);
    EXPECT_EQ(gravlox::lv2::rewriteScalePointValues(once), once);
}

TEST(ScalePointRewrite, TextWithoutScalePointsIsUnchanged)
{
    // An rdf:value outside any scale point block keeps its 0.5.
    const std::string text = "a\n\trdf:value 0.5 ;\nb"; // no trailing newline either
    EXPECT_EQ(gravlox::lv2::rewriteScalePointValues(text), text);
    EXPECT_EQ(gravlox::lv2::rewriteScalePointValues(""), "");
}

} // namespace
