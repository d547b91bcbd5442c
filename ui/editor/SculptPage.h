#pragma once

#include "ui/controls/SectionPanel.h"
#include "ui/editor/CurvesTab.h"
#include "ui/editor/EditSession.h"
#include "ui/editor/EditorTables.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace gravlox
{

// The SCULPT page: a row of tabs, each showing one or two panels of parameters; the last tab
// holds the curve editor.
class SculptPage final : public juce::Component
{
  public:
    explicit SculptPage(EditSession& session);

    // The only place that changes the tab shown (0..4; others are clamped).
    void selectSection(int section);
    int section() const noexcept { return shownSection; }

    juce::TextButton& tab(int index) { return tabs[static_cast<size_t>(index)]; }
    // The panels, each with the tab that shows it.
    const std::vector<std::pair<int, std::unique_ptr<SectionPanel>>>& panels() const noexcept
    {
        return sectionPanels;
    }
    CurvesTab& curves() noexcept { return curvesTab; }

    void resized() override;

  private:
    std::array<juce::TextButton, editor::kSculptTabCount> tabs;
    std::vector<std::pair<int, std::unique_ptr<SectionPanel>>> sectionPanels;
    CurvesTab curvesTab;
    int shownSection = 0;
};

} // namespace gravlox
