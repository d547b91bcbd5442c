#pragma once

#include "synth/TransportSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace gravlox
{

// The block's transport from what the host's play head reports (nothing: stopped at 120 BPM).
// A host that plays without giving a musical position is placed by its sample time; with
// neither, the block counts as stopped, so the pattern never restarts at every block. Without a
// sample time the timeline is the musical position at the block's tempo.
ostrel::TransportSnapshot transportFromHost(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                            double sampleRate) noexcept;

} // namespace gravlox
