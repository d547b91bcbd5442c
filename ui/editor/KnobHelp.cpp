/*
 * Maps each step field of a pattern to the one-sentence help that a step knob shows as its
 * tooltip.
 */
#include "ui/editor/KnobHelp.h"

namespace gravlox::editor
{

juce::String stepFieldHelp(ostrel::StepField field)
{
    using F = ostrel::StepField;
    switch (field)
    {
    case F::Pitch:
        return "Semitones above the pattern's root note.";
    case F::Velocity:
        return "How hard the step hits.";
    case F::Length:
        return "How long the note is held, in steps.";
    case F::Chance:
        return "How likely the step is to play each time round.";
    case F::Timing:
        return "Pushes the step ahead of or behind the grid.";
    case F::DecayLock:
        return "The hit's Length for this step only; Off follows the Length knob.";
    case F::DriveLock:
        return "The tone Drive for this step only; Off follows the Drive knob.";
    case F::Repeats:
        return "Plays the step as a quick roll of this many hits.";
    }
    // Reached only for a field value that none of the cases above matches; such a knob then gets
    // an empty tooltip.
    return {};
}

} // namespace gravlox::editor
