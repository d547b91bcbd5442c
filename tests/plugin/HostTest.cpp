// Loads the built VST3 and LV2 binaries through the framework's own plug-in hosting and
// checks what a host sees: parameters, value texts, buses and a processed block.
#include "model/ParameterCatalogue.h"
#include "support/HostedPlugin.h"
#include "support/HostedState.h"
#include "ui/controls/ValueDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace
{

using hosted::toJuce;
using ostrel::ParameterId;

// A block with a note at its start; every output sample must be a finite number.
void expectFiniteOutputWithANote(juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay(48000.0, 512);
    const int channels = std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, 512);
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(110)), 0);
        plugin.processBlock(buffer, midi);
        for (int channel = 0; channel < plugin.getTotalNumOutputChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(channel, i))) << channel << " " << i;
    }
    plugin.releaseResources();
}

void expectOutputBuses(juce::AudioPluginInstance& plugin)
{
    ASSERT_EQ(plugin.getBusCount(false), 4);
    const char* names[] = {"Main", "Clean Sub", "Character", "Transient"};
    for (int bus = 0; bus < 4; ++bus)
        EXPECT_EQ(plugin.getBus(false, bus)->getName(), names[bus]);
    EXPECT_EQ(plugin.getChannelLayoutOfBus(false, 0), juce::AudioChannelSet::stereo());

    auto mono = plugin.getBusesLayout();
    mono.getChannelSet(false, 0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE(plugin.setBusesLayout(mono));
    EXPECT_EQ(plugin.getChannelLayoutOfBus(false, 0), juce::AudioChannelSet::stereo());
}

// The texts of the four choices whose defaults a user sees first.
void expectDefaultTexts(const hosted::ParameterMap& byId)
{
    EXPECT_EQ(byId.at(ParameterId::SynthTune)->getCurrentValueAsText(), "G0  49.0 Hz");
    EXPECT_EQ(byId.at(ParameterId::SequencerLength)->getCurrentValueAsText(), "16 steps");
    EXPECT_EQ(byId.at(ParameterId::SequencerRate)->getCurrentValueAsText(), "1/16");
    EXPECT_EQ(byId.at(ParameterId::OutputLimiter)->getCurrentValueAsText(), "On");
}

// Every choice's text, asked of the parameter one step at a time as a host's menu would.
juce::StringArray choiceTexts(const juce::AudioProcessorParameter& p)
{
    juce::StringArray texts;
    const int steps = p.getNumSteps();
    for (int i = 0; i < steps; ++i)
        texts.add(p.getText(static_cast<float>(i) / static_cast<float>(steps - 1), 1024));
    return texts;
}

void expectChoiceTexts(const hosted::ParameterMap& byId)
{
    for (const auto& r : ostrel::kDescriptors)
    {
        if (!r.discrete)
            continue;
        auto* p = byId.at(r.id);
        EXPECT_EQ(p->getNumSteps(), r.steps) << r.key;
        EXPECT_EQ(choiceTexts(*p).joinIntoString("|"), gravlox::choiceLabels(r.key).joinIntoString("|"))
            << r.key;
    }
}

class HostedVst3 : public testing::Test
{
  protected:
    void SetUp() override
    {
        juce::String error;
        plugin = hosted::load(format, GRAVLOX_VST3_BUNDLE, error);
        ASSERT_NE(plugin, nullptr) << error;
        // The wrapper adds controller-emulation and bypass parameters after the catalogue's.
        ASSERT_GE(plugin->getParameters().size(), static_cast<int>(ostrel::kParameterCount));
        byId = hosted::vst3CatalogueParameters(*plugin);
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    hosted::ParameterMap byId;
};

TEST_F(HostedVst3, ParametersInCatalogueOrderWithNamesAndTexts)
{
    EXPECT_EQ(plugin->getName(), "Gravlox");
    for (const auto& r : ostrel::kDescriptors)
    {
        auto* p = byId.at(r.id);
        EXPECT_EQ(p->getName(100), toJuce(r.name)) << r.key;
        EXPECT_EQ(p->isDiscrete(), r.discrete) << r.key;
        EXPECT_NEAR(p->getDefaultValue(),
                    r.discrete
                        ? static_cast<float>(ostrel::defaultChoiceIndex(r)) / static_cast<float>(r.steps - 1)
                        : r.defaultValue,
                    1.0e-6f)
            << r.key;
        // texts come from the plug-in binary, through the host's text query
        EXPECT_EQ(p->getCurrentValueAsText(), gravlox::formatValue(r.key, p->getValue())) << r.key;
        if (r.discrete)
            continue;
        for (const float v : {0.0f, 0.37f, 1.0f})
            EXPECT_EQ(p->getText(v, 1024), gravlox::formatValue(r.key, v)) << r.key << " " << v;
    }
    expectChoiceTexts(byId);
    expectDefaultTexts(byId);
}

TEST_F(HostedVst3, BusLayout)
{
    ASSERT_EQ(plugin->getBusCount(true), 1);
    EXPECT_EQ(plugin->getBus(true, 0)->getName(), "Sidechain");
    EXPECT_FALSE(plugin->getBus(true, 0)->isEnabled());
    for (int bus = 1; bus < 4; ++bus)
        EXPECT_FALSE(plugin->getBus(false, bus)->isEnabled()) << bus;
    expectOutputBuses(*plugin);
}

TEST_F(HostedVst3, ProcessesANoteToFiniteOutput)
{
    expectFiniteOutputWithANote(*plugin);
}

class HostedLv2 : public testing::Test
{
  protected:
    void SetUp() override
    {
        format = std::make_unique<juce::LV2PluginFormat>();
        juce::String error;
        plugin = hosted::load(*format, GRAVLOX_LV2_URI, error);
        ASSERT_NE(plugin, nullptr) << error;
        // This host also shows the wrapper's enable port as a parameter.
        for (auto* p : plugin->getParameters())
            ASSERT_NE(dynamic_cast<juce::HostedAudioProcessorParameter*>(p), nullptr);
        byId = hosted::lv2CatalogueParameters(*plugin, &others);
        EXPECT_EQ(plugin->getParameters().size(), static_cast<int>(ostrel::kParameterCount) + 1)
            << others.joinIntoString(", ");
        ASSERT_EQ(byId.size(), ostrel::kParameterCount);
    }

    void TearDown() override
    {
        plugin.reset();
        format.reset();
    }

    // The host hands parameter changes to the plug-in inside processBlock. Prepared before
    // the change: this host's prepareToPlay makes a new instance from the state it saves, which
    // holds the port values of the last block processed, not changes still waiting for one.
    void renderOneBlock(const std::function<void()>& afterPreparing)
    {
        plugin->prepareToPlay(48000.0, 256);
        afterPreparing();
        juce::AudioBuffer<float> buffer(
            std::max(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 256);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock(buffer, midi);
    }

    juce::StringArray others;
    std::unique_ptr<juce::LV2PluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    hosted::ParameterMap byId;
};

TEST_F(HostedLv2, ParametersWithNamesAndChoiceTexts)
{
    EXPECT_EQ(plugin->getName(), "Gravlox");
    for (const auto& r : ostrel::kDescriptors)
    {
        EXPECT_EQ(byId.at(r.id)->getName(100), toJuce(r.name)) << r.key;
        EXPECT_EQ(byId.at(r.id)->isDiscrete(), r.discrete) << r.key;
    }
    expectChoiceTexts(byId);
    expectDefaultTexts(byId);
}

// The plug-in's own saved document, from the host state in which this host wraps it.
std::string savedDocument(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);
    return hosted::lv2::pluginBytes(hostState);
}

// The n-th number of the document's "parameters" array.
float savedParameter(const std::string& document, std::size_t n)
{
    auto at = document.find("\"parameters\":[");
    if (at == std::string::npos)
        return -1.0f;
    at += 14;
    for (std::size_t i = 0; i < n; ++i)
        at = document.find(',', at) + 1;
    return std::stof(document.substr(at, document.find_first_of(",]", at) - at));
}

TEST_F(HostedLv2, ChoosingAChoiceByItsText)
{
    auto* rate = byId.at(ParameterId::SequencerRate);
    renderOneBlock([&] { rate->setValueNotifyingHost(rate->getValueForText("1/32")); });
    EXPECT_EQ(rate->getCurrentValueAsText(), "1/32");
    EXPECT_FLOAT_EQ(rate->getValue(), 3.0f / 5.0f);

    // What the plug-in itself recorded: its saved state carries the parameter slot's value.
    const auto document = savedDocument(*plugin);
    EXPECT_FLOAT_EQ(savedParameter(document, ostrel::parameterIndex(ParameterId::SequencerRate)), 3.0f / 5.0f)
        << document.substr(0, 400);
    EXPECT_NE(document.find("\"rateIndex\":3"), std::string::npos);
}

TEST_F(HostedLv2, BusLayout)
{
    // Loaded as LV2 the sidechain is a required input (see GravloxProcessor.cpp).
    ASSERT_EQ(plugin->getBusCount(true), 1);
    EXPECT_EQ(plugin->getChannelLayoutOfBus(true, 0), juce::AudioChannelSet::stereo());
    expectOutputBuses(*plugin);
}

TEST_F(HostedLv2, ProcessesANoteToFiniteOutput)
{
    expectFiniteOutputWithANote(*plugin);
}

} // namespace
