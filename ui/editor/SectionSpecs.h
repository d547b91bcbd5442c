#pragma once

#include "ui/controls/SectionPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

namespace gravlox
{

// One panel of the SCULPT page: its tab, its texts and the parameters it shows.
struct SectionSpec
{
    int tab;
    const char* title;
    const char* subtitle;
    std::vector<const char*> choices;
    std::vector<const char*> knobs;
    std::vector<std::pair<const char*, const char*>> switches; // parameter id, label
};

// The SCULPT page's panels, in display order.
const std::vector<SectionSpec>& sectionSpecs();

// A panel for `spec` with its controls bound to `tree`: choices, then switches, in the row;
// knobs (named after their parameters) in the grid.
std::unique_ptr<SectionPanel> makeSectionPanel(const SectionSpec& spec,
                                               juce::AudioProcessorValueTreeState& tree);

} // namespace gravlox
