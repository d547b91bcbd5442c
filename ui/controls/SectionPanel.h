#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace gravlox
{

// A titled panel that owns and lays out a group of controls: choices and switches in a row
// under the title, knobs in a centred grid below.
class SectionPanel : public juce::Component
{
  public:
    SectionPanel(const juce::String& title, const juce::String& subtitle);
    ~SectionPanel() override;

    // Takes `control` into the row (`inRow`) or the grid and shows it.
    void addControl(std::unique_ptr<juce::Component> control, bool inRow);

    void paint(juce::Graphics&) override;
    void resized() override;

    juce::String title;
    juce::String subtitle;
    std::vector<std::unique_ptr<juce::Component>> rowControls;
    std::vector<std::unique_ptr<juce::Component>> gridControls;
    // How much larger than their usual 150 x 140 the knob cells may grow (1: not at all), and
    // then the grid is centred in the height left. A page with room to spare sets it.
    float cellGrowth = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SectionPanel)
};

} // namespace gravlox
