#pragma once

// A note held at full level through a processor, rendered block by block as a host would,
// for editor tests that check an edit made mid-note leaves the sound alone.
#include "plugin/GravloxProcessor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace gravlox::test
{

inline constexpr int kHeldNoteBlock = 480;

// Prepares the processor at 48 kHz with a patch that holds its hit at the top of the sustain
// for as long as the key is down.
inline bool prepareHeldNote(GravloxProcessor& processor)
{
    processor.prepareToPlay(48000.0, kHeldNoteBlock);
    auto patch = processor.snapshotForExport();
    patch.parameters[ostrel::parameterIndex(ostrel::ParameterId::SynthSustain)] = 1.0f;
    patch.parameters[ostrel::parameterIndex(ostrel::ParameterId::SynthLength)] = 1.0f;
    patch.parameters[ostrel::parameterIndex(ostrel::ParameterId::SequencerEnabled)] = 0.0f;
    return processor.enqueuePatchState(patch, nullptr, false, true, std::nullopt);
}

// The main output's left channel of `blocks` blocks; the first holds a note on when `noteOn`.
inline std::vector<float> renderHeldNote(GravloxProcessor& processor, int blocks, bool noteOn = false)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(
        std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), kHeldNoteBlock);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (noteOn && b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(100)), 0);
        buffer.clear();
        processor.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kHeldNoteBlock);
    }
    return out;
}

inline float lastBlockPeak(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (std::size_t i = x.size() - std::min<std::size_t>(x.size(), kHeldNoteBlock); i < x.size(); ++i)
        peak = std::max(peak, std::abs(x[i]));
    return peak;
}

} // namespace gravlox::test
