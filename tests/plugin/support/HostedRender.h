#pragma once

// Rendering through a built plug-in binary as a host does: block after block, with notes at
// absolute sample positions, an optional sidechain signal and an optional playing transport.
#include "HostedPlugin.h"
#include "HostedState.h"
#include "plugin/support/FakePlayHead.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace hosted
{

enum class Format
{
    vst3,
    lv2
};

inline const char* nameOf(Format format)
{
    return format == Format::vst3 ? "Vst3" : "Lv2";
}

// One loaded instance of the built VST3 or LV2, with the host's play head.
class Instance
{
  public:
    explicit Instance(Format f, double sampleRate = 48000.0, int blockSize = 512) : which(f)
    {
        if (which == Format::vst3)
            format = std::make_unique<juce::VST3PluginFormat>();
        else
            format = std::make_unique<juce::LV2PluginFormat>();
        juce::String error;
        instance = load(*format, which == Format::vst3 ? GRAVLOX_VST3_BUNDLE : GRAVLOX_LV2_URI, error,
                        sampleRate, blockSize);
        if (instance == nullptr)
            throw std::runtime_error(error.toStdString());
        instance->setPlayHead(&playHead);
    }

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    juce::AudioPluginInstance& plugin() { return *instance; }
    Format formatOf() const { return which; }

    // Restores a saved document as the host's project would.
    void restore(const std::string& document)
    {
        const auto state =
            which == Format::vst3 ? vst3::hostStateWith(document) : lv2::hostStateWith(document, *instance);
        instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    }

    // The VST3's sidechain is optional and off until the host asks for it; the LV2 always has it.
    bool enableSidechain()
    {
        auto layout = instance->getBusesLayout();
        if (layout.inputBuses.isEmpty())
            return false;
        layout.getChannelSet(true, 0) = juce::AudioChannelSet::stereo();
        instance->setBusesLayout(layout);
        return instance->getBus(true, 0) != nullptr && instance->getBus(true, 0)->isEnabled();
    }

    gravlox::test::FakePlayHead playHead;

  private:
    Format which;
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

struct TimedMessage
{
    std::int64_t sample = 0;
    juce::MidiMessage message;
};

// Renders the main output's left channel block by block from a fresh preparation.
class Renderer
{
  public:
    Renderer(Instance& hosted, int maximumBlockSize, double sampleRate = 48000.0)
        : instance(hosted), maximumBlock(maximumBlockSize)
    {
        auto& plugin = instance.plugin();
        plugin.prepareToPlay(sampleRate, maximumBlock);
        channels = std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        buffer.setSize(channels, maximumBlock);
    }

    ~Renderer() { instance.plugin().releaseResources(); }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    std::vector<TimedMessage> midi;
    const std::vector<float>* sidechain = nullptr; // by absolute sample, to both channels

    // The next `frames` samples (at most the prepared block size) with the play head at
    // `position`, or no position at all.
    void block(int frames, std::optional<juce::AudioPlayHead::PositionInfo> position = std::nullopt)
    {
        auto& plugin = instance.plugin();
        instance.playHead.position =
            position ? juce::makeOptional(*position) : juce::Optional<juce::AudioPlayHead::PositionInfo>{};
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), channels, frames);
        view.clear();
        if (sidechain != nullptr && plugin.getBus(true, 0) != nullptr && plugin.getBus(true, 0)->isEnabled())
        {
            for (int c = 0; c < plugin.getBus(true, 0)->getNumberOfChannels(); ++c)
            {
                const int channel = plugin.getChannelIndexInProcessBlockBuffer(true, 0, c);
                for (int i = 0; i < frames; ++i)
                {
                    const auto at = static_cast<std::size_t>(rendered + i);
                    view.setSample(channel, i, at < sidechain->size() ? (*sidechain)[at] : 0.0f);
                }
            }
        }
        juce::MidiBuffer events;
        for (const auto& m : midi)
            if (m.sample >= rendered && m.sample < rendered + frames)
                events.addEvent(m.message, static_cast<int>(m.sample - rendered));
        plugin.processBlock(view, events);
        const int mainLeft = plugin.getChannelIndexInProcessBlockBuffer(false, 0, 0);
        output.insert(output.end(), view.getReadPointer(mainLeft), view.getReadPointer(mainLeft) + frames);
        rendered += frames;
    }

    // Blocks of the prepared size up to `frames` samples in all.
    std::vector<float> renderTo(std::int64_t frames)
    {
        while (rendered < frames)
            block(static_cast<int>(std::min<std::int64_t>(maximumBlock, frames - rendered)));
        return output;
    }

    std::int64_t rendered = 0;
    std::vector<float> output;

  private:
    Instance& instance;
    int maximumBlock;
    int channels = 0;
    juce::AudioBuffer<float> buffer;
};

} // namespace hosted
