// The built VST3 and LV2 binaries play: a MIDI note, sent through the framework's own
// plug-in hosting, gives finite, audible output on the main bus and on every enabled stem
// bus, and the plug-in reports its latency to the host.
#include "support/HostedPlugin.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace juce
{
// The host's message loop step on this platform (the modal loop functions are not built).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kLatencyAt48k = 71; // the limiter's 1 ms lookahead plus the character chain's 23 samples

// Asks for all three stem buses in stereo; returns how many of them the format could enable.
int enableStems(juce::AudioPluginInstance& plugin)
{
    auto layout = plugin.getBusesLayout();
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        layout.getChannelSet(false, bus) = juce::AudioChannelSet::stereo();
    plugin.setBusesLayout(layout);
    int enabled = 0;
    for (int bus = 1; bus < plugin.getBusCount(false); ++bus)
        if (plugin.getBus(false, bus)->isEnabled())
            ++enabled;
    return enabled;
}

struct BusLevels
{
    juce::String name;
    float peak = 0.0f;
    bool finite = true;
};

// Plays one note into 8 blocks and measures every enabled output bus.
std::vector<BusLevels> playANote(juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay(kRate, kBlock);
    const int channels = std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, kBlock);

    std::vector<BusLevels> levels;
    for (int bus = 0; bus < plugin.getBusCount(false); ++bus)
        if (plugin.getBus(false, bus)->isEnabled())
            levels.push_back({plugin.getBus(false, bus)->getName()});

    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(110)), 0);
        plugin.processBlock(buffer, midi);

        std::size_t index = 0;
        for (int bus = 0; bus < plugin.getBusCount(false); ++bus)
        {
            const auto* b = plugin.getBus(false, bus);
            if (!b->isEnabled())
                continue;
            auto& level = levels[index++];
            for (int c = 0; c < b->getNumberOfChannels(); ++c)
            {
                const int channel = plugin.getChannelIndexInProcessBlockBuffer(false, bus, c);
                for (int i = 0; i < kBlock; ++i)
                {
                    const float x = buffer.getSample(channel, i);
                    level.finite = level.finite && std::isfinite(x);
                    level.peak = std::max(level.peak, std::abs(x));
                }
            }
        }
    }
    plugin.releaseResources();
    return levels;
}

// A VST3 plug-in announces a new latency by asking the host, from its own message thread, to
// restart; the host takes the new figure when its message loop (this thread) runs.
int latencyOnceAnnounced(juce::AudioPluginInstance& plugin, int expected)
{
    for (int attempt = 0; attempt < 400 && plugin.getLatencySamples() != expected; ++attempt)
    {
        juce::Thread::sleep(5);
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
    }
    return plugin.getLatencySamples();
}

void expectEveryBusPlays(const std::vector<BusLevels>& levels)
{
    for (const auto& level : levels)
    {
        EXPECT_TRUE(level.finite) << level.name;
        EXPECT_GT(level.peak, 0.01f) << level.name;
    }
}

TEST(HostPlayback, Vst3PlaysANoteOnTheMainAndStemBusesAndReportsItsLatency)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto plugin = hosted::load(format, GRAVLOX_VST3_BUNDLE, error, kRate, kBlock);
    ASSERT_NE(plugin, nullptr) << error;

    {
        const auto levels = playANote(*plugin);
        ASSERT_EQ(levels.size(), 1u);
        expectEveryBusPlays(levels);
        EXPECT_EQ(latencyOnceAnnounced(*plugin, kLatencyAt48k), kLatencyAt48k);
    }

    ASSERT_EQ(enableStems(*plugin), 3);
    const auto levels = playANote(*plugin);
    ASSERT_EQ(levels.size(), 4u);
    expectEveryBusPlays(levels);

    plugin->prepareToPlay(44100.0, kBlock);
    EXPECT_EQ(latencyOnceAnnounced(*plugin, 67), 67);
    plugin->releaseResources();
}

class HostedLv2Playback : public testing::Test
{
};

TEST_F(HostedLv2Playback, PlaysANoteOnTheMainAndStemBusesAndReportsItsLatency)
{
    juce::LV2PluginFormat format;
    juce::String error;
    auto plugin = hosted::load(format, GRAVLOX_LV2_URI, error, kRate, kBlock);
    ASSERT_NE(plugin, nullptr) << error;

    // the sidechain is a required input here: it shares its channels with the main output
    ASSERT_EQ(enableStems(*plugin), 3);
    const auto levels = playANote(*plugin);
    ASSERT_EQ(levels.size(), 4u);
    expectEveryBusPlays(levels);
    EXPECT_EQ(plugin->getLatencySamples(), kLatencyAt48k);
}

} // namespace
