// The SEQUENCE page without a window: pads, step editor, playhead and the standalone transport.
#include "plugin/GravloxProcessor.h"
#include "plugin/support/BlockRender.h"
#include "plugin/support/ProcessorTestAccess.h"
#include "ui/controls/Theme.h"
#include "ui/editor/EditorGeometry.h"
#include "ui/editor/EditorTestAccess.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using Access = GravloxEditorTestAccess;
namespace test = gravlox::test;

class SequencePage : public testing::Test
{
  protected:
    SequencePage() : editor(std::make_unique<GravloxEditor>(processor)) { editor->selectPage(2); }

    juce::RangedAudioParameter& parameter(const char* key)
    {
        return *processor.parameterTree().getParameter(key);
    }
    void setLength(int steps)
    {
        parameter("sequencer.length").setValueNotifyingHost(static_cast<float>(steps - 1) / 63.0f);
        editor->timerCallback();
    }
    ostrel::PatternStep step(int i) const
    {
        return processor.snapshotForExport().pattern.steps[static_cast<size_t>(i)];
    }

    GravloxProcessor processor;
    std::unique_ptr<GravloxEditor> editor;
};

TEST_F(SequencePage, PadsBeyondTheLengthAreDimmed)
{
    setLength(16);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(Access::stepPad(*editor, i).inPattern, i < 16) << "pad " << i + 1;

    // Same inactive look at full and at 30 % opacity over the black test ground.
    auto inside = test::paintToImage(Access::stepPad(*editor, 3));
    auto outside = test::paintToImage(Access::stepPad(*editor, 19));
    const auto centre = Access::stepPad(*editor, 3).getLocalBounds().getCentre();
    EXPECT_PRED3(test::coloursMatch, test::colourAt(inside, centre.x, centre.y), gravlox::theme::panelRaised,
                 2);
    EXPECT_PRED3(test::coloursMatch, test::colourAt(outside, centre.x, centre.y),
                 juce::Colours::black.interpolatedWith(gravlox::theme::panelRaised, 0.3f), 2);
}

TEST_F(SequencePage, ThePadOfTheStepTheAudioThreadPlayedIsOutlined)
{
    // One pad at a time, none for a stopped pattern or a step the grid does not have.
    struct Case
    {
        int published;
        int shown;
    };
    for (const auto& c : {Case{0, 0}, Case{15, 15}, Case{63, 63}, Case{-1, -1}, Case{64, -1}, Case{5, 5}})
    {
        GravloxProcessorTestAccess::setPlayingStep(processor, c.published);
        editor->timerCallback();
        EXPECT_EQ(Access::playingStep(*editor), c.shown) << "published " << c.published;
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(Access::stepPad(*editor, i).playing, i == c.shown) << "pad " << i + 1;
    }
}

TEST_F(SequencePage, ClickTogglesTheStepAndShiftClickOnlyItsAccent)
{
    ASSERT_FALSE(step(5).active == 1);
    Access::clickStep(*editor, 5, true);
    EXPECT_EQ(step(5).active, 0);
    EXPECT_TRUE(step(5).accent);
    EXPECT_EQ(Access::selectedStep(*editor), 5);
    auto& pad = Access::stepPad(*editor, 5);
    EXPECT_TRUE(pad.accent && pad.selected && !pad.active);
    EXPECT_TRUE(Access::accentToggle(*editor).getToggleState());

    // The accent triangle of an inactive pad is in its beat colour (second beat of the bar).
    const auto image = test::paintToImage(pad);
    EXPECT_PRED3(test::coloursMatch, test::colourAt(image, pad.getWidth() - 4, 5), juce::Colour(0xffff9a3cu),
                 2);

    Access::clickStep(*editor, 5, false);
    EXPECT_EQ(step(5).active, 1);
    EXPECT_TRUE(step(5).accent);
    EXPECT_TRUE(pad.active);
    EXPECT_TRUE(
        Access::stepHint(*editor).getText().startsWith(juce::String::fromUTF8("STEP 6  \xc2\xb7  plays")));
    EXPECT_FALSE(Access::stepPad(*editor, 0).selected);
}

TEST_F(SequencePage, KnobEditIsCommittedToItsStepBeforeAnotherIsSelected)
{
    Access::clickStep(*editor, 2, false);
    Access::stepKnob(*editor, 0)
        .slider.setValue(12.0, juce::sendNotificationSync); // Pitch, as a drag sets it
    EXPECT_TRUE(Access::stepEditPending(*editor));
    EXPECT_EQ(Access::stepKnob(*editor, 0).readout.getText(), "+12 st");

    Access::clickStep(*editor, 9, false); // before the next tick
    EXPECT_EQ(step(2).pitch, 12);
    EXPECT_EQ(step(9).pitch, 0);
    EXPECT_EQ(step(9).active, 1);
    EXPECT_FALSE(Access::stepEditPending(*editor));
    EXPECT_EQ(Access::stepKnob(*editor, 0).slider.getValue(), 0.0); // the editor shows step 10 now

    // Otherwise the timer commits it on its next tick.
    Access::stepKnob(*editor, 7).slider.setValue(3.0, juce::sendNotificationSync);
    EXPECT_EQ(step(9).repeats, 1);
    editor->timerCallback();
    EXPECT_EQ(step(9).repeats, 3);
}

TEST_F(SequencePage, TogglesCommitAtOnceAndRefreshingTheEditorCommitsNothing)
{
    Access::clickStep(*editor, 0, false);
    Access::slideToggle(*editor).triggerClick();
    test::dispatchPendingMessages();
    EXPECT_TRUE(step(0).slide);
    EXPECT_TRUE(Access::stepPad(*editor, 0).slide);

    Access::clickStep(*editor, 1, false); // loads step 2 into the knobs
    EXPECT_FALSE(Access::stepEditPending(*editor));
}

TEST_F(SequencePage, Readouts)
{
    struct Case
    {
        int knob;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, 12, "+12 st"},      {0, -5, "-5 st"}, {0, 0, "0 st"},    {1, 0.8, "80%"},
        {2, 0.8, "0.80 steps"}, {3, 1.0, "100%"}, {4, 0.25, "+25%"}, {4, -0.1, "-10%"},
        {5, -0.2, "Off"},       {5, 0.35, "35%"}, {6, -1.0, "Off"},  {7, 4, "4x"},
    };
    for (const auto& c : cases)
    {
        auto& knob = Access::stepKnob(*editor, c.knob);
        EXPECT_EQ(knob.formatter(c.value), c.text) << knob.caption.getText() << " " << c.value;
    }
}

TEST_F(SequencePage, RefusedSubmissionShowsTheReasonAndThePadsKeepTheProcessorsPattern)
{
    const char garbage[] = "not a state";
    processor.setStateInformation(garbage, static_cast<int>(sizeof(garbage)));
    ASSERT_TRUE(processor.soundStatus().stateRetained);
    const auto before = processor.snapshotForExport().pattern;

    Access::clickStep(*editor, 4, false);
    EXPECT_EQ(processor.snapshotForExport().pattern, before);
    EXPECT_EQ(Access::stepPad(*editor, 4).active, before.steps[4].active == 1);
    const auto hint = Access::stepHint(*editor).getText();
    EXPECT_FALSE(hint.startsWith("STEP")) << hint;
    EXPECT_TRUE(hint.isNotEmpty());
}

// A pad click and a step knob's commit while a note sounds: the note carries on exactly as it
// would without them (a whole-patch submission would have cut it), and both edits are kept.
TEST_F(SequencePage, StepEditsWhileANoteSoundsLeaveItSounding)
{
    GravloxProcessor untouched;
    for (auto* p : {&processor, &untouched})
    {
        test::prepareForRender(*p);
        ASSERT_TRUE(
            p->enqueuePatchState(test::holdingPatch(), nullptr,
                                 {.recover = false, .notifyHost = true, .expectedRevision = std::nullopt}));
    }
    auto edited = test::renderBlocks(processor, 10, 0, nullptr, 0);
    auto plain = test::renderBlocks(untouched, 10, 0, nullptr, 0);

    Access::stepPad(*editor, 2).triggerClick();
    test::dispatchPendingMessages();
    ASSERT_EQ(step(2).active, 1);
    const auto afterClick = test::renderBlocks(processor, 5, 10);
    Access::stepKnob(*editor, 5).slider.setValue(0.4, juce::sendNotificationSync); // decay lock
    editor->timerCallback();
    ASSERT_FLOAT_EQ(step(2).decayLock, 0.4f);
    const auto afterKnob = test::renderBlocks(processor, 15, 15);
    edited.insert(edited.end(), afterClick.begin(), afterClick.end());
    edited.insert(edited.end(), afterKnob.begin(), afterKnob.end());
    const auto rest = test::renderBlocks(untouched, 20, 10);
    plain.insert(plain.end(), rest.begin(), rest.end());

    EXPECT_TRUE(edited == plain) << "the edits changed the sounding note";
    EXPECT_GT(test::lastBlockPeak(edited), 0.05f);
    processor.releaseResources();
    untouched.releaseResources();
}

TEST_F(SequencePage, PlayPatternStartsWithTheSwitchOnAndStopsOnlyTheTransport)
{
    struct GestureCounter final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float) override { ++changes; }
        void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends)++; }
        int changes = 0, begins = 0, ends = 0;
    } gestures;
    auto& enabled = parameter("sequencer.enabled");
    enabled.addListener(&gestures);
    ASSERT_LT(enabled.getValue(), 0.5f);

    Access::playPattern(*editor).triggerClick();
    test::dispatchPendingMessages();
    EXPECT_GT(enabled.getValue(), 0.5f);
    EXPECT_TRUE(processor.localTransportIsRunning());
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    editor->timerCallback();
    EXPECT_EQ(Access::playPattern(*editor).getButtonText(), "STOP PATTERN");

    Access::playPattern(*editor).triggerClick();
    test::dispatchPendingMessages();
    EXPECT_FALSE(processor.localTransportIsRunning());
    EXPECT_GT(enabled.getValue(), 0.5f);
    EXPECT_EQ(gestures.begins, 1);
    editor->timerCallback();
    EXPECT_EQ(Access::playPattern(*editor).getButtonText(), "PLAY PATTERN");
    enabled.removeListener(&gestures);
}

TEST_F(SequencePage, TransportOnlyInTheStandaloneAndTheGridLayout)
{
    // A plug-in host: no transport controls; the sequencer controls start at the margin.
    EXPECT_FALSE(test::shownInEditor(Access::playPattern(*editor)));
    EXPECT_FALSE(test::shownInEditor(Access::tempoSlider(*editor)));
    EXPECT_FALSE(test::shownInEditor(Access::tempoCaption(*editor)));
    EXPECT_EQ(test::inEditor(Access::sequencerControls(*editor)[0]), juce::Rectangle<int>(22, 130, 130, 56));
    EXPECT_EQ(test::inEditor(Access::sequencerControls(*editor)[3]),
              juce::Rectangle<int>(22 + 130 + 12 + 110 + 18 + 120 + 8, 130, 110, 56));

    // 1040 x 740: columns of (996 - 28) / 16 = 60, rows of (220 - 28) / 4 = 48, a 4-pixel gap per beat.
    EXPECT_EQ(test::inEditor(Access::stepPad(*editor, 0)), juce::Rectangle<int>(30, 212, 60, 48));
    EXPECT_EQ(test::inEditor(Access::stepPad(*editor, 4)).getX(), 30 + 4 * 60 + 4);
    EXPECT_EQ(test::inEditor(Access::stepPad(*editor, 63)),
              juce::Rectangle<int>(30 + 15 * 60 + 12, 212 + 3 * 48, 60, 48));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(
            editor->getLocalBounds().withBottom(598).contains(test::inEditor(Access::stepKnob(*editor, i))))
            << i;

    // The standalone application: the wrapper type is set before the processor is made.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    GravloxProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    GravloxEditor app(standalone);
    app.selectPage(2);
    EXPECT_TRUE(test::shownInEditor(Access::playPattern(app)));
    EXPECT_TRUE(test::shownInEditor(Access::tempoCaption(app)));
    EXPECT_EQ(test::inEditor(Access::playPattern(app)), juce::Rectangle<int>(22, 150, 150, 34));
    EXPECT_EQ(test::inEditor(Access::tempoSlider(app)), juce::Rectangle<int>(184, 150, 130, 34));
    EXPECT_EQ(test::inEditor(Access::sequencerControls(app)[0]).getX(), 184 + 130 + 18);

    app.selectPage(0);
    EXPECT_FALSE(test::shownInEditor(Access::playPattern(app)));
    EXPECT_FALSE(test::shownInEditor(Access::stepPad(app, 0)));
}

// The first run of rows painted in the panel fill in column `x`, searching down from `fromY`:
// a painted panel's inside (its outline excluded).
juce::Range<int> panelRowsAt(const juce::Image& image, int x, int fromY)
{
    int y = fromY;
    while (y < image.getHeight() &&
           !test::coloursMatch(test::colourAt(image, x, y), gravlox::theme::panel, 1))
        ++y;
    const int top = y;
    while (y < image.getHeight() && test::coloursMatch(test::colourAt(image, x, y), gravlox::theme::panel, 1))
        ++y;
    return {top, y};
}

TEST(SequencePageLayout, ControlsStayUsableAndPanelsFitWhatTheyHoldAtEverySize)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    GravloxProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    GravloxEditor editor(processor);
    editor.selectPage(2);

    int smallerPadHeight = 0;
    int smallerDial = 0;
    // The smallest window the editor allows, the default, the largest.
    for (const auto& [width, height] : {std::pair{940, 700}, std::pair{1040, 740}, std::pair{1600, 1100}})
    {
        SCOPED_TRACE(juce::String(width) + " x " + juce::String(height));
        editor.setSize(width, height);
        const auto image = test::paintToImage(editor);
        test::KeepImageOnFailure keep(image, "page-" + std::to_string(width));

        // The top row: transport and sequencer controls side by side within the margins.
        std::vector<juce::Component*> row{&Access::playPattern(editor), &Access::tempoSlider(editor)};
        for (auto& control : Access::sequencerControls(editor))
            row.push_back(control.get());
        for (size_t i = 0; i < row.size(); ++i)
        {
            EXPECT_GE(test::inEditor(row[i]).getX(), 22) << i;
            EXPECT_LE(test::inEditor(row[i]).getRight(), width - 22) << i;
            if (i > 0)
            {
                EXPECT_LE(test::inEditor(row[i - 1]).getRight(), test::inEditor(row[i]).getX()) << i;
            }
        }
        // Its knobs have dials one can read and grab, and readouts that fit.
        for (size_t i : {2u, 3u})
        {
            auto& knob = dynamic_cast<gravlox::ValueKnob&>(*Access::sequencerControls(editor)[i]);
            const auto dial = knob.getLocalArea(&knob.slider, knob.slider.getLocalBounds())
                                  .getIntersection(knob.getLocalBounds());
            EXPECT_GE(std::min(dial.getWidth(), dial.getHeight()), 34) << knob.caption.getText();
            EXPECT_LE(knob.readout.getFont().getStringWidth(knob.readout.getText()), knob.readout.getWidth());
        }
        // The tempo bar is a themed value box over its whole width, its text inside it.
        const auto tempo = test::inEditor(Access::tempoSlider(editor));
        EXPECT_PRED3(test::coloursMatch, test::colourAt(image, tempo.getRight() - 6, tempo.getCentreY()),
                     gravlox::theme::sunk, 2);
        EXPECT_PRED3(test::coloursMatch, test::colourAt(image, tempo.getCentreX(), tempo.getBottom() - 1),
                     gravlox::theme::line, 2);

        // The painted panels hold the grid and the step editor without empty bands.
        const auto grid = panelRowsAt(image, 26, test::inEditor(row[2]).getBottom());
        const auto stepEditor = panelRowsAt(image, 26, grid.getEnd());
        const auto firstPad = test::inEditor(Access::stepPad(editor, 0));
        const auto lastPad = test::inEditor(Access::stepPad(editor, 63));
        EXPECT_LE(firstPad.getY() - grid.getStart(), 16);
        EXPECT_LE(grid.getEnd() - lastPad.getBottom(), 16);
        EXPECT_GE(firstPad.getHeight(), 36);
        EXPECT_GE(firstPad.getHeight(), smallerPadHeight);

        const auto hint = test::inEditor(Access::stepHint(editor));
        EXPECT_GE(hint.getY(), stepEditor.getStart());
        for (int i = 0; i < 8; ++i)
        {
            const auto knob = test::inEditor(Access::stepKnob(editor, i));
            EXPECT_LE(knob.getY() - hint.getBottom(), 16) << i;
            EXPECT_LE(knob.getBottom(), stepEditor.getEnd()) << i;
            EXPECT_GE(knob.getBottom(), stepEditor.getEnd() - 12) << i;
        }
        const auto& dial = Access::stepKnob(editor, 0).slider;
        const int dialSize = std::min(dial.getWidth(), dial.getHeight());
        EXPECT_GE(dialSize, 48);
        EXPECT_GE(dialSize, smallerDial);
        // Nothing but the usual margin between the step editor and the footer's pads.
        EXPECT_LE(test::inEditor(Access::pad(editor, 0)).getY() - stepEditor.getEnd(), 24);

        smallerPadHeight = firstPad.getHeight();
        smallerDial = dialSize;
    }
}

} // namespace
