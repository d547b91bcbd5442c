#pragma once

#include <juce_graphics/juce_graphics.h>

namespace gravlox
{

// Draws the rounded panel behind a group of controls; `emphasised` gives it a warm tint.
void paintPanel(juce::Graphics& g, juce::Rectangle<float> bounds, bool emphasised);

} // namespace gravlox
