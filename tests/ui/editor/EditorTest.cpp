/*
 * Tests a GravloxEditor built over a real GravloxProcessor with no window: layout rectangles at
 * three sizes, page and sculpt-section switching, audition-pad note events, accessibility text,
 * preview throttling, retained-state handling and the peak meter. Each test gets a fresh processor
 * and editor from the Editor fixture. Timed behaviour is driven either by calling timerCallback
 * directly, one call standing for one tick, or by pumping the message loop with
 * dispatchMessagesUntil. Bounds are compared in editor coordinates through inEditor, and
 * visibility through shownInEditor, so a check does not depend on which page or part holds the
 * control. Note events are read with takeAuditionEvents, whose result here is what was sent since
 * the previous call.
 */
#include "plugin/GravloxProcessor.h"
#include "ui/controls/Theme.h"
#include "ui/editor/AuditionEvents.h"
#include "ui/editor/EditorGeometry.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

namespace test = gravlox::test;
using Rect = juce::Rectangle<int>;

// Mouse press and release as JUCE delivers them to a component (Button keeps its handlers protected).
void press(juce::Component& c)
{
    // The point (20, 20) lies inside every pad at the sizes these tests press at; the default pad
    // is 128 x 82.
    c.mouseDown(test::mouseEventAt(c, {20.0f, 20.0f}, {20.0f, 20.0f}));
}
void release(juce::Component& c)
{
    c.mouseUp(test::mouseEventAt(c, {20.0f, 20.0f}, {20.0f, 20.0f}));
}

class Editor : public testing::Test
{
  protected:
    // processor is declared above editor, so it is built first and destroyed last. The editor is
    // built from it, and ClosingWhileAPadIsHeldSendsItsNoteOff destroys the editor early and then
    // still reads the processor.
    Editor() : editor(std::make_unique<GravloxEditor>(processor)) {}

    GravloxProcessor processor;
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(Editor, ProcessorOpensIt)
{
    EXPECT_TRUE(processor.hasEditor());
    // createEditor hands back a raw pointer; the unique_ptr takes ownership so it is deleted at
    // the end of the test.
    std::unique_ptr<juce::AudioProcessorEditor> created(processor.createEditor());
    EXPECT_NE(dynamic_cast<GravloxEditor*>(created.get()), nullptr);
    EXPECT_EQ(created->getWidth(), 1040);
    EXPECT_EQ(created->getHeight(), 740);
}

// Expected bounds (x, y, width, height in editor coordinates) for one editor size; the first and
// last tab, knob and pad pin both ends of each row.
struct LayoutCase
{
    int width, height;
    Rect status, previous, selector, next;
    Rect peak, meter;
    Rect firstTab, lastTab;
    Rect preview, firstKnob, lastKnob;
    Rect firstPad, lastPad;
};

TEST_F(Editor, LayoutAtMinimumDefaultAndMaximumSize)
{
    // Every value is pinned to the pixel. The preview keeps 22-px margins and grows with the
    // editor: going from 940 x 700 to 1040 x 740 adds 100 to its width (896 to 996) and 40 to its
    // height (264 to 304). The meter's right edge stays 22 px in (834 + 184 = 1018 at 1040 wide).
    // From previous to next, the preset block spans 453, 528 and 560 px.
    const LayoutCase cases[] = {
        {940,
         700,
         {378, 13, 261, 18},
         {282, 35, 40, 40},
         {328, 35, 361, 40},
         {695, 35, 40, 40},
         {759, 28, 163, 20},
         {759, 52, 159, 8},
         {22, 76, 106, 38},
         {358, 76, 106, 38},
         {22, 130, 896, 264},
         {26, 414, 104, 138},
         {810, 414, 104, 138},
         {81, 574, 114, 82},
         {801, 574, 114, 82}},
        {1040,
         740,
         {378, 13, 336, 18},
         {282, 35, 40, 40},
         {328, 35, 436, 40},
         {770, 35, 40, 40},
         {834, 28, 188, 20},
         {834, 52, 184, 8},
         {22, 76, 106, 38},
         {358, 76, 106, 38},
         {22, 130, 996, 304},
         {26, 454, 116, 138},
         {894, 454, 120, 138},
         {81, 614, 128, 82},
         {885, 614, 128, 82}},
        // The preset block reaches its 560-px maximum and stays centred between wordmark and meter.
        {1600,
         1100,
         {624, 13, 368, 18},
         {528, 35, 40, 40},
         {574, 35, 468, 40},
         {1048, 35, 40, 40},
         {1358, 28, 224, 20},
         {1358, 52, 220, 8},
         {22, 76, 106, 38},
         {358, 76, 106, 38},
         {22, 130, 1556, 664},
         {26, 814, 186, 138},
         {1384, 814, 190, 138},
         {81, 974, 208, 82},
         {1365, 974, 208, 82}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        // setSize runs the layout at once, so the bounds can be read without dispatching messages.
        editor->setSize(c.width, c.height);
        auto& e = *editor;
        EXPECT_EQ(test::inEditor(e.header().soundStatus()), c.status);
        EXPECT_EQ(test::inEditor(e.header().previousPresetButton()), c.previous);
        EXPECT_EQ(test::inEditor(e.header().presetSelector()), c.selector);
        EXPECT_EQ(test::inEditor(e.header().nextPresetButton()), c.next);
        EXPECT_EQ(test::inEditor(e.header().peakReadout()), c.peak);
        EXPECT_EQ(test::inEditor(e.header().meter()), c.meter);
        EXPECT_EQ(test::inEditor(e.pageTab(0)), c.firstTab);
        EXPECT_EQ(test::inEditor(e.pageTab(3)), c.lastTab);
        EXPECT_EQ(test::inEditor(e.makePage().preview()), c.preview);
        EXPECT_EQ(test::inEditor(e.makePage().macroKnob(0)), c.firstKnob);
        EXPECT_EQ(test::inEditor(e.makePage().macroKnob(7)), c.lastKnob);
        EXPECT_EQ(test::inEditor(e.auditionPads().pad(0)), c.firstPad);
        EXPECT_EQ(test::inEditor(e.auditionPads().pad(6)), c.lastPad);
    }
}

// Sections go through one sculpt page. Panels start at y 176, which is the tab row at 130, plus
// its 34-px height, plus a 12-px gap.
TEST_F(Editor, SculptTabsAndPanelsAtDefaultSize)
{
    editor->selectPage(1);
    struct Case
    {
        int section;
        std::vector<Rect> panels;
    };
    // Two panels share the width in proportion to their controls, each a third to two thirds.
    const Case cases[] = {
        {0, {{22, 176, 996, 422}}},
        {1, {{22, 176, 436, 422}, {470, 176, 548, 422}}},
        {2, {{22, 176, 658, 422}, {692, 176, 326, 422}}},
        {3, {{22, 176, 996, 422}}},
        {4, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.section);
        editor->selectSculptSection(c.section);
        std::vector<Rect> shown;
        // Only the visible panels are collected, in the order panels() yields them, so that order
        // must match the expected vectors.
        for (auto& [tab, panel] : editor->sculptPage().panels())
            if (test::shownInEditor(panel))
                shown.push_back(test::inEditor(panel));
        EXPECT_EQ(shown, c.panels);
        // Exactly one sculpt tab is toggled on: the selected one.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(editor->sculptPage().tab(i).getToggleState(), i == c.section);
    }
    // Tabs: 96 px for short texts, text width + 34 for long ones, 6 px apart.
    EXPECT_EQ(test::inEditor(editor->sculptPage().tab(0)), Rect(22, 130, 96, 34));
    // The long tab's width comes from the theme font rather than a hard-coded number, so the check
    // holds whatever the font metrics are. Tab 1 starts at 22 + 96 + 6 = 124.
    const int long1 =
        juce::roundToInt(gravlox::theme::font(12.5f, true).getStringWidthFloat("Attack & Tone")) + 34;
    EXPECT_EQ(test::inEditor(editor->sculptPage().tab(1)), Rect(124, 130, long1, 34));
}

TEST_F(Editor, TinySizesGiveEmptyControlsNotBrokenOnes)
{
    // Sizes down to 0 x 0 must give empty bounds rather than odd ones, and painting must still
    // succeed.
    for (const auto& [w, h] : {std::pair{0, 0}, {1, 1}, {30, 30}, {100, 160}})
    {
        SCOPED_TRACE(juce::String(w) + " x " + juce::String(h));
        editor->setSize(w, h);
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(test::inEditor(editor->auditionPads().pad(i)).isEmpty() || w > 60);
        for (int k = 0; k < editor->makePage().macroKnobCount(); ++k)
            EXPECT_TRUE(test::inEditor(editor->makePage().macroKnob(k)).isEmpty());
        test::paintToImage(*editor); // paints without fault
    }
    editor->setSize(0, 0);
    // At 0 x 0 the last pad keeps the first pad's x of 81, is placed at y -30, and has zero width
    // and height.
    EXPECT_EQ(test::inEditor(editor->auditionPads().pad(6)), Rect(81, -30, 0, 0));
}

TEST_F(Editor, SelectPageClampsAndShowsOnlyThatPage)
{
    struct Case
    {
        int requested, shown;
    };
    // Out-of-range requests are clamped to the four pages: 7 shows page 3 and -1 shows page 0.
    for (const auto& c : {Case{7, 3}, Case{-1, 0}, Case{1, 1}, Case{2, 2}, Case{0, 0}})
    {
        SCOPED_TRACE(c.requested);
        editor->selectPage(c.requested);
        EXPECT_EQ(editor->getCurrentPage(), c.shown);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(editor->pageTab(i).getToggleState(), i == c.shown);
        // Hidden pages hide their controls, so no make-page control counts as shown while another
        // page is up.
        EXPECT_EQ(test::shownInEditor(editor->makePage().preview()), c.shown == 0);
        for (int k = 0; k < editor->makePage().macroKnobCount(); ++k)
            EXPECT_EQ(test::shownInEditor(editor->makePage().macroKnob(k)), c.shown == 0);
        EXPECT_EQ(test::shownInEditor(editor->sculptPage().tab(0)), c.shown == 1);
        int panelsShown = 0;
        for (auto& [tab, panel] : editor->sculptPage().panels())
            panelsShown += test::shownInEditor(panel) ? 1 : 0;
        EXPECT_EQ(panelsShown, c.shown == 1 ? 1 : 0); // the Engine tab: one panel
        // Header and footer on every page.
        EXPECT_TRUE(test::shownInEditor(editor->header().presetSelector()));
        EXPECT_TRUE(test::shownInEditor(editor->header().meter()));
        EXPECT_TRUE(test::shownInEditor(editor->auditionPads().pad(3)));
    }
}

// A release before the hit's end lets the hit play on: its note-off goes out when it ends.
TEST_F(Editor, PadPressAndReleaseSendOneNoteOnAndOneNoteOffAtTheEndOfTheHit)
{
    // The shortest Length: the hit lasts 0.12 s x the amplitude curve's last node, 1.2.
    processor.parameter(ostrel::ParameterId::SynthLength).setValueNotifyingHost(0.0f);
    // 0.12 s x 1.2 = 0.144 s, which gives the 144 ms below.
    const double hitMs = 144.0;
    // Pumps messages and gathers events until at least one has arrived, so the wait ends at the
    // delayed note-off rather than after a fixed pause.
    const auto waitForEvents = [&]
    {
        Events events;
        test::dispatchMessagesUntil(
            [&]
            {
                for (auto& event : takeAuditionEvents(processor))
                    events.push_back(std::move(event));
                return !events.empty();
            });
        return events;
    };

    auto& pad = editor->auditionPads().pad(3);
    const double pressedAt = juce::Time::getMillisecondCounterHiRes();
    press(pad);
    // Pad 3 sends note 36. The note-on goes out during the press itself, with no message dispatch
    // needed.
    EXPECT_EQ(takeAuditionEvents(processor), (Events{"on 36"}));
    release(pad);
    EXPECT_EQ(takeAuditionEvents(processor), Events{}) << "the release cut the hit";
    EXPECT_EQ(waitForEvents(), (Events{"off 36"}));
    // 1 ms of slack under 144 ms allows for the counter's granularity.
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - pressedAt, hitMs - 1.0);

    // Press and release with no repaint in between: both still go out, in order.
    auto& g0 = editor->auditionPads().pad(0);
    press(g0);
    release(g0);
    EXPECT_EQ(takeAuditionEvents(processor), (Events{"on 31"}));
    EXPECT_EQ(waitForEvents(), (Events{"off 31"}));

    // Held past the hit's end (a sustaining sound), the note lasts until the release.
    press(pad);
    EXPECT_EQ(takeAuditionEvents(processor), (Events{"on 36"}));
    const double heldFrom = juce::Time::getMillisecondCounterHiRes();
    // The pad is held for 144 + 60 = 204 ms, well past the hit's end. No note-off may appear until
    // the release.
    test::dispatchMessagesUntil(
        [&] { return juce::Time::getMillisecondCounterHiRes() - heldFrom > hitMs + 60.0; });
    EXPECT_EQ(takeAuditionEvents(processor), Events{});
    release(pad);
    EXPECT_EQ(takeAuditionEvents(processor), (Events{"off 36"}));
}

TEST_F(Editor, ClosingWhileAPadIsHeldSendsItsNoteOff)
{
    press(editor->auditionPads().pad(6));
    // The note-on and the note-off both show up in a single take: the off is sent while the editor
    // is being destroyed.
    editor.reset();
    EXPECT_EQ(takeAuditionEvents(processor), (Events{"on 43", "off 43"}));
}

TEST_F(Editor, PadsAreLabelledForAccessibilityAndTooltips)
{
    auto& pad = editor->auditionPads().pad(3);
    EXPECT_EQ(pad.getTitle(), "Play C1");
    EXPECT_EQ(pad.getDescription(), "Audition the 808 on C1, or press V on your keyboard");
    EXPECT_EQ(pad.getTooltip(), pad.getDescription());
    // Pad 3 (C1, note 36) is the marked root; pad 2 is not.
    EXPECT_TRUE(pad.isRoot);
    EXPECT_FALSE(editor->auditionPads().pad(2).isRoot);
    EXPECT_EQ(editor->pageTab(2).getDescription(), "Open the sequence page");
}

TEST_F(Editor, ManyAutomationChangesWithinATickGiveOnePreviewRequest)
{
    // This first tick handles any change pending since construction, so the count read next is a
    // clean baseline.
    editor->timerCallback();
    const auto before = editor->makePage().previewRequests();
    auto* punch = processor.parameterTree().getParameter("synth.punch");
    // 1000 value changes between two ticks still produce exactly one request at the next tick. A
    // further tick with no change adds none.
    for (int i = 0; i < 1000; ++i)
        punch->setValueNotifyingHost(static_cast<float>(i % 100) / 100.0f);
    editor->timerCallback();
    EXPECT_EQ(editor->makePage().previewRequests(), before + 1);
    editor->timerCallback();
    EXPECT_EQ(editor->makePage().previewRequests(), before + 1);

    // The pattern length does not change the sound: no preview.
    processor.parameterTree().getParameter("sequencer.length")->setValueNotifyingHost(0.5f);
    editor->timerCallback();
    EXPECT_EQ(editor->makePage().previewRequests(), before + 1);

    // Changes while another page is shown are rendered once, when the MAKE page comes back.
    editor->selectPage(gravlox::editor::kSculptPage);
    for (int i = 0; i < 10; ++i)
    {
        punch->setValueNotifyingHost(static_cast<float>(i) / 10.0f);
        editor->timerCallback();
    }
    EXPECT_EQ(editor->makePage().previewRequests(), before + 1);
    editor->selectPage(gravlox::editor::kMakePage);
    EXPECT_EQ(editor->makePage().previewRequests(), before + 2);
    editor->timerCallback();
    EXPECT_EQ(editor->makePage().previewRequests(), before + 2);
}

TEST_F(Editor, NoPreviewWhileAnUnreadStateIsRetained)
{
    // sizeof counts the terminating null, so 12 bytes are passed. The processor cannot read them
    // as a state and keeps it retained.
    const char garbage[] = "not a patch";
    processor.setStateInformation(garbage, static_cast<int>(sizeof(garbage)));
    ASSERT_TRUE(processor.soundStatus().stateRetained);
    editor->timerCallback();
    EXPECT_EQ(editor->header().soundStatus().getText(), "Saved sound unavailable");
    EXPECT_EQ(editor->header().soundStatus().getTooltip(), juce::String(processor.soundStatus().message));

    // While the state is retained, a parameter change requests no preview and the preview control
    // is disabled.
    const auto before = editor->makePage().previewRequests();
    processor.parameterTree().getParameter("synth.punch")->setValueNotifyingHost(0.9f);
    editor->timerCallback();
    EXPECT_EQ(editor->makePage().previewRequests(), before);
    EXPECT_FALSE(editor->makePage().preview().isEnabled());
}

TEST_F(Editor, MeterAndPeakReadoutFollowTheOutputPeak)
{
    // 0.5 is 20·log10(0.5) = about -6.02 dB, shown as "-6.0 dBFS". The meter maps -60..0 dB onto
    // 0..1, which gives about 0.8997.
    GravloxProcessorTestAccess::setOutputPeak(processor, 0.5f);
    editor->timerCallback();
    // The tick takes the processor's peak, leaving 0 behind, so the next block starts a fresh
    // peak.
    EXPECT_EQ(GravloxProcessorTestAccess::outputPeak(processor), 0.0f); // taken
    EXPECT_EQ(editor->header().peakReadout().getText(), "-6.0 dBFS");
    EXPECT_NEAR(editor->header().meter().level, (20.0f * std::log10(0.5f) + 60.0f) / 60.0f, 1e-5f);

    // The readout decays by 0.9 per tick and ends at "-inf dBFS".
    editor->timerCallback();
    // One decay step: 0.5 x 0.9 = 0.45, and 20·log10(0.45) is about -6.94 dB, shown as "-6.9".
    EXPECT_EQ(editor->header().peakReadout().getText(), "-6.9 dBFS");
    // After 100 more ticks the peak is 0.45 x 0.9^100, about 1.2e-5 or -98 dB, low enough that the
    // readout shows -inf.
    for (int i = 0; i < 100; ++i)
        editor->timerCallback();
    EXPECT_EQ(editor->header().peakReadout().getText(), "-inf dBFS");
}

} // namespace
