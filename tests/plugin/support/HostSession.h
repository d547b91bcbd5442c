#pragma once

// One plug-in format as a host uses it: instances of the built VST3 or LV2 binary, their
// saved state with the plug-in's own bytes inside it, and a note rendered through them.
#include "HostedPlugin.h"
#include "HostedState.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace hosted
{

enum class Format
{
    vst3,
    lv2
};

inline std::string formatName(const testing::TestParamInfo<Format>& param)
{
    return param.param == Format::vst3 ? "Vst3" : "Lv2";
}

class HostSession
{
  public:
    explicit HostSession(Format formatToHost) : hostedFormat(formatToHost)
    {
        if (hostedFormat == Format::vst3)
            format = std::make_unique<juce::VST3PluginFormat>();
        else
            format = std::make_unique<juce::LV2PluginFormat>();
    }

    juce::AudioPluginInstance& load()
    {
        juce::String error;
        auto plugin = hosted::load(*format, hostedFormat == Format::vst3 ? GRAVLOX_VST3_BUNDLE : GRAVLOX_LV2_URI,
                                   error);
        if (plugin == nullptr)
            throw std::runtime_error(error.toStdString());
        instances.push_back(std::move(plugin));
        return *instances.back();
    }

    ParameterMap parametersOf(juce::AudioPluginInstance& plugin) const
    {
        auto byId = hostedFormat == Format::vst3 ? vst3CatalogueParameters(plugin) : lv2CatalogueParameters(plugin);
        EXPECT_EQ(byId.size(), ostrel::kParameterCount);
        return byId;
    }

    std::string pluginBytes(const juce::MemoryBlock& hostState) const
    {
        return hostedFormat == Format::vst3 ? vst3::pluginBytes(hostState) : lv2::pluginBytes(hostState);
    }

    juce::MemoryBlock hostStateWith(const std::string& bytes, juce::AudioPluginInstance& plugin) const
    {
        return hostedFormat == Format::vst3 ? vst3::hostStateWith(bytes) : lv2::hostStateWith(bytes, plugin);
    }

    static juce::MemoryBlock save(juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation(state);
        return state;
    }

    static void restore(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    }

    // The main output of `blocks` blocks from a fresh preparation, with a note in the first;
    // the host hands parameter changes over inside these blocks too. Parameters the host sets
    // go in `afterPreparing`: the LV2 host's preparation makes a new instance from the state it
    // saves, which holds the port values of the last block processed, not pending changes.
    static std::vector<float> render(juce::AudioPluginInstance& plugin, int blocks, int blockSize = 512,
                                     const std::function<void()>& afterPreparing = {})
    {
        plugin.prepareToPlay(48000.0, blockSize);
        if (afterPreparing)
            afterPreparing();
        const int outputs = plugin.getTotalNumOutputChannels();
        juce::AudioBuffer<float> buffer(std::max(plugin.getTotalNumInputChannels(), outputs), blockSize);
        std::vector<float> out;
        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(110)), 0);
            plugin.processBlock(buffer, midi);
            for (int channel = 0; channel < outputs; ++channel)
                out.insert(out.end(), buffer.getReadPointer(channel), buffer.getReadPointer(channel) + blockSize);
        }
        plugin.releaseResources();
        return out;
    }

    static float peakOf(const std::vector<float>& samples)
    {
        float peak = 0.0f;
        for (const float s : samples)
            peak = std::max(peak, std::abs(s));
        return peak;
    }

  private:
    Format hostedFormat;
    std::unique_ptr<juce::AudioPluginFormat> format;
    // Declared after the format: instances go first.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
};

} // namespace hosted
