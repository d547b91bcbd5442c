#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace gravlox
{

// The 52 host parameters, in catalogue order: choice parameters for discrete rows,
// normalised float parameters for the others, keyed by the catalogue keys.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace gravlox
