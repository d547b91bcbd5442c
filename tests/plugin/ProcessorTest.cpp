/*
 * Tests for GravloxProcessor: its host parameters match the catalogue descriptors, and it gives
 * fixed answers for name, MIDI, tail, programs and buses. It accepts only some bus layouts. It
 * stores host values in per-parameter slots as clamped normalised values tagged with a generation.
 * A scoped notification record decides when a change carries a patch submission's generation. Each
 * test gets a fresh processor from the fixture. The private parameterValueChanged entry is reached
 * through the test access helper, so values the framework setter would never pass can be injected.
 */
#include "model/ParameterCatalogue.h"
#include "plugin/GravloxProcessor.h"
#include "plugin/StateParameterNotification.h"
#include "support/ProcessorTestAccess.h"
#include "ui/controls/ValueDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

// Declared here so the factory test can call the plugin's creation entry point directly, the way a
// host would.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{

using ostrel::ParameterId;
using Access = GravloxProcessorTestAccess;

// Builds a juce::String from the descriptor's key so it can be compared with parameter IDs.
juce::String keyOf(const ostrel::ParameterDescriptor& row)
{
    return juce::String(std::string(row.key));
}

class ProcessorTest : public testing::Test
{
  protected:
    // GoogleTest builds a new fixture for every test, so no test sees another's parameter changes
    // or generations.
    std::unique_ptr<GravloxProcessor> processor = std::make_unique<GravloxProcessor>();

    // Moves a parameter as a host would: through the framework's normalised setter.
    void setFromHost(ParameterId id, float denormalised)
    {
        auto& p = processor->parameter(id);
        // convertTo0to1 maps through the parameter's own range, so a choice index becomes its
        // normalised position: index 3 of six rate choices arrives as 0.6.
        p.setValueNotifyingHost(p.convertTo0to1(denormalised));
    }
};

TEST_F(ProcessorTest, HostParametersFollowTheCatalogue)
{
    const auto& all = processor->getParameters();
    // The count check lets the loop pair descriptor i with host parameter i, so the catalogue
    // order is also the host order.
    ASSERT_EQ(all.size(), static_cast<int>(ostrel::kParameterCount));

    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
    {
        const auto& row = ostrel::kDescriptors[i];
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(all[static_cast<int>(i)]);
        ASSERT_NE(withId, nullptr) << row.key;
        EXPECT_EQ(withId->getParameterID(), keyOf(row));
        EXPECT_EQ(withId->getVersionHint(), 1);
        EXPECT_EQ(withId->getName(100), juce::String(std::string(row.name)));
        EXPECT_TRUE(withId->getLabel().isEmpty()) << row.key;
        EXPECT_TRUE(withId->isAutomatable());

        // Discrete rows must be choice parameters. All others are floats over a plain 0..1 range
        // with no step and no skew, so their plain and normalised values are the same number.
        if (row.discrete)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*>(withId);
            ASSERT_NE(choice, nullptr) << row.key;
            EXPECT_EQ(choice->choices, gravlox::choiceLabels(row.key)) << row.key;
            EXPECT_EQ(choice->getIndex(), ostrel::defaultChoiceIndex(row)) << row.key;
        }
        else
        {
            auto* number = dynamic_cast<juce::AudioParameterFloat*>(withId);
            ASSERT_NE(number, nullptr) << row.key;
            EXPECT_EQ(number->range.start, 0.0f);
            EXPECT_EQ(number->range.end, 1.0f);
            EXPECT_EQ(number->range.interval, 0.0f);
            EXPECT_EQ(number->range.skew, 1.0f);
            EXPECT_EQ(number->get(), row.defaultValue) << row.key;
            // 0.3 is just a probe value; the check is that host text comes from the same
            // gravlox::formatValue used for display.
            EXPECT_EQ(withId->getText(0.3f, 1024), gravlox::formatValue(row.key, 0.3f)) << row.key;
        }
        // Both kinds are formatted from the normalised getValue, so for choices formatValue must
        // map the normalised position back to a label.
        EXPECT_EQ(withId->getCurrentValueAsText(), gravlox::formatValue(row.key, withId->getValue()))
            << row.key;
    }
}

TEST_F(ProcessorTest, DefaultsShowAsTheInstrumentStartsUp)
{
    // The default tune shows both a note name and a frequency, separated by two spaces.
    EXPECT_EQ(processor->parameter(ParameterId::SynthTune).getCurrentValueAsText(), "G0  49.0 Hz");
    EXPECT_EQ(processor->parameter(ParameterId::SequencerLength).getCurrentValueAsText(), "16 steps");
    EXPECT_EQ(processor->parameter(ParameterId::SequencerRate).getCurrentValueAsText(), "1/16");
    EXPECT_EQ(processor->parameter(ParameterId::OutputLimiter).getCurrentValueAsText(), "On");
    EXPECT_EQ(processor->parameter(ParameterId::SynthMode).getCurrentValueAsText(), "Modern");
}

TEST_F(ProcessorTest, FixedAnswers)
{
    EXPECT_EQ(processor->getName(), "Gravlox");
    EXPECT_TRUE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_FALSE(processor->isMidiEffect());
    EXPECT_EQ(processor->getTailLengthSeconds(), 12.0);
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    EXPECT_EQ(processor->getProgramName(0), "Init 808");
    EXPECT_TRUE(processor->hasEditor());
}

TEST_F(ProcessorTest, BusesAndTheirDefaults)
{
    // One sidechain input, off by default, and four stereo outputs of which only Main is on. That
    // default gives two output channels and no input channels.
    ASSERT_EQ(processor->getBusCount(true), 1);
    ASSERT_EQ(processor->getBusCount(false), 4);
    EXPECT_EQ(processor->getBus(true, 0)->getName(), "Sidechain");
    EXPECT_FALSE(processor->getBus(true, 0)->isEnabledByDefault());

    const char* outputs[] = {"Main", "Clean Sub", "Character", "Transient"};
    for (int bus = 0; bus < 4; ++bus)
    {
        const auto* b = processor->getBus(false, bus);
        EXPECT_EQ(b->getName(), outputs[bus]);
        EXPECT_EQ(b->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_EQ(b->isEnabledByDefault(), bus == 0) << outputs[bus];
    }
    EXPECT_EQ(processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(processor->getTotalNumInputChannels(), 0);
}

TEST_F(ProcessorTest, SupportedBusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        Set sidechain, main, cleanSub, character, transient;
        bool accepted;
    };
    // Taken together, the cases require a stereo Main. Stems may be stereo, mono or disabled, and
    // the sidechain may be mono, stereo or disabled. Any set wider than stereo on any bus is
    // refused.
    const Case cases[] = {
        {"all stereo", Set::stereo(), Set::stereo(), Set::stereo(), Set::stereo(), Set::stereo(), true},
        {"only main", Set::disabled(), Set::stereo(), Set::disabled(), Set::disabled(), Set::disabled(),
         true},
        {"mono stem and disabled stem", Set::disabled(), Set::stereo(), Set::mono(), Set::disabled(),
         Set::stereo(), true},
        {"mono sidechain", Set::mono(), Set::stereo(), Set::disabled(), Set::disabled(), Set::disabled(),
         true},
        {"mono main", Set::disabled(), Set::mono(), Set::disabled(), Set::disabled(), Set::disabled(), false},
        {"disabled main", Set::disabled(), Set::disabled(), Set::stereo(), Set::disabled(), Set::disabled(),
         false},
        {"5.1 main", Set::disabled(), Set::create5point1(), Set::disabled(), Set::disabled(), Set::disabled(),
         false},
        {"5.1 sidechain", Set::create5point1(), Set::stereo(), Set::disabled(), Set::disabled(),
         Set::disabled(), false},
        {"quadraphonic stem", Set::disabled(), Set::stereo(), Set::disabled(), Set::quadraphonic(),
         Set::disabled(), false},
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.sidechain);
        layout.outputBuses.addArray({c.main, c.cleanSub, c.character, c.transient});
        EXPECT_EQ(processor->checkBusesLayoutSupported(layout), c.accepted) << c.what;
    }

    // A layout with no buses at all is refused.
    juce::AudioProcessor::BusesLayout none;
    EXPECT_FALSE(processor->checkBusesLayoutSupported(none));
}

TEST_F(ProcessorTest, SlotsStartAtTheParameterDefaults)
{
    for (const auto& row : ostrel::kDescriptors)
    {
        const auto slot = processor->hostParameterValue(row.id);
        // A choice slot holds index / (steps - 1): the rate default, index 2 of six choices, gives
        // 2/5 = 0.4.
        const float expected = row.discrete ? static_cast<float>(ostrel::defaultChoiceIndex(row)) /
                                                  static_cast<float>(row.steps - 1)
                                            : row.defaultValue;
        EXPECT_FLOAT_EQ(slot.value, expected) << row.key;
        // Before any change, every slot carries generation 1.
        EXPECT_EQ(slot.generation, 1u) << row.key;
    }
}

TEST_F(ProcessorTest, ChoiceIndicesFromTheHostAreStoredNormalised)
{
    setFromHost(ParameterId::SequencerRate, 3.0f); // "1/32"
    EXPECT_FLOAT_EQ(processor->hostParameterValue(ParameterId::SequencerRate).value, 3.0f / 5.0f);

    setFromHost(ParameterId::SequencerRate, 2.0f); // "1/16"
    EXPECT_FLOAT_EQ(processor->hostParameterValue(ParameterId::SequencerRate).value, 0.4f);

    // Moving to 20 first means the final value 15 replaces a different value. With 64 choices,
    // index 15 is stored as 15/63 and shows as 16 steps.
    setFromHost(ParameterId::SequencerLength, 20.0f);
    setFromHost(ParameterId::SequencerLength, 15.0f); // 16 steps
    EXPECT_FLOAT_EQ(processor->hostParameterValue(ParameterId::SequencerLength).value, 15.0f / 63.0f);

    setFromHost(ParameterId::SynthGlide, 0.25f);
    EXPECT_FLOAT_EQ(processor->hostParameterValue(ParameterId::SynthGlide).value, 0.25f);
    // A host change made outside any patch submission is tagged with the processor's current
    // generation.
    EXPECT_EQ(processor->hostParameterValue(ParameterId::SynthGlide).generation,
              processor->currentParameterGeneration());
}

TEST_F(ProcessorTest, NonFiniteValuesAndUnknownIndicesLeaveEverySlotUnchanged)
{
    // Slots are compared as raw bits so equality is exact, with no float tolerance.
    std::uint64_t before[ostrel::kParameterCount];
    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
        before[i] = processor->hostParameterValue(static_cast<ParameterId>(i)).bits();

    const int punch = static_cast<int>(ParameterId::SynthPunch);
    const int rate = static_cast<int>(ParameterId::SequencerRate);
    Access::parameterValueChanged(*processor, punch, std::numeric_limits<float>::quiet_NaN());
    Access::parameterValueChanged(*processor, punch, std::numeric_limits<float>::infinity());
    Access::parameterValueChanged(*processor, rate, -std::numeric_limits<float>::infinity());
    // -1 and kParameterCount are the nearest indices on either side of the valid range.
    Access::parameterValueChanged(*processor, -1, 0.5f);
    Access::parameterValueChanged(*processor, static_cast<int>(ostrel::kParameterCount), 0.5f);

    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
        EXPECT_EQ(processor->hostParameterValue(static_cast<ParameterId>(i)).bits(), before[i]) << i;
}

TEST_F(ProcessorTest, OutOfRangeValuesAreStoredAtTheNearestEnd)
{
    // Hosts pass normalised values as they have them, unclamped.
    struct Case
    {
        ParameterId id;
        float arriving;
        float stored;
    };
    // Values past either end are clamped to 0 or 1. 0.8 is index 4 of the six rate choices and
    // passes through as it is.
    const Case cases[] = {
        {ParameterId::SynthPunch, 1.5f, 1.0f},     {ParameterId::SynthPunch, -0.25f, 0.0f},
        {ParameterId::SequencerRate, 1.8f, 1.0f},  {ParameterId::SequencerRate, -0.2f, 0.0f},
        {ParameterId::SequencerRate, 0.8f, 0.8f},
    };
    for (const auto& c : cases)
    {
        processor->parameter(c.id).setValueNotifyingHost(c.arriving);
        EXPECT_FLOAT_EQ(processor->hostParameterValue(c.id).value, c.stored)
            << ostrel::descriptor(c.id).key << " " << c.arriving;
    }
}

TEST_F(ProcessorTest, ChangesCausedByAPatchSubmissionCarryItsGeneration)
{
    const auto index = ostrel::parameterIndex(ParameterId::SynthPunch);
    const std::uint32_t current = processor->currentParameterGeneration();
    // Offsetting by 41 makes a tagged generation impossible to confuse with the untagged current
    // one.
    const std::uint32_t submitted = current + 41;

    struct Case
    {
        const char* what;
        const GravloxProcessor* processor;
        std::size_t index;
        float recordedValue;
        float arrivingValue;
        bool tagged;
    };
    const GravloxProcessor other;
    // A change is tagged only when the record names this processor and this parameter index, and
    // its value lies within 1e-6 of the arriving one. 0.3 + 0.5e-6 qualifies; 0.3 + 1e-5 does not.
    const Case cases[] = {
        {"same processor, parameter and value", processor.get(), index, 0.3f, 0.3f, true},
        {"value within 1e-6", processor.get(), index, 0.3f, 0.3f + 0.5e-6f, true},
        {"value further away", processor.get(), index, 0.3f, 0.3f + 1.0e-5f, false},
        {"another parameter", processor.get(), index + 1, 0.3f, 0.3f, false},
        {"another processor", &other, index, 0.3f, 0.3f, false},
    };

    for (const auto& c : cases)
    {
        {
            // The record lives only for this inner block, so it is set during the change below and
            // cleared before the next case.
            const gravlox::ScopedStateParameterNotification notification(
                {c.processor, c.index, c.recordedValue, submitted});
            Access::parameterValueChanged(*processor, static_cast<int>(ParameterId::SynthPunch), c.arrivingValue);
        }
        const auto slot = processor->hostParameterValue(ParameterId::SynthPunch);
        // The arriving value is stored whether or not the change is tagged; only the generation
        // differs.
        EXPECT_EQ(slot.value, c.arrivingValue) << c.what;
        EXPECT_EQ(slot.generation, c.tagged ? submitted : current) << c.what;
    }

    // The record is the calling thread's alone, and is restored when the scope ends.
    EXPECT_EQ(gravlox::stateParameterNotification().processor, nullptr);
    {
        // Nested records stack: leaving the inner scope restores the outer one (generation 7), and
        // leaving the outer restores the empty record with a null processor.
        const gravlox::ScopedStateParameterNotification outer({processor.get(), index, 0.1f, 7});
        {
            const gravlox::ScopedStateParameterNotification inner({processor.get(), index, 0.2f, 8});
        }
        EXPECT_EQ(gravlox::stateParameterNotification().generation, 7u);
    }
    EXPECT_EQ(gravlox::stateParameterNotification().processor, nullptr);
}

TEST(ProcessorFactory, CreatesAnAlignedProcessor)
{
    std::unique_ptr<juce::AudioProcessor> created(createPluginFilter());
    ASSERT_NE(dynamic_cast<GravloxProcessor*>(created.get()), nullptr);
    // The factory must return a processor at a 64-byte-aligned address.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(created.get()) % 64, 0u);
    EXPECT_EQ(created->getParameters().size(), static_cast<int>(ostrel::kParameterCount));
}

} // namespace
