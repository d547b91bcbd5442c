#pragma once

#include "model/PatternTools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gravlox
{

// The call-out of the PATTERN menu's Randomize: how many steps play and how many of those are
// accented, and a button that draws a new pattern each time it is pressed.
class RandomizePanel final : public juce::Component
{
  public:
    // `settings` outlives the panel (the page keeps it, so the next randomize starts from it).
    RandomizePanel(ostrel::RandomPatternSettings& settings, std::function<void()> onRandomize);

    void resized() override;

    juce::Slider density;
    juce::Slider accent;
    juce::TextButton randomizeButton{"RANDOMIZE"};

  private:
    juce::Label densityCaption;
    juce::Label accentCaption;
};

} // namespace gravlox
