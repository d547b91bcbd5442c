#pragma once

// Loading the built plug-in binaries through the framework's own plug-in hosting.
#include "model/ParameterCatalogue.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string_view>

namespace hosted
{

inline juce::String toJuce(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

inline std::unique_ptr<juce::AudioPluginInstance> load(juce::AudioPluginFormat& format,
                                                       const juce::String& identifier, juce::String& error,
                                                       double sampleRate = 48000.0, int blockSize = 512)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, identifier);
    if (found.isEmpty())
    {
        error = "no plug-in found at " + identifier;
        return nullptr;
    }
    return format.createInstanceFromDescription(*found[0], sampleRate, blockSize, error);
}

using ParameterMap = std::map<ostrel::ParameterId, juce::AudioProcessorParameter*>;

// The VST3 host lists the catalogue's parameters first, in catalogue order (the wrapper adds
// its own after them).
inline ParameterMap vst3CatalogueParameters(juce::AudioPluginInstance& plugin)
{
    ParameterMap byId;
    const auto& all = plugin.getParameters();
    for (std::size_t i = 0; i < ostrel::kParameterCount && i < static_cast<std::size_t>(all.size()); ++i)
        byId[static_cast<ostrel::ParameterId>(i)] = all[static_cast<int>(i)];
    return byId;
}

// The LV2 parameters are control ports, whose symbol is the key with '_' for '.'. The IDs of
// parameters that match no key (the wrapper's own ports) go to `others` when it is given.
inline ParameterMap lv2CatalogueParameters(juce::AudioPluginInstance& plugin,
                                           juce::StringArray* others = nullptr)
{
    ParameterMap byId;
    for (auto* p : plugin.getParameters())
    {
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
        if (withId == nullptr)
            continue;
        const auto id = withId->getParameterID();
        bool matched = false;
        for (const auto& r : ostrel::kDescriptors)
            if (const auto symbol = toJuce(r.key).replaceCharacter('.', '_');
                id == symbol || id.endsWith(":" + symbol))
            {
                byId[r.id] = p;
                matched = true;
            }
        if (!matched && others != nullptr)
            others->add(id);
    }
    return byId;
}

} // namespace hosted
