/*
 * Shows the sculpt page: a row of radio tabs above the section panels of the chosen tab, or the
 * curves editor for the curves tab. Each panel is stored with the tab index of its spec, so
 * selectSection shows every panel of that tab and hides the rest. resized places the tabs left to
 * right within the width, grows knobs with the panel height, and splits a tab's two panels by
 * their control counts.
 */
#include "ui/editor/SculptPage.h"

#include "ui/controls/Theme.h"
#include "ui/editor/SectionSpecs.h"

namespace gravlox
{
namespace
{

constexpr int kTabHeight = 34;
constexpr int kTabGap = 6;
constexpr int kNarrowTabWidth = 96; // for names narrower than kNarrowTextWidth
constexpr int kNarrowTextWidth = 63;
constexpr int kTabTextPadding = 34; // around a wider name
constexpr int kPanelTopGap = 12;    // between the tabs and the panels
constexpr int kPanelGap = 12;       // between two panels
// Panels taller than at the default window size (1040 x 740) let their knobs grow, up to half
// as large again.
constexpr float kDefaultPanelHeight = 422.0f;
constexpr float kMaxKnobGrowth = 1.5f;

} // namespace

SculptPage::SculptPage(EditSession& session) : curvesTab(session)
{
    for (int i = 0; i < editor::kSculptTabCount; ++i)
    {
        auto& button = tabs[static_cast<size_t>(i)];
        button.setButtonText(editor::kSculptTabNames[static_cast<size_t>(i)]);
        button.setTitle(editor::kSculptTabNames[static_cast<size_t>(i)]);
        // Tabs share one radio group, so exactly one stays toggled on.
        button.setRadioGroupId(2);
        button.setClickingTogglesState(true);
        button.onClick = [this, i] { selectSection(i); };
        addAndMakeVisible(button);
    }

    for (const auto& spec : sectionSpecs())
    {
        auto panel = makeSectionPanel(spec, session.model.parameterTree());
        addChildComponent(*panel);
        // Panels are kept with their tab index; one tab may own more than one panel.
        sectionPanels.emplace_back(spec.tab, std::move(panel));
    }
    addChildComponent(curvesTab);
    selectSection(0);
}

void SculptPage::selectSection(int section)
{
    // Out-of-range indices are clamped to the first or last tab.
    shownSection = juce::jlimit(0, editor::kSculptTabCount - 1, section);
    for (int i = 0; i < editor::kSculptTabCount; ++i)
        tabs[static_cast<size_t>(i)].setToggleState(i == shownSection, juce::dontSendNotification);
    for (auto& [tabIndex, panel] : sectionPanels)
        panel->setVisible(tabIndex == shownSection);
    curvesTab.setVisible(shownSection == editor::kCurvesTab);
    // Laying out again is needed because the number of panels shown, and so their split, depends
    // on the tab.
    resized();
}

void SculptPage::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const int tabHeight = std::min(height, kTabHeight);

    const auto tabFont = theme::font(12.5f, true);
    int x = 0;
    int room = width;
    for (auto& button : tabs)
    {
        const int textWidth = juce::roundToInt(tabFont.getStringWidthFloat(button.getButtonText()));
        // A name narrower than 63 px gets a 96 px tab; an 80 px name gets 114 px. Each tab is
        // capped at the room left, so the row never passes the page width.
        const int tabWidth =
            std::min(textWidth < kNarrowTextWidth ? kNarrowTabWidth : textWidth + kTabTextPadding, room);
        button.setBounds(x, 0, tabWidth, tabHeight);
        room -= tabWidth;
        const int gap = std::min(room, kTabGap);
        x += tabWidth + gap;
        room -= gap;
    }

    // On a very short page the gap shrinks so that top never exceeds the height.
    const int top = tabHeight + std::min(height - tabHeight, kPanelTopGap);
    const int panelHeight = height - top;
    curvesTab.setBounds(0, top, width, std::max(panelHeight, 0));

    std::vector<SectionPanel*> shown;
    const float growth =
        juce::jlimit(1.0f, kMaxKnobGrowth, static_cast<float>(panelHeight) / kDefaultPanelHeight);
    for (auto& [tabIndex, panel] : sectionPanels)
    {
        // Hidden panels get the growth too, so switching tabs shows them already scaled.
        panel->cellGrowth = growth;
        if (tabIndex == shownSection)
            shown.push_back(panel.get());
    }

    if (shown.size() == 1)
        shown[0]->setBounds(0, top, width, panelHeight);
    else if (shown.size() == 2)
    {
        // Widths in proportion to the panels' numbers of controls, each between a third and two thirds.
        const int k1 = shown[0]->getNumChildComponents();
        const int k2 = shown[1]->getNumChildComponents();
        // With width 900 and 6 and 2 controls: 900 * 6 / 8 = 675 is clamped to 600. The first
        // panel is then 594 wide, and the second starts at 606 and is 294 wide.
        const int share = juce::jlimit(width / 3, 2 * width / 3, width * k1 / std::max(k1 + k2, 1));
        const int first = juce::jlimit(0, width, share - kPanelGap / 2);
        const int gap = std::min(width - first, kPanelGap);
        shown[0]->setBounds(0, top, first, panelHeight);
        shown[1]->setBounds(first + gap, top, width - first - gap, panelHeight);
    }
}

} // namespace gravlox
