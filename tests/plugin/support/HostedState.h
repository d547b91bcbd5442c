#pragma once

// The plug-in's own saved bytes inside the state a host keeps for it, read out and put back
// the way each host format wraps them.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace hosted
{

inline std::string bytesOf(const juce::MemoryBlock& block)
{
    return {static_cast<const char*>(block.getData()), block.getSize()};
}

// The VST3 host keeps the plug-in component's stream as base64 text in an XML document. The
// plug-in side appends the framework's private data to our bytes: a zero, the data, its size
// and a marker.
namespace vst3
{

constexpr const char* kPrivateDataMarker = "JUCEPrivateData";

inline std::string pluginBytes(const juce::MemoryBlock& hostState)
{
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    if (xml == nullptr || xml->getChildByName("IComponent") == nullptr)
    {
        ADD_FAILURE() << "no component state in the host state";
        return {};
    }
    juce::MemoryBlock component;
    EXPECT_TRUE(component.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText()));
    std::string bytes = bytesOf(component);

    const std::size_t marker = std::strlen(kPrivateDataMarker);
    if (bytes.size() >= marker + 16 && bytes.compare(bytes.size() - marker, marker, kPrivateDataMarker) == 0)
    {
        std::uint64_t privateSize = 0;
        std::memcpy(&privateSize, bytes.data() + bytes.size() - marker - 8, 8);
        const std::size_t trailer = marker + 8 + static_cast<std::size_t>(privateSize) + 8;
        EXPECT_LE(trailer, bytes.size());
        bytes.resize(bytes.size() - std::min(trailer, bytes.size()));
    }
    return bytes;
}

inline juce::MemoryBlock hostStateWith(const std::string& bytes)
{
    juce::XmlElement state("VST3PluginState");
    juce::MemoryBlock component(bytes.data(), bytes.size());
    state.createNewChildElement("IComponent")->addTextElement(component.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(state, hostState);
    return hostState;
}

} // namespace vst3

// The LV2 host keeps a Turtle document of port values and properties; the plug-in's bytes
// are one string property, as base64 text.
namespace lv2
{

constexpr const char* kStateProperty = "StateString>";

// Where the property's text lies in the document: [first, last).
inline std::pair<std::size_t, std::size_t> stateText(const std::string& document)
{
    const auto property = document.find(kStateProperty);
    const auto open = property == std::string::npos ? property : document.find('"', property);
    const auto close = open == std::string::npos ? open : document.find('"', open + 1);
    if (close == std::string::npos)
    {
        ADD_FAILURE() << "no state property in the host state:\n" << document;
        return {0, 0};
    }
    return {open + 1, close};
}

inline std::string pluginBytes(const juce::MemoryBlock& hostState)
{
    const std::string document = bytesOf(hostState);
    const auto [first, last] = stateText(document);
    juce::MemoryBlock bytes;
    EXPECT_TRUE(bytes.fromBase64Encoding(juce::String(document.substr(first, last - first)))) << document;
    return bytesOf(bytes);
}

// The plug-in's current host state with its bytes replaced.
inline juce::MemoryBlock hostStateWith(const std::string& bytes, juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock current;
    plugin.getStateInformation(current);
    std::string document = bytesOf(current);
    const auto [first, last] = stateText(document);
    const juce::MemoryBlock block(bytes.data(), bytes.size());
    document.replace(first, last - first, block.toBase64Encoding().toStdString());
    return {document.data(), document.size()};
}

} // namespace lv2

} // namespace hosted
