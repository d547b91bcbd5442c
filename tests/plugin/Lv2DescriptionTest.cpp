// Reads the built LV2 bundle's dsp.ttl: what every LV2 host is told about the parameters.
#include "model/ParameterCatalogue.h"
#include "ui/controls/ValueDisplay.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{

juce::String toJuce(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

juce::String description()
{
    return juce::File(GRAVLOX_LV2_BUNDLE).getChildFile("dsp.ttl").loadFileAsString();
}

// The text of one parameter's entry, from its subject line to the next blank line.
juce::String entryOf(const juce::String& ttl, const ostrel::ParameterDescriptor& row)
{
    const auto subject = "\nplug:" + toJuce(row.key).replaceCharacter('.', '_') + "\n";
    const int start = ttl.indexOf(subject);
    if (start < 0)
        return {};
    const int end = ttl.indexOf(start + 1, "\n\n");
    return ttl.substring(start + 1, end < 0 ? ttl.length() : end);
}

juce::String valueAfter(const juce::String& text, const juce::String& property)
{
    return text.fromFirstOccurrenceOf(property + " ", false, false)
        .upToFirstOccurrenceOf(" ", false, false)
        .trim();
}

TEST(Lv2Description, ChoiceScalePointsAreTheExchangedIndicesWithTheirLabels)
{
    const auto ttl = description();
    ASSERT_TRUE(ttl.isNotEmpty());

    int discreteCount = 0;
    for (const auto& row : ostrel::kDescriptors)
    {
        if (!row.discrete)
            continue;
        ++discreteCount;
        const auto entry = entryOf(ttl, row);
        ASSERT_TRUE(entry.isNotEmpty()) << row.key;
        EXPECT_EQ(valueAfter(entry, "lv2:minimum"), "0.0") << row.key;
        EXPECT_EQ(valueAfter(entry, "lv2:maximum").trim(), juce::String(row.steps - 1) + ".0") << row.key;
        EXPECT_EQ(valueAfter(entry, "lv2:default"), juce::String(ostrel::defaultChoiceIndex(row)) + ".0")
            << row.key;

        const auto labels = gravlox::choiceLabels(row.key);
        auto rest = entry.fromFirstOccurrenceOf("lv2:scalePoint", false, false);
        for (int i = 0; i < labels.size(); ++i)
        {
            const auto label = rest.fromFirstOccurrenceOf("rdfs:label \"", false, false)
                                   .upToFirstOccurrenceOf("\" ;", false, false);
            const auto value = valueAfter(rest, "rdf:value");
            EXPECT_EQ(label, labels[i]) << row.key << " " << i;
            EXPECT_EQ(value, juce::String(i)) << row.key << " " << i;
            rest = rest.fromFirstOccurrenceOf("rdf:value", false, false);
        }
        EXPECT_FALSE(rest.contains("rdf:value")) << row.key << ": more scale points than choices";
    }
    EXPECT_EQ(discreteCount, 10);
}

TEST(Lv2Description, SpotChecks)
{
    const auto ttl = description();
    const auto engine = entryOf(ttl, ostrel::kDescriptors[0]);
    EXPECT_TRUE(engine.contains("rdfs:label \"Classic\" ;\n\t\trdf:value 0 ;")) << engine;
    EXPECT_TRUE(engine.contains("rdfs:label \"Modern\" ;\n\t\trdf:value 1 ;")) << engine;
    EXPECT_TRUE(engine.contains("rdfs:label \"Hybrid\" ;\n\t\trdf:value 2 ;")) << engine;
    const auto rate =
        entryOf(ttl, ostrel::kDescriptors[ostrel::parameterIndex(ostrel::ParameterId::SequencerRate)]);
    EXPECT_TRUE(rate.contains("rdfs:label \"1/16\" ;\n\t\trdf:value 2 ;")) << rate;
}

TEST(Lv2Description, ParametersAreListedInCatalogueOrder)
{
    const auto ttl = description();
    int previous = -1;
    for (const auto& row : ostrel::kDescriptors)
    {
        const int at = ttl.indexOf("\nplug:" + toJuce(row.key).replaceCharacter('.', '_') + "\n");
        EXPECT_GT(at, previous) << row.key;
        previous = at;
    }
}

TEST(Lv2Description, TheSidechainInputIsNotOptional)
{
    // An unconnected optional input would crash this framework version's LV2 wrapper.
    const auto ttl = description();
    for (const auto symbol : {"audio_in_1", "audio_in_2"})
    {
        const auto port = ttl.fromFirstOccurrenceOf(juce::String("lv2:symbol \"") + symbol, false, false)
                              .upToFirstOccurrenceOf("]", false, false);
        ASSERT_TRUE(port.isNotEmpty()) << symbol;
        EXPECT_FALSE(port.contains("connectionOptional")) << symbol;
    }
}

// What LV2 validators check: float literals for float ranges, a licence, a one-line
// description and a named preset.
TEST(Lv2Description, FloatRangesLicenceAndNamedPreset)
{
    const auto ttl = description();
    for (const auto& row : ostrel::kDescriptors)
    {
        const auto entry = entryOf(ttl, row);
        for (const auto property : {"lv2:minimum", "lv2:maximum", "lv2:default"})
            EXPECT_TRUE(valueAfter(entry, property).containsChar('.')) << row.key << " " << property;
    }
    const auto plugin = ttl.fromFirstOccurrenceOf("\n<" GRAVLOX_LV2_URI ">\n", false, false)
                            .upToFirstOccurrenceOf("\n\n", false, false);
    EXPECT_TRUE(plugin.contains("\tdoap:shortdesc \"808-style bass and kick synthesizer\" ;\n")) << plugin;
    EXPECT_TRUE(plugin.contains("\tdoap:license <http://spdx.org/licenses/GPL-3.0-only> ;\n")) << plugin;

    const auto manifest = juce::File(GRAVLOX_LV2_BUNDLE).getChildFile("manifest.ttl").loadFileAsString();
    EXPECT_TRUE(manifest.contains("a pset:Preset")) << manifest;
    EXPECT_TRUE(manifest.contains("rdfs:label \"Init 808\" ;")) << manifest;
}

} // namespace
