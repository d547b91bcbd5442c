#pragma once

// A prepared processor rendered block by block as a host would, for tests that compare the
// sound after an edit with the same render without it.
#include "plugin/GravloxProcessor.h"
#include "plugin/support/FakePlayHead.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gravlox::test
{

inline constexpr double kRenderRate = 48000.0;
inline constexpr int kRenderBlock = 480;
inline constexpr double kRenderBpm = 120.0; // a sixteenth step is 6000 samples

inline void prepareForRender(GravloxProcessor& processor)
{
    processor.prepareToPlay(kRenderRate, kRenderBlock);
}

// A patch whose hit holds at full level (sustain at the top) for as long as the key is down.
inline ostrel::PatchState holdingPatch()
{
    auto patch = ostrel::PatchState::makeDefault();
    patch.parameters[ostrel::parameterIndex(ostrel::ParameterId::SynthSustain)] = 1.0f;
    patch.parameters[ostrel::parameterIndex(ostrel::ParameterId::SynthLength)] = 1.0f;
    return patch;
}

// The main bus's left channel of blocks firstBlock .. firstBlock + blocks - 1. With a play
// head, the host transport plays from block 0; block `noteOnBlock` starts a note.
inline std::vector<float> renderBlocks(GravloxProcessor& processor, int blocks, int firstBlock = 0,
                                       FakePlayHead* playHead = nullptr, int noteOnBlock = -1)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(
        std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), kRenderBlock);
    for (int b = firstBlock; b < firstBlock + blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == noteOnBlock)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(100)), 0);
        if (playHead != nullptr)
        {
            const auto samples = static_cast<std::int64_t>(b) * kRenderBlock;
            playHead->position = playingPosition(
                static_cast<double>(samples) / kRenderRate * kRenderBpm / 60.0, kRenderBpm, samples);
        }
        buffer.clear();
        processor.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kRenderBlock);
    }
    return out;
}

inline float peakOf(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    float peak = 0.0f;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i)
        peak = std::max(peak, std::abs(x[i]));
    return peak;
}

inline float lastBlockPeak(const std::vector<float>& x)
{
    return peakOf(x, x.size() - std::min<std::size_t>(x.size(), kRenderBlock), x.size());
}

// The index of the first sample where the renders part; their common length when they do not.
inline std::size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return i;
    return std::min(a.size(), b.size());
}

} // namespace gravlox::test
