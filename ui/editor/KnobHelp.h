#pragma once

#include "model/PatternFields.h"

#include <juce_core/juce_core.h>

namespace gravlox::editor
{

// One sentence on what a step knob does, for its tooltip.
juce::String stepFieldHelp(ostrel::StepField field);

} // namespace gravlox::editor
