// Loads the built VST3 and LV2 binaries through the framework's own plug-in hosting and
// checks what a host sees: parameters, value texts, buses and a processed block.
#include "model/ParameterCatalogue.h"
#include "ui/controls/ValueDisplay.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace
{

using ostrel::ParameterId;

juce::String toJuce(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

std::unique_ptr<juce::AudioPluginInstance> load(juce::AudioPluginFormat& format,
                                                const juce::String& identifier, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, identifier);
    if (found.isEmpty())
    {
        error = "no plug-in found at " + identifier;
        return nullptr;
    }
    return format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
}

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
void expectDefaultTexts(const std::map<ParameterId, juce::AudioProcessorParameter*>& byId)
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

void expectChoiceTexts(const std::map<ParameterId, juce::AudioProcessorParameter*>& byId)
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
        plugin = load(format, GRAVLOX_VST3_BUNDLE, error);
        ASSERT_NE(plugin, nullptr) << error;
        // The wrapper adds controller-emulation and bypass parameters after the catalogue's.
        const auto& all = plugin->getParameters();
        ASSERT_GE(all.size(), static_cast<int>(ostrel::kParameterCount));
        for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
            byId[static_cast<ParameterId>(i)] = all[static_cast<int>(i)];
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::map<ParameterId, juce::AudioProcessorParameter*> byId;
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

// The framework's LV2 host reads bundles only from its default places (~/.lv2 first), so
// the tests give it a home folder of their own holding a link to the built bundle.
class HostedLv2 : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        home = std::make_unique<juce::TemporaryFile>();
        const auto lv2 = home->getFile().getChildFile(".lv2");
        ASSERT_TRUE(lv2.createDirectory());
        ASSERT_TRUE(juce::File(GRAVLOX_LV2_BUNDLE).createSymbolicLink(lv2.getChildFile("Gravlox.lv2"), true));
        previousHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
        setenv("HOME", home->getFile().getFullPathName().toRawUTF8(), 1);
    }

    static void TearDownTestSuite()
    {
        setenv("HOME", previousHome.toRawUTF8(), 1);
        home->getFile().deleteRecursively();
        home.reset();
    }

    void SetUp() override
    {
        format = std::make_unique<juce::LV2PluginFormat>();
        juce::String error;
        plugin = load(*format, GRAVLOX_LV2_URI, error);
        ASSERT_NE(plugin, nullptr) << error;
        // This host orders parameters by their URI; match them by the key each URI ends with.
        // It also shows the wrapper's enable port as a parameter.
        for (auto* p : plugin->getParameters())
        {
            auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
            ASSERT_NE(withId, nullptr);
            const auto id = withId->getParameterID();
            bool matched = false;
            for (const auto& r : ostrel::kDescriptors)
                if (id.endsWith(":" + toJuce(r.key).replaceCharacter('.', '_')))
                {
                    byId[r.id] = p;
                    matched = true;
                }
            if (!matched)
                others.add(id);
        }
        EXPECT_EQ(plugin->getParameters().size(), static_cast<int>(ostrel::kParameterCount) + 1)
            << others.joinIntoString(", ");
        ASSERT_EQ(byId.size(), ostrel::kParameterCount);
    }

    void TearDown() override
    {
        plugin.reset();
        format.reset();
    }

    // The host hands parameter changes to the plug-in inside processBlock.
    void renderOneBlock()
    {
        plugin->prepareToPlay(48000.0, 256);
        juce::AudioBuffer<float> buffer(
            std::max(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 256);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock(buffer, midi);
    }

    static inline std::unique_ptr<juce::TemporaryFile> home;
    static inline juce::String previousHome;
    juce::StringArray others;
    std::unique_ptr<juce::LV2PluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::map<ParameterId, juce::AudioProcessorParameter*> byId;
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
    const auto text = hostState.toString();
    const auto base64 = text.fromFirstOccurrenceOf("StateString>", false, false)
                            .fromFirstOccurrenceOf("\"", false, false)
                            .upToFirstOccurrenceOf("\"", false, false);
    juce::MemoryBlock document;
    EXPECT_TRUE(document.fromBase64Encoding(base64)) << text;
    return document.toString().toStdString();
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
    rate->setValueNotifyingHost(rate->getValueForText("1/32"));
    renderOneBlock();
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
