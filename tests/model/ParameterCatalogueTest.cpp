/*
 * Checks the parameter catalogue against itself and against fixed expectations. Its 52 rows must
 * sit in ParameterId order with unique keys and defaults inside 0 to 1. The tests also fix which
 * rows are discrete and which choice their defaults land on, that key lookup matches whole keys
 * only, and how normalized values are clamped and mapped onto a range. Rows are read both through
 * parameterDescriptors() and through the kDescriptors array.
 */
#include "model/ParameterCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace ostrel;

TEST(ParameterCatalogue, HasFiftyTwoRowsInIdOrderWithUniqueKeys)
{
    const auto* rows = parameterDescriptors();
    std::set<std::string> keys;
    for (std::size_t i = 0; i < kParameterCount; ++i)
    {
        // Row i must be the row whose id maps back to i, so indexing by parameterIndex reaches the
        // right descriptor.
        EXPECT_EQ(parameterIndex(rows[i].id), i);
        // insert reports false for a key already in the set, and the streamed key names the
        // duplicate.
        EXPECT_TRUE(keys.insert(std::string(rows[i].key)).second) << rows[i].key;
        EXPECT_GE(rows[i].defaultValue, 0.0f);
        EXPECT_LE(rows[i].defaultValue, 1.0f);
        // A discrete row needs at least two choices; a continuous row must carry zero steps.
        if (rows[i].discrete)
            EXPECT_GE(rows[i].steps, 2);
        else
            EXPECT_EQ(rows[i].steps, 0);
    }
    EXPECT_EQ(rows[0].key, "synth.mode");
    EXPECT_EQ(rows[51].key, "output.ceiling");
    EXPECT_EQ(rows[51].name, "Ceiling");
}

TEST(ParameterCatalogue, DiscreteRowsAndTheirDefaultChoices)
{
    struct Case
    {
        ParameterId id;
        const char* key;
        std::uint16_t steps;
        int defaultIndex;
    };
    const Case cases[] = {
        {ParameterId::SynthMode, "synth.mode", 3, 1},
        {ParameterId::SynthTune, "synth.tune", 97, 14}, // 96 * 0.15f = 14.4000006 -> 14, not 15
        {ParameterId::SynthVoiceMode, "synth.voice_mode", 3, 0},
        {ParameterId::SynthScale, "synth.scale", 13, 0},
        {ParameterId::DynamicsMode, "dynamics.mode", 3, 0},
        {ParameterId::TapeSpeed, "tape.speed", 3, 1},
        {ParameterId::SequencerEnabled, "sequencer.enabled", 2, 0},
        {ParameterId::SequencerRate, "sequencer.rate", 6, 2},
        {ParameterId::SequencerLength, "sequencer.length", 64, 15},
        {ParameterId::OutputLimiter, "output.limiter", 2, 1},
    };
    // Counting discrete rows and comparing the count with the case table means a new discrete
    // parameter without a case here fails the test.
    int discreteRows = 0;
    for (std::size_t i = 0; i < kParameterCount; ++i)
        discreteRows += kDescriptors[i].discrete ? 1 : 0;
    EXPECT_EQ(discreteRows, static_cast<int>(std::size(cases)));

    for (const auto& c : cases)
    {
        const auto& row = kDescriptors[parameterIndex(c.id)];
        EXPECT_EQ(row.key, c.key);
        EXPECT_TRUE(row.discrete) << c.key;
        EXPECT_EQ(row.steps, c.steps) << c.key;
        EXPECT_EQ(defaultChoiceIndex(row), c.defaultIndex) << c.key;
    }
}

TEST(ParameterCatalogue, LookupByKeyIsExactAndCaseSensitive)
{
    ASSERT_NE(findParameter("synth.scale_snap"), nullptr);
    EXPECT_EQ(findParameter("synth.scale_snap")->id, ParameterId::SynthScaleSnap);
    EXPECT_EQ(findParameter("tone.phone")->name, "Translation");
    // "synth.scale" is a prefix of "synth.scale_snap" yet must find its own row; the other keys
    // differ by case, by a trailing space or by a missing tail, and must not match.
    for (const char* bad : {"Synth.Scale_Snap", "synth.scale_snap ", "synth.scale", "", "synth.", "output.ceilin"})
    {
        const auto* row = findParameter(bad);
        if (std::string(bad) == "synth.scale")
            EXPECT_EQ(row->id, ParameterId::SynthScale);
        else
            EXPECT_EQ(row, nullptr) << '"' << bad << '"';
    }
}

TEST(ParameterCatalogue, ClampAndRangeMapping)
{
    EXPECT_EQ(clampNormalized(1.5f), 1.0f);
    EXPECT_EQ(clampNormalized(-0.0001f), 0.0f);
    EXPECT_EQ(clampNormalized(0.25f), 0.25f);
    // NaN passes through clampNormalized unchanged rather than being pulled to an end.
    EXPECT_TRUE(std::isnan(clampNormalized(std::nanf(""))));
    // Inputs outside 0 to 1 land on the range ends: 2.0 gives 400 and -1.0 gives -3. Inside the
    // range, 0.5 of -3 to 12 is -3 + 0.5 x 15 = 4.5.
    EXPECT_EQ(normalizedToRange(2.0f, 20.0f, 400.0f), 400.0f);
    EXPECT_EQ(normalizedToRange(0.5f, -3.0f, 12.0f), 4.5f);
    EXPECT_EQ(normalizedToRange(-1.0f, -3.0f, 12.0f), -3.0f);
}
