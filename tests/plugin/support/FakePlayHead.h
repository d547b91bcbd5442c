#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>

namespace gravlox::test
{

// A host play head whose position the test sets before each block.
class FakePlayHead final : public juce::AudioPlayHead
{
  public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    juce::Optional<PositionInfo> position;
};

// A position as a host reports it while playing; the musical position and the sample time
// are left out when not given.
inline juce::AudioPlayHead::PositionInfo
playingPosition(std::optional<double> ppq, double bpm,
                std::optional<std::int64_t> timeInSamples = std::nullopt)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying(true);
    info.setBpm(bpm);
    if (ppq)
        info.setPpqPosition(*ppq);
    if (timeInSamples)
        info.setTimeInSamples(*timeInSamples);
    return info;
}

} // namespace gravlox::test
