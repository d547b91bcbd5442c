// Typed values read back as the parameter's normalised value, in the forms the value texts show.
#include "model/ValueParse.h"
#include "model/ParameterCatalogue.h"
#include "model/ValueText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

using ostrel::parseValueText;

// Looks the parameter up in the catalogue by key and records a failure naming the key when it is
// absent.
const ostrel::ParameterDescriptor& row(std::string_view key)
{
    const auto* found = ostrel::findParameter(key);
    EXPECT_NE(found, nullptr) << key;
    return *found;
}

TEST(ValueParse, ReadsTheFormsTheValueTextsShow)
{
    struct Case
    {
        const char* key;
        const char* text;
        float normalised;
    };
    // Each expected value is the shown value's place in its range, (value − minimum) / span. For
    // example "-3 dB" gives 15/21, so these cases read the level as running from -18 to +3 dB, and
    // "16 steps" gives 15/63 for lengths 1 to 64. Other units of the same quantity (ms for s, k
    // for kHz), letter case and surrounding spaces are all accepted.
    const Case cases[] = {
        {"output.level", "-3 dB", 15.0f / 21.0f},
        {"output.level", "-3", 15.0f / 21.0f},
        {"output.level", " +1.5db ", 19.5f / 21.0f},
        {"synth.length", "1.36 s", 0.5f},
        {"synth.length", "1360 ms", 0.5f},
        {"synth.glide", "200 ms", 0.5f},
        {"synth.glide", "0.2 s", 0.5f},
        {"synth.punch", "62 %", 0.62f},
        {"synth.punch", "62%", 0.62f},
        {"synth.fine", "+0.25 st", 0.75f},
        {"tone.presence", "10.4 kHz", (10400.0f - 2800.0f) / 15200.0f},
        {"tone.presence", "10.4k", (10400.0f - 2800.0f) / 15200.0f},
        {"synth.tune", "G1", (43.0f - 24.0f) / 48.0f},
        {"synth.tune", "c#2", (49.0f - 24.0f) / 48.0f},
        {"synth.tune", "49 Hz", (31.0f - 24.0f) / 48.0f}, // G0 (MIDI 31), 3 cents flat
        {"synth.tune", "G0  49.0 Hz", (31.0f - 24.0f) / 48.0f},
        {"sequencer.rate", "1/16", 2.0f / 5.0f},
        {"sequencer.rate", "1/8t", 4.0f / 5.0f},
        {"synth.mode", "hybrid", 1.0f},
        {"sequencer.length", "16 steps", 15.0f / 63.0f},
        {"sequencer.length", "16", 15.0f / 63.0f},
    };
    for (const auto& c : cases)
    {
        const auto value = parseValueText(row(c.key), c.text);
        ASSERT_TRUE(value.has_value()) << c.key << " '" << c.text << "'";
        // The 0.002 tolerance absorbs float rounding in the expected fractions and in the unit
        // conversions.
        EXPECT_NEAR(*value, c.normalised, 0.002f) << c.key << " '" << c.text << "'";
    }
}

TEST(ValueParse, ClampsOutOfRangeValuesAndIgnoresNonsense)
{
    // Numbers outside the range clamp to its ends, while text that names no number, "inf"
    // included, yields no value at all.
    EXPECT_EQ(parseValueText(row("output.level"), "+40 dB"), 1.0f);
    EXPECT_EQ(parseValueText(row("output.level"), "-400"), 0.0f);
    EXPECT_EQ(parseValueText(row("sequencer.length"), "99"), 1.0f);
    EXPECT_EQ(parseValueText(row("synth.punch"), "-5 %"), 0.0f);
    for (const char* nonsense : {"", "   ", "loud", "dB", "-", "inf"})
    {
        EXPECT_FALSE(parseValueText(row("output.level"), nonsense).has_value()) << nonsense;
        EXPECT_FALSE(parseValueText(row("sequencer.rate"), nonsense).has_value()) << nonsense;
    }
    // A rate that is not among the choices and a frequency that maps to no note are refused rather
    // than clamped.
    EXPECT_FALSE(parseValueText(row("sequencer.rate"), "1/64").has_value());
    EXPECT_FALSE(parseValueText(row("synth.tune"), "0 Hz").has_value());
}

// Every row's own texts read back to the value they show.
TEST(ValueParse, EveryShownTextReadsBackToItsValue)
{
    for (const auto& r : ostrel::kDescriptors)
        for (const float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        {
            // Five points across each row's range, formatted by the same code that produces the
            // shown texts.
            const std::string text = ostrel::formatValue(r, v);
            const auto back = parseValueText(r, text);
            ASSERT_TRUE(back.has_value()) << r.key << " '" << text << "'";
            // The texts are compared rather than the floats, because a shown text is rounded and
            // several normalised values can share one text.
            EXPECT_EQ(ostrel::formatValue(r, *back), text) << r.key << " at " << v;
        }
}

} // namespace
