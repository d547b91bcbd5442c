/*
 * Checks two text rewrites of a generated LV2 plug-in description. writeFloatRanges turns the
 * default, minimum and maximum of each parameter whose range is atom:Float into float literals and
 * leaves every other line byte for byte. addLicenseAndShortDescription inserts a short description
 * and a licence after the description of the plug-in whose URI it is given. Both rewrites are
 * checked to change nothing when run a second time on their own output.
 */
#include "plugin/lv2/DescriptionRewrite.h"

#include <gtest/gtest.h>

namespace
{

using gravlox::lv2::addLicenseAndShortDescription;
using gravlox::lv2::writeFloatRanges;

// The shape the framework's generator writes: a choice parameter, a float parameter, a
// parameter of another range type, the plug-in and a port.
constexpr const char* kGenerated = "plug:synth_mode\n"
                                   "\ta lv2:Parameter ;\n"
                                   "\trdfs:range atom:Float ;\n"
                                   "\tlv2:default 1 ;\n"
                                   "\tlv2:minimum 0 ;\n"
                                   "\tlv2:maximum 2\t ;\n"
                                   "\tlv2:scalePoint [\n"
                                   "\t\trdfs:label \"Classic\" ;\n"
                                   "\t\trdf:value 0 ;\n"
                                   "\t] .\n"
                                   "\n"
                                   "plug:synth_fine\n"
                                   "\ta lv2:Parameter ;\n"
                                   "\trdfs:range atom:Float ;\n"
                                   "\tlv2:default 0.5 ;\n"
                                   "\tlv2:minimum -12 ;\n"
                                   "\tlv2:maximum 1 .\n"
                                   "\n"
                                   "plug:count\n"
                                   "\ta lv2:Parameter ;\n"
                                   "\trdfs:range atom:Int ;\n"
                                   "\tlv2:minimum 0 ;\n"
                                   "\tlv2:maximum 8 .\n"
                                   "\n"
                                   "<uri>\n"
                                   "\ta lv2:InstrumentPlugin ;\n"
                                   "\tdoap:name \"Gravlox\" ;\n"
                                   "\tdoap:description \"Long text\" ;\n"
                                   "\tlv2:port [\n"
                                   "\t\tlv2:minimum 0 ;\n"
                                   "\t] .\n";

// The expected start of the rewrite. Integers such as 1, 0, 2 and -12 gain ".0", 0.5 stays as
// written, the tab before the ";" survives, and the scale point's rdf:value 0 keeps its integer
// form. The text ends with the blank line before plug:count, so its length marks where the
// untouched rest begins.
constexpr const char* kFloatRanges = "plug:synth_mode\n"
                                     "\ta lv2:Parameter ;\n"
                                     "\trdfs:range atom:Float ;\n"
                                     "\tlv2:default 1.0 ;\n"
                                     "\tlv2:minimum 0.0 ;\n"
                                     "\tlv2:maximum 2.0\t ;\n"
                                     "\tlv2:scalePoint [\n"
                                     "\t\trdfs:label \"Classic\" ;\n"
                                     "\t\trdf:value 0 ;\n"
                                     "\t] .\n"
                                     "\n"
                                     "plug:synth_fine\n"
                                     "\ta lv2:Parameter ;\n"
                                     "\trdfs:range atom:Float ;\n"
                                     "\tlv2:default 0.5 ;\n"
                                     "\tlv2:minimum -12.0 ;\n"
                                     "\tlv2:maximum 1.0 .\n"
                                     "\n";

TEST(DescriptionRewrite, FloatParameterRangesBecomeFloatLiteralsAndNothingElseChanges)
{
    const std::string generated = kGenerated;
    const auto rewritten = writeFloatRanges(generated);
    EXPECT_EQ(rewritten.substr(0, std::string(kFloatRanges).size()), kFloatRanges);
    const auto rest = generated.find("plug:count");
    // Everything from plug:count on must come through unchanged, including the Int parameter's
    // range and the port's lv2:minimum.
    EXPECT_EQ(rewritten.substr(std::string(kFloatRanges).size()), generated.substr(rest));
    // A second pass finds only float literals and must leave the text as it is.
    EXPECT_EQ(writeFloatRanges(rewritten), rewritten);
}

TEST(DescriptionRewrite, LicenceAndShortDescriptionFollowThePluginsDescriptionOnce)
{
    const auto once = addLicenseAndShortDescription(kGenerated, "uri", "http://licence", "Short");
    std::string expected = kGenerated;
    const std::string description = "\tdoap:description \"Long text\" ;\n";
    // The short description comes first, then the licence, each on its own tab-indented line
    // straight after the doap:description line.
    expected.insert(expected.find(description) + description.size(),
                    "\tdoap:shortdesc \"Short\" ;\n\tdoap:license <http://licence> ;\n");
    EXPECT_EQ(once, expected);
    // Run again, the rewrite finds the lines already present and adds no second copy. For a URI
    // that names no subject in the text, it changes nothing.
    EXPECT_EQ(addLicenseAndShortDescription(once, "uri", "http://licence", "Short"), once);
    EXPECT_EQ(addLicenseAndShortDescription(kGenerated, "other", "http://licence", "Short"), kGenerated);
}

} // namespace
