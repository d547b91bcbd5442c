/*
 * Checks SectionPanel layout and painting, and that the editor's section panels fit their
 * controls. panelWith fills a panel with plain components, as row controls (flag true) or grid
 * controls, then sizes it; the layout tests read the placed bounds back from rowControls and
 * gridControls. The look test paints into an image and samples theme colours at chosen pixels. The
 * sculpt test builds every panel from sectionSpecs against a real processor's parameter tree, then
 * checks containment, overlap and caption widths.
 */
#include "ui/controls/SectionPanel.h"
#include "plugin/GravloxProcessor.h"
#include "ui/controls/LookAndFeel.h"
#include "ui/controls/Theme.h"
#include "ui/controls/ValueKnob.h"
#include "ui/editor/SectionSpecs.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using namespace gravlox;
using gravlox::test::colourAt;
using gravlox::test::coloursMatch;
using Rect = juce::Rectangle<int>;

// Row controls are added before grid controls, and setSize comes last, so the bounds are read
// after the panel has all of its controls.
std::unique_ptr<SectionPanel> panelWith(int rowCount, int gridCount, int width, int height)
{
    auto panel = std::make_unique<SectionPanel>("Title", "Subtitle");
    for (int i = 0; i < rowCount; ++i)
        panel->addControl(std::make_unique<juce::Component>(), true);
    for (int i = 0; i < gridCount; ++i)
        panel->addControl(std::make_unique<juce::Component>(), false);
    panel->setSize(width, height);
    return panel;
}

// Keeps insertion order, so the result compares element by element with the expected lists.
std::vector<Rect> boundsOf(const std::vector<std::unique_ptr<juce::Component>>& controls)
{
    std::vector<Rect> bounds;
    for (const auto& control : controls)
        bounds.push_back(control->getBounds());
    return bounds;
}

TEST(SectionPanelLayout, RowSlotsShareTheWidthUpTo200)
{
    struct Case
    {
        const char* what;
        int count, width, height;
        std::vector<Rect> expected;
    };
    // Controls start at x 18 and y 44, and each is 8 px narrower than its slot: at 600 px three
    // slots are 190 apart (width 182), and two are capped at 200 (width 192). An 80-px-high panel
    // leaves 80 − 44 − 14 = 22 for the row, and a 10-px panel clamps sizes to 0.
    const Case cases[] = {
        {"three choices at 600: 190-px slots",
         3,
         600,
         300,
         {{18, 44, 182, 56}, {208, 44, 182, 56}, {398, 44, 182, 56}}},
        {"two choices at 600: slots capped at 200", 2, 600, 300, {{18, 44, 192, 56}, {218, 44, 192, 56}}},
        {"short panel: row height is what is left", 1, 300, 80, {{18, 44, 192, 22}}},
        {"tiny panel: nothing negative", 2, 10, 10, {{18, 14, 0, 0}, {18, 14, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto panel = panelWith(c.count, 0, c.width, c.height);
        EXPECT_EQ(boundsOf(panel->rowControls), c.expected);
    }
}

TEST(SectionPanelLayout, KnobGridCentresEachRow)
{
    struct Case
    {
        const char* what;
        int rowCount, knobs, width, height;
        std::vector<Rect> expected;
    };
    // At 600 px the 572-px inner width gives 4 columns of 143. The last row of 3 knobs spans 429
    // px and is offset by (572 − 429)/2 = 71 to start at x 85. At 131 px a single column is 103
    // wide, and three rows share 400 − 58 = 342, so each is 114 high.
    const Case cases[] = {
        {"seven knobs at 600: 2 rows of 4 columns, 143 wide, the second row centred",
         0,
         7,
         600,
         400,
         {{14, 44, 143, 140},
          {157, 44, 143, 140},
          {300, 44, 143, 140},
          {443, 44, 143, 140},
          {85, 184, 143, 140},
          {228, 184, 143, 140},
          {371, 184, 143, 140}}},
        {"below a row: the grid starts under it",
         1,
         2,
         600,
         400,
         {{150, 106, 150, 140}, {300, 106, 150, 140}}},
        {"131 px wide: one column",
         0,
         3,
         131,
         400,
         {{14, 44, 103, 114}, {14, 158, 103, 114}, {14, 272, 103, 114}}},
        {"250 px wide: two columns",
         0,
         3,
         250,
         400,
         {{14, 44, 111, 140}, {125, 44, 111, 140}, {69, 184, 111, 140}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto panel = panelWith(c.rowCount, c.knobs, c.width, c.height);
        EXPECT_EQ(boundsOf(panel->gridControls), c.expected);
    }
}

TEST(SectionPanelLook, PaintsPanelTitleAndSubtitle)
{
    SectionPanel panel("Dynamics", "Punch and recovery");
    panel.setSize(400, 200);
    const auto image = test::paintToImage(panel);
    const test::KeepImageOnFailure keep(image, "panel");

    // The pixels on the top, left and right edges are the outline colour, and an interior pixel is
    // the plain panel fill.
    EXPECT_PRED3(coloursMatch, colourAt(image, 200, 0), theme::line, 2);
    EXPECT_PRED3(coloursMatch, colourAt(image, 0, 100), theme::line, 2);
    EXPECT_PRED3(coloursMatch, colourAt(image, 399, 100), theme::line, 2);
    EXPECT_PRED3(coloursMatch, colourAt(image, 200, 150), theme::panel, 0);

    // The title in ink from x 18, the subtitle in dim just after it, both in the header band.
    const int titleWidth = juce::roundToInt(theme::font(16.0f, true).getStringWidthFloat("Dynamics")) + 14;
    EXPECT_PRED3(coloursMatch, test::brightestIn(image, {18, 14, titleWidth, 22}), theme::ink, 3);
    EXPECT_PRED3(coloursMatch, test::brightestIn(image, {18 + titleWidth, 14, 200, 22}), theme::dim, 6);
    const auto inked = test::boundsOfColour(image, theme::ink, 3);
    EXPECT_GE(inked.getX(), 18);
    EXPECT_LE(inked.getRight(), 18 + titleWidth);
    EXPECT_GE(inked.getY(), 14);
    EXPECT_LE(inked.getBottom(), 36);
}

// The SCULPT page's panels at the sizes the editor gives them at its default 1040 x 740:
// every control inside its panel, none overlapping another, every caption on one line.
TEST(SculptSections, ControlsFitTheirPanels)
{
    // A real processor supplies the parameter tree that makeSectionPanel binds its controls to.
    GravloxProcessor processor;
    LookAndFeel lookAndFeel;
    // The sizes are in the same order as sectionSpecs, and the assertion below keeps the two
    // counts equal.
    const Rect sizes[] = {{0, 0, 996, 422}, {0, 0, 436, 422}, {0, 0, 548, 422},
                          {0, 0, 658, 422}, {0, 0, 326, 422}, {0, 0, 996, 422}};
    const auto& specs = sectionSpecs();
    ASSERT_EQ(specs.size(), std::size(sizes));

    for (size_t i = 0; i < specs.size(); ++i)
    {
        SCOPED_TRACE(specs[i].title);
        auto panel = makeSectionPanel(specs[i], processor.parameterTree());
        panel->setLookAndFeel(&lookAndFeel);
        panel->setBounds(sizes[i]);

        std::vector<Rect> placed;
        for (auto* child : panel->getChildren())
        {
            const auto bounds = child->getBounds();
            // Every child must lie within the panel inset by 14 px on each side.
            EXPECT_TRUE(panel->getLocalBounds().reduced(14).contains(bounds)) << bounds.toString();
            for (const auto& other : placed)
                EXPECT_FALSE(bounds.intersects(other)) << bounds.toString() << " / " << other.toString();
            placed.push_back(bounds);
        }
        for (const auto& control : panel->gridControls)
        {
            // A reference dynamic_cast throws if a grid control is not a ValueKnob, which fails
            // the test.
            auto& knob = dynamic_cast<ValueKnob&>(*control);
            EXPECT_LE(knob.caption.getFont().getStringWidthFloat(knob.caption.getText()),
                      static_cast<float>(knob.caption.getWidth()))
                << knob.caption.getText();
        }
        // Saves the painted panel under the lower-cased section title.
        test::writeImage(test::paintToImage(*panel),
                         juce::String(specs[i].title).toLowerCase().toStdString());
        // Detaches the shared LookAndFeel before the panel is destroyed at the end of the
        // iteration.
        panel->setLookAndFeel(nullptr);
    }
}

} // namespace
