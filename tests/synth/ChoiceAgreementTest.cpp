// What a choice parameter's value text names is what the engine plays, for every value a host
// can send, including those between the choice points that interpolated automation produces.
#include "model/ParameterCatalogue.h"
#include "model/PatchState.h"
#include "model/ValueText.h"
#include "synth/ParameterMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace ostrel;

// Values from 0 to 1 in fine steps, plus each halfway point between two choices and the
// floats on either side of it, where rounding rules part.
std::vector<float> sweep(int steps)
{
    std::vector<float> values;
    for (int k = 0; k <= 20000; ++k)
        values.push_back(static_cast<float>(k) / 20000.0f);
    for (int j = 0; j + 1 < steps; ++j)
    {
        const float half = (static_cast<float>(j) + 0.5f) / static_cast<float>(steps - 1);
        values.push_back(half);
        values.push_back(std::nextafter(half, 0.0f));
        values.push_back(std::nextafter(half, 1.0f));
    }
    return values;
}

struct PlayedChoice
{
    ParameterId id;
    int (*played)(float);
};

// The note name of a tune text or label; the Hz figure after it follows the exact value.
std::string noteName(const std::string& text)
{
    return text.substr(0, text.find("  "));
}

const PlayedChoice kPlayedChoices[] = {
    {ParameterId::SynthMode, [](float n) { return static_cast<int>(mapping::engineMode(n)); }},
    {ParameterId::SynthVoiceMode, [](float n) { return mapping::voiceMode(n); }},
    {ParameterId::SynthScale, [](float n) { return mapping::scaleIndex(n); }},
    {ParameterId::DynamicsMode, [](float n) { return mapping::compressorModeIndex(n); }},
    {ParameterId::SequencerEnabled, [](float n) { return mapping::sequencerRuns(n) ? 1 : 0; }},
    {ParameterId::SequencerRate, [](float n) { return static_cast<int>(patternRateIndexFromParameter(n)); }},
    {ParameterId::SequencerLength, [](float n) { return patternLengthFromParameter(n) - 1; }},
    {ParameterId::OutputLimiter, [](float n) { return mapping::limiterEnabled(n) ? 1 : 0; }},
    // the tune plays its exact note; its text names the nearest half step of that note
    {ParameterId::SynthTune,
     [](float n) { return static_cast<int>(std::round(2.0 * static_cast<double>(mapping::baseNote(n)))) - 48; }},
};

TEST(ChoiceAgreement, TheTextNamesTheChoiceTheEnginePlays)
{
    for (const auto& c : kPlayedChoices)
    {
        const auto& row = descriptor(c.id);
        const auto labels = choiceLabels(row.key);
        ASSERT_EQ(labels.size(), row.steps) << row.key;
        int mismatches = 0;
        for (const float v : sweep(row.steps))
        {
            const int played = c.played(v);
            ASSERT_GE(played, 0) << row.key << " at " << v;
            ASSERT_LT(played, row.steps) << row.key << " at " << v;
            const auto& label = labels[static_cast<std::size_t>(played)];
            const auto text = formatValue(row, v);
            const bool named = row.text == ValueText::Note ? noteName(text) == noteName(label) : text == label;
            if (!named && ++mismatches <= 3)
                ADD_FAILURE() << row.key << " at " << v << " shows " << text << ", plays " << label;
            if (row.text != ValueText::Note && choiceIndex(row, v) != played && ++mismatches <= 3)
                ADD_FAILURE() << row.key << " at " << v << ": choiceIndex " << choiceIndex(row, v)
                              << ", engine " << played;
        }
    }
}

// Tape speed reaches the engine as a continuous value: its text, like every other choice
// text, names the choice of the one rounding rule.
TEST(ChoiceAgreement, EveryChoiceTextFollowsTheOneChoiceRule)
{
    for (const auto& row : kDescriptors)
    {
        if (!row.discrete || row.text == ValueText::Note)
            continue;
        const auto labels = choiceLabels(row.key);
        for (const float v : sweep(row.steps))
        {
            EXPECT_EQ(formatValue(row, v), labels[static_cast<std::size_t>(choiceIndex(row, v))])
                << row.key << " at " << v;
        }
    }
}

} // namespace
