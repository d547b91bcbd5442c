/*
 * Checks formatValue, which turns a parameter identifier and a normalised value into display text,
 * and choiceLabels, which gives one label per step for discrete parameters and an empty list
 * otherwise. kTextCases pairs identifiers and values with exact expected text, covering mapped
 * ranges, fixed formulas, choice lists and the percent fallback. The last test ties the two
 * functions together: for every descriptor in kDescriptors, each label must equal formatValue at
 * that step's normalised value.
 */
#include "ui/controls/ValueDisplay.h"
#include "model/ParameterCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

// One row: an identifier matched exactly, a value that may lie outside 0 to 1, and the exact
// expected text.
struct TextCase
{
    const char* identifier;
    float value;
    const char* text;
};

const TextCase kTextCases[] = {
    // tune: note to the nearest half semitone, frequency from the unrounded note
    {"synth.tune", 0.0f, "C0  32.7 Hz"},
    {"synth.tune", 0.25f, "C1  65.4 Hz"},
    {"synth.tune", 1.0f, "C4  523.3 Hz"},
    {"synth.tune", 14.0f / 96.0f, "G0  49.0 Hz"},
    {"synth.tune", 0.25f + 0.24f / 48.0f, "C1  66.3 Hz"},      // under a quarter semitone up: C1
    {"synth.tune", 0.25f + 0.26f / 48.0f, "C1 +50c  66.4 Hz"}, // over a quarter: the half step
    {"synth.tune", 0.25f + 0.74f / 48.0f, "C1 +50c  68.3 Hz"}, // under three quarters: still the half step
    {"synth.tune", 0.25f + 0.76f / 48.0f, "C#1  68.3 Hz"},     // the Hz figure moves continuously
    {"synth.tune", 0.25f + 11.0f / 48.0f, "B1  123.5 Hz"},
    {"synth.tune", 0.25f + 12.0f / 48.0f, "C2  130.8 Hz"},
    {"synth.tune", -0.5f, "C0  32.7 Hz"},
    // mapped ranges, plus sign only above zero
    {"synth.fine", 0.5f, "0.00 st"},
    {"synth.fine", 1.0f, "+0.50 st"},
    {"synth.fine", 0.0f, "-0.50 st"},
    {"synth.glide", 1.0f, "400 ms"},
    {"synth.glide", 1.0f / 3.0f, "133.333 ms"},
    {"synth.glide", 0.0f, "0 ms"},
    {"output.ceiling", 1.0f, "-0.1 dB"},
    {"output.ceiling", 0.0f, "-3.0 dB"},
    {"transient.tone", 0.0f, "1200 Hz"},
    {"transient.tone", 1.0f, "16000 Hz"},
    {"tone.presence", 1.0f, "18000 Hz"},
    {"dynamics.attack", 0.0f, "0.1 ms"},
    {"dynamics.attack", 1.0f, "45.0 ms"},
    {"dynamics.release", 0.5f, "460 ms"},
    {"dynamics.ratio", 0.0f, "1.2:1"},
    {"dynamics.ratio", 1.0f, "20.0:1"},
    {"dynamics.knee", 0.5f, "9.0 dB"},
    {"dynamics.makeup", 0.0f, "-3.0 dB"},
    {"dynamics.makeup", 1.0f, "+12.0 dB"},
    {"dynamics.sidechain_hp", 0.25f, "85 Hz"},
    // fixed formulas
    {"synth.length", 0.0f, "0.12 s"},
    {"synth.length", 1.0f, "2.60 s"},
    {"output.level", 1.3f, "3.0 dB"},
    {"output.level", 0.0f, "-18.0 dB"},
    {"output.level", 0.72f, "-2.9 dB"},
    {"sequencer.swing", 1.0f, "49%"},
    {"sequencer.swing", 0.5f, "24%"}, // 24.5: ties to even
    {"sequencer.length", 0.0f, "1 steps"},
    {"sequencer.length", 1.0f, "64 steps"},
    {"sequencer.length", 15.0f / 63.0f, "16 steps"},
    // choices: index v * (n - 1), halves up, as the engine plays them
    {"synth.mode", 0.5f, "Modern"},
    {"synth.voice_mode", 1.0f, "Overlap"},
    {"synth.scale", 1.0f, "Melodic Minor"},
    {"dynamics.mode", 0.0f, "Punch"},
    {"tape.speed", 0.25f, "Std"},  // 0.5: halves up
    {"tape.speed", 0.75f, "Fast"}, // 1.5: halves up
    {"sequencer.rate", 0.4f, "1/16"},
    {"sequencer.rate", 1.0f, "1/16T"},
    {"sequencer.enabled", 1.0f, "On"},
    {"output.limiter", 0.5f, "On"}, // the engine enables the limiter from 0.5
    // percent: everything else, ties to even
    {"synth.punch", 0.5f, "50%"},
    {"synth.punch", 0.125f, "12%"},
    {"synth.punch", 0.375f, "38%"},
    {"tape.hiss", 2.0f, "100%"},
    {"no.such.key", 0.25f, "25%"},
    {"Synth.Tune", 0.25f, "25%"}, // identifiers compare exactly
};

// Comparing as std::string makes a failure print both texts.
TEST(ValueDisplay, FormatsEachKindOfParameter)
{
    for (const auto& c : kTextCases)
        EXPECT_EQ(gravlox::formatValue(c.identifier, c.value).toStdString(), c.text)
            << c.identifier << " at " << c.value;
}

TEST(ValueDisplay, NonFiniteValuesShowAsTheNearestEnd)
{
    // +infinity shows the top end; −infinity and NaN both show the bottom end.
    EXPECT_EQ(gravlox::formatValue("output.level", std::numeric_limits<float>::infinity()), "3.0 dB");
    EXPECT_EQ(gravlox::formatValue("output.level", -std::numeric_limits<float>::infinity()), "-18.0 dB");
    EXPECT_EQ(gravlox::formatValue("output.level", std::numeric_limits<float>::quiet_NaN()), "-18.0 dB");
    // For a choice, NaN gives the first label.
    EXPECT_EQ(gravlox::formatValue("sequencer.rate", std::numeric_limits<float>::quiet_NaN()), "1/4");
}

TEST(ValueDisplay, FixedChoiceLists)
{
    EXPECT_EQ(gravlox::choiceLabels("synth.mode"), juce::StringArray({"Classic", "Modern", "Hybrid"}));
    EXPECT_EQ(gravlox::choiceLabels("sequencer.rate"),
              juce::StringArray({"1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T"}));
    EXPECT_EQ(gravlox::choiceLabels("output.limiter"), juce::StringArray({"Off", "On"}));
    // Only the count and one entry are checked for the 13 scales.
    EXPECT_EQ(gravlox::choiceLabels("synth.scale").size(), 13);
    EXPECT_EQ(gravlox::choiceLabels("synth.scale")[9], "Harmonic Minor");
}

TEST(ValueDisplay, SteppedParametersTakeTheirLabelsFromTheValueText)
{
    const auto tune = gravlox::choiceLabels("synth.tune");
    // 97 labels cover half steps 0 to 96, so index 24 is 12 semitones up, at C1.
    ASSERT_EQ(tune.size(), 97);
    EXPECT_EQ(tune[0], "C0  32.7 Hz");
    EXPECT_EQ(tune[1], "C0 +50c  33.7 Hz");
    EXPECT_EQ(tune[14], "G0  49.0 Hz");
    EXPECT_EQ(tune[24], "C1  65.4 Hz");
    EXPECT_EQ(tune[96], "C4  523.3 Hz");
    // each half step is its own label: the note-name rounding never skips or repeats one
    for (int i = 1; i < tune.size(); ++i)
        EXPECT_NE(tune[i], tune[i - 1]) << i;

    // Labels run from "1 steps" to "64 steps", one per index.
    const auto steps = gravlox::choiceLabels("sequencer.length");
    ASSERT_EQ(steps.size(), 64);
    for (int i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], juce::String(i + 1) + " steps");
}

TEST(ValueDisplay, NoLabelsForContinuousOrUnknownIdentifiers)
{
    // Continuous, unknown, differently cased and empty identifiers all give an empty list.
    EXPECT_TRUE(gravlox::choiceLabels("synth.punch").isEmpty());
    EXPECT_TRUE(gravlox::choiceLabels("no.such.key").isEmpty());
    EXPECT_TRUE(gravlox::choiceLabels("Synth.Mode").isEmpty());
    EXPECT_TRUE(gravlox::choiceLabels("").isEmpty());
}

TEST(ValueDisplay, EveryChoiceParameterHasOneLabelPerStep)
{
    for (const auto& row : ostrel::kDescriptors)
    {
        const auto labels = gravlox::choiceLabels(row.key);
        // Discrete descriptors need exactly row.steps labels; every other descriptor needs none.
        EXPECT_EQ(labels.size(), row.discrete ? row.steps : 0) << row.key;
        for (int i = 0; i < labels.size(); ++i)
        {
            // Step i maps to i/(n − 1), e.g. synth.mode's three labels sit at 0, 0.5 and 1, so
            // index 1 must read "Modern".
            const float v = static_cast<float>(i) / static_cast<float>(labels.size() - 1);
            EXPECT_EQ(gravlox::formatValue(row.key, v), labels[i]) << row.key << " " << i;
        }
    }
}

} // namespace
