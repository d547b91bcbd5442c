// Reads the built LV2 bundle's dsp.ttl and manifest.ttl: what every LV2 host is told about the
// parameters (input control ports) and the presets.
#include "model/ParameterCatalogue.h"
#include "ui/controls/ValueDisplay.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{

juce::String toJuce(std::string_view text)
{
    // Passes the length explicitly because a string_view need not be null-terminated.
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

juce::String description()
{
    // Gives an empty string when the bundle has no dsp.ttl, which the tests assert against before
    // parsing.
    return juce::File(GRAVLOX_LV2_BUNDLE).getChildFile("dsp.ttl").loadFileAsString();
}

// The text of one parameter's control port, from its opening bracket to its closing one.
juce::String entryOf(const juce::String& ttl, const ostrel::ParameterDescriptor& row)
{
    // Port symbols are the catalogue keys with dots turned into underscores; the trailing quote
    // and " ;" keep one key from matching a longer symbol that starts with it.
    const int symbol = ttl.indexOf("lv2:symbol \"" + toJuce(row.key).replaceCharacter('.', '_') + "\" ;");
    if (symbol < 0)
        return {};
    // Searches backwards from the symbol so the nearest preceding port opener is taken, not one
    // belonging to an earlier port.
    const int start = ttl.substring(0, symbol).lastIndexOf("[\n\t\ta lv2:");
    // The +3 keeps the closing newline, tab and bracket in the entry; with no closer the entry
    // runs to the end of the file.
    const int end = ttl.indexOf(symbol, "\n\t]");
    return ttl.substring(start, end < 0 ? ttl.length() : end + 3);
}

juce::String valueAfter(const juce::String& text, const juce::String& property)
{
    // Takes the single token after the property and its space, so "lv2:index 17 ;" yields "17".
    return text.fromFirstOccurrenceOf(property + " ", false, false)
        .upToFirstOccurrenceOf(" ", false, false)
        .trim();
}

TEST(Lv2Description, ParametersAreInputControlPortsAndNoProperties)
{
    const auto ttl = description();
    ASSERT_TRUE(ttl.isNotEmpty());
    int previousIndex = -1;
    for (const auto& row : ostrel::kDescriptors)
    {
        const auto entry = entryOf(ttl, row);
        ASSERT_TRUE(entry.isNotEmpty()) << row.key;
        EXPECT_TRUE(entry.contains("a lv2:InputPort , lv2:ControlPort ;")) << entry;
        EXPECT_TRUE(entry.contains("lv2:name \"" + toJuce(row.name) + "\" ;")) << entry;
        const int index = valueAfter(entry, "lv2:index").getIntValue();
        // The first catalogue port must have index 15 and each later one the next index, so port
        // order follows catalogue order with no gaps.
        EXPECT_EQ(index, previousIndex < 0 ? 15 : previousIndex + 1) << row.key << ": one port a parameter, in order";
        previousIndex = index;
        if (!row.discrete)
        {
            // Continuous parameters are exposed with their normalised 0 to 1 range, so the port
            // default is compared with the catalogue default as is.
            EXPECT_EQ(valueAfter(entry, "lv2:minimum"), "0.0") << row.key;
            EXPECT_EQ(valueAfter(entry, "lv2:maximum"), "1.0") << row.key;
            EXPECT_EQ(valueAfter(entry, "lv2:default").getFloatValue(), row.defaultValue) << row.key;
            EXPECT_FALSE(entry.contains("lv2:portProperty")) << row.key;
        }
    }
    EXPECT_FALSE(ttl.contains("patch:writable")) << "the parameters are ports, not properties as well";
    EXPECT_FALSE(ttl.contains("a lv2:Parameter"));
}

// Choices are menus of their labels; the two Off/On switches are toggles.
TEST(Lv2Description, ChoicesAreMenusOfTheExchangedIndicesWithTheirLabels)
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
        // Discrete ports range over choice indices, so a parameter with 4 steps must show a
        // maximum of "3.0".
        EXPECT_EQ(valueAfter(entry, "lv2:maximum").trim(), juce::String(row.steps - 1) + ".0") << row.key;
        // The default is written as the choice index, not as a normalised value.
        EXPECT_EQ(valueAfter(entry, "lv2:default"), juce::String(ostrel::defaultChoiceIndex(row)) + ".0")
            << row.key;

        const auto labels = gravlox::choiceLabels(row.key);
        // Each pass reads one scale point's label and value, then cuts past that point's rdf:value
        // so the next pass sees the following point; this relies on each label coming before its
        // value.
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
        // Anything left after the last expected choice means the port lists extra scale points.
        EXPECT_FALSE(rest.contains("rdf:value")) << row.key << ": more scale points than choices";

        // Only parameters whose labels are exactly Off and On count as switches; every other
        // discrete parameter must be an integer enumeration.
        const bool isSwitch = labels == juce::StringArray{"Off", "On"};
        EXPECT_EQ(entry.contains("lv2:portProperty lv2:toggled ;"), isSwitch) << entry;
        EXPECT_EQ(entry.contains("lv2:portProperty lv2:integer , lv2:enumeration ;"), !isSwitch) << entry;
    }
    EXPECT_EQ(discreteCount, 10);
}

TEST(Lv2Description, SpotChecks)
{
    const auto ttl = description();
    const auto engine = entryOf(ttl, ostrel::kDescriptors[0]);
    // The spot checks match the exact layout, three tabs before rdf:value, so a formatting change
    // in the writer shows up here.
    EXPECT_TRUE(engine.contains("rdfs:label \"Classic\" ;\n\t\t\trdf:value 0 ;")) << engine;
    EXPECT_TRUE(engine.contains("rdfs:label \"Modern\" ;\n\t\t\trdf:value 1 ;")) << engine;
    EXPECT_TRUE(engine.contains("rdfs:label \"Hybrid\" ;\n\t\t\trdf:value 2 ;")) << engine;
    const auto rate =
        entryOf(ttl, ostrel::kDescriptors[ostrel::parameterIndex(ostrel::ParameterId::SequencerRate)]);
    EXPECT_TRUE(rate.contains("rdfs:label \"1/16\" ;\n\t\t\trdf:value 2 ;")) << rate;
}

TEST(Lv2Description, TheSidechainInputIsNotOptional)
{
    // An unconnected optional input would crash this framework version's LV2 wrapper.
    const auto ttl = description();
    for (const auto symbol : {"audio_in_1", "audio_in_2"})
    {
        // Takes the port's text from its symbol up to the next closing bracket, which is where any
        // port property would sit.
        const auto port = ttl.fromFirstOccurrenceOf(juce::String("lv2:symbol \"") + symbol, false, false)
                              .upToFirstOccurrenceOf("]", false, false);
        ASSERT_TRUE(port.isNotEmpty()) << symbol;
        EXPECT_FALSE(port.contains("connectionOptional")) << symbol;
    }
}

// What LV2 validators check: float literals for float ranges, a licence and a one-line
// description; and the manifest lists the presets.
TEST(Lv2Description, FloatRangesLicenceAndPresets)
{
    const auto ttl = description();
    for (const auto& row : ostrel::kDescriptors)
    {
        const auto entry = entryOf(ttl, row);
        for (const auto property : {"lv2:minimum", "lv2:maximum", "lv2:default"})
            EXPECT_TRUE(valueAfter(entry, property).containsChar('.')) << row.key << " " << property;
    }
    // The plug-in's own block runs from its subject line up to the first blank line.
    const auto plugin = ttl.fromFirstOccurrenceOf("\n<" GRAVLOX_LV2_URI ">\n", false, false)
                            .upToFirstOccurrenceOf("\n\n", false, false);
    EXPECT_TRUE(plugin.contains("\tdoap:shortdesc \"808-style bass and kick synthesizer\" ;\n")) << plugin;
    EXPECT_TRUE(plugin.contains("\tdoap:license <http://spdx.org/licenses/GPL-3.0-only> ;\n")) << plugin;

    const auto manifest = juce::File(GRAVLOX_LV2_BUNDLE).getChildFile("manifest.ttl").loadFileAsString();
    int presetEntries = 0;
    // Counts occurrences by cutting the text after each match until none is left.
    for (auto rest = manifest; rest.contains("\ta pset:Preset ;"); ++presetEntries)
        rest = rest.fromFirstOccurrenceOf("\ta pset:Preset ;", false, false);
    EXPECT_EQ(presetEntries, 141) << "Init and the factory presets, once each";
    EXPECT_TRUE(manifest.contains("rdfs:seeAlso <presets/init-808.ttl>")) << manifest;
}

} // namespace
