// Every part of the window lays out its shown controls inside itself and without overlap, at the
// smallest, the default and the largest window size.
#include "plugin/GravloxProcessor.h"
#include "ui/editor/GravloxEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Describes one component to check: how to show it, how to reach it, and which of its children may
// overlap.
struct Part
{
    std::string name;
    int page;                                           // the page to show first
    std::function<void(GravloxEditor&)> prepare;        // anything else to show
    std::function<juce::Component&(GravloxEditor&)> of; // the part whose children are checked
    // Each pair lists child indices, smaller index first.
    std::vector<std::pair<int, int>> mayOverlap{};      // children drawn over each other on purpose
};

// Takes the visible children with their indices, requires each to be non-empty and inside the
// part's local bounds, then requires every pair not to intersect unless the pair is allowed to
// overlap.
void expectLaidOut(juce::Component& part, const Part& spec)
{
    std::vector<std::pair<int, juce::Component*>> shown;
    for (int i = 0; i < part.getNumChildComponents(); ++i)
        if (auto* child = part.getChildComponent(i); child->isVisible())
            shown.emplace_back(i, child);
    // Stops this check if nothing is visible, since an empty part would otherwise pass.
    ASSERT_FALSE(shown.empty());

    for (const auto& [i, child] : shown)
    {
        EXPECT_FALSE(child->getBounds().isEmpty()) << "child " << i << " " << child->getTitle();
        EXPECT_TRUE(part.getLocalBounds().contains(child->getBounds()))
            << "child " << i << " " << child->getTitle() << " at " << child->getBounds().toString() << " in "
            << part.getLocalBounds().toString();
    }
    for (size_t a = 0; a < shown.size(); ++a)
        for (size_t b = a + 1; b < shown.size(); ++b)
        {
            // `shown` is in ascending child index, so the pair has the smaller index first; an
            // allowance written the other way round would never match.
            const std::pair<int, int> pair{shown[a].first, shown[b].first};
            if (std::find(spec.mayOverlap.begin(), spec.mayOverlap.end(), pair) != spec.mayOverlap.end())
                continue;
            EXPECT_FALSE(shown[a].second->getBounds().intersects(shown[b].second->getBounds()))
                << "children " << pair.first << " and " << pair.second << ": "
                << shown[a].second->getBounds().toString() << ", " << shown[b].second->getBounds().toString();
        }
}

// The part is prepared after the resize and page switch, so each size is checked against a fresh
// layout.
void checkAtEverySize(GravloxEditor& editor, const Part& part)
{
    // The three sizes are the smallest, the default and the largest window.
    for (const auto& [width, height] : {std::pair{940, 700}, std::pair{1040, 740}, std::pair{1600, 1100}})
    {
        SCOPED_TRACE(part.name + " at " + std::to_string(width) + " x " + std::to_string(height));
        editor.setSize(width, height);
        editor.selectPage(part.page);
        if (part.prepare)
            part.prepare(editor);
        expectLaidOut(part.of(editor), part);
    }
}

} // namespace

TEST(PageLayout, EveryPartFitsItsControlsWithoutOverlap)
{
    using namespace gravlox::editor;
    // The checks at the end use parts[6] for "sequence", so reordering this list changes what
    // those checks test.
    const std::vector<Part> parts{
        // The output caption and the peak readout share a row: one left, one right-aligned.
        {"header", kMakePage, {}, [](GravloxEditor& e) -> juce::Component& { return e.header(); }, {{7, 8}}},
        {"make", kMakePage, {}, [](GravloxEditor& e) -> juce::Component& { return e.makePage(); }},
        {"sculpt engine", kSculptPage, [](GravloxEditor& e) { e.selectSculptSection(0); },
         [](GravloxEditor& e) -> juce::Component& { return e.sculptPage(); }},
        {"sculpt attack and tone", kSculptPage, [](GravloxEditor& e) { e.selectSculptSection(1); },
         [](GravloxEditor& e) -> juce::Component& { return e.sculptPage(); }},
        {"sculpt curves", kSculptPage, [](GravloxEditor& e) { e.selectSculptSection(kCurvesTab); },
         [](GravloxEditor& e) -> juce::Component& { return e.sculptPage(); }},
        {"curves tab", kSculptPage, [](GravloxEditor& e) { e.selectSculptSection(kCurvesTab); },
         [](GravloxEditor& e) -> juce::Component& { return e.sculptPage().curves(); }},
        {"sequence",
         kSequencePage,
         {},
         [](GravloxEditor& e) -> juce::Component& { return e.sequencePage(); }},
        {"export", kExportPage, {}, [](GravloxEditor& e) -> juce::Component& { return e.exportPage(); }},
        {"audition pads",
         kMakePage,
         {},
         [](GravloxEditor& e) -> juce::Component& { return e.auditionPads(); }},
    };

    GravloxProcessor processor;
    GravloxEditor editor(processor);
    for (const auto& part : parts)
        checkAtEverySize(editor, part);

    // The standalone application's SEQUENCE page adds its transport to the top row.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    GravloxProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    GravloxEditor app(standalone);
    // Only the SEQUENCE page is checked again, since only it changes in the standalone build.
    checkAtEverySize(app, parts[6]);
}

// Above the default size the curve view takes the room the window gains; the node knobs keep
// their column.
TEST(PageLayout, CurveViewTakesTheRoomOfALargerWindow)
{
    GravloxProcessor processor;
    GravloxEditor editor(processor);
    editor.selectPage(gravlox::editor::kSculptPage);
    editor.selectSculptSection(gravlox::editor::kCurvesTab);
    const auto viewAt = [&](int width, int height)
    {
        editor.setSize(width, height);
        return editor.sculptPage().curves().view().getBounds();
    };
    const auto atDefault = viewAt(1040, 740);
    const auto atLargest = viewAt(1600, 1100);
    // The view must take at least 90% of the extra room: 560 px wide gives at least 504 px, and
    // 360 px tall gives at least 324 px.
    EXPECT_GE(atLargest.getWidth() - atDefault.getWidth(), (1600 - 1040) * 9 / 10);
    EXPECT_GE(atLargest.getHeight() - atDefault.getHeight(), (1100 - 740) * 9 / 10);
    // Going back to the default size must give exactly the same bounds as before.
    EXPECT_EQ(viewAt(1040, 740), atDefault) << "the default size's geometry comes back";
}
