// Auditioning under real input: a click plays the whole hit; the keys after typing a tempo.
#include "plugin/support/BlockRender.h"
#include "ui/editor/AuditionEvents.h"
#include "ui/editor/EditorGeometry.h"
#include "ui/editor/EditorWindowFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

namespace test = gravlox::test;
using test::xdotool;

using AuditionWindow = test::EditorWindowFixture;

// Init 808: Length 0.12 + 0.55 * 2.48 = 1.484 s, the amplitude curve's last node at 1.2 of it.
constexpr double kInitHitSeconds = 1.484 * 1.2;

// The events of the audition queue with the time each was seen, until `count` have come.
struct TimedEvents
{
    std::vector<std::string> events;
    std::vector<double> seconds;
};

TimedEvents collectEvents(GravloxProcessor& processor, std::size_t count)
{
    TimedEvents timed;
    test::dispatchMessagesUntil(
        [&]
        {
            for (auto& event : takeAuditionEvents(processor))
            {
                timed.events.push_back(event);
                timed.seconds.push_back(juce::Time::getMillisecondCounterHiRes() / 1000.0);
            }
            return timed.events.size() >= count;
        });
    return timed;
}

// A 1 ms click used to give a 45 ms blip, a 120 ms one 0.73 s of the 1.78 s hit.
TEST_F(AuditionWindow, AShortClickOnAPadPlaysTheWholeHit)
{
    clickCentreOf(editor->auditionPads().pad(3));
    const auto timed = collectEvents(processor, 2);
    ASSERT_EQ(timed.events, (Events{"on 36", "off 36"}));
    EXPECT_NEAR(timed.seconds[1] - timed.seconds[0], kInitHitSeconds, 0.15);
}

// What the host records from a short click, rendered in real time while the window runs.
TEST_F(AuditionWindow, TheRecordedOutputOfAShortClickIsTheWholeHit)
{
    processor.prepareToPlay(test::kRenderRate, test::kRenderBlock);
    std::atomic<bool> running{true};
    std::vector<float> recorded;
    std::thread host(
        [&]
        {
            juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), test::kRenderBlock);
            juce::MidiBuffer midi;
            auto next = std::chrono::steady_clock::now();
            while (running.load())
            {
                buffer.clear();
                processor.processBlock(buffer, midi);
                recorded.insert(recorded.end(), buffer.getReadPointer(0),
                                buffer.getReadPointer(0) + test::kRenderBlock);
                next += std::chrono::milliseconds(10); // 480 samples at 48 kHz
                std::this_thread::sleep_until(next);
            }
        });
    clickCentreOf(editor->auditionPads().pad(3));
    settle(static_cast<int>(kInitHitSeconds * 1000.0) + 700);
    running = false;
    host.join();

    const float peak = test::peakOf(recorded, 0, recorded.size());
    ASSERT_GT(peak, 0.1f);
    std::size_t first = recorded.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i)
        if (std::abs(recorded[i]) > 0.01f * peak)
        {
            first = std::min(first, i);
            last = i;
        }
    const double heard = static_cast<double>(last - first) / test::kRenderRate;
    // The level falls in a line to nothing at the curve's end: 1 % of it is 1 % short of the end.
    EXPECT_GT(heard, 0.95 * kInitHitSeconds);
    EXPECT_LT(heard, kInitHitSeconds + 0.1);
    processor.releaseResources();
}

// The processor made next is the standalone application's (it has the tempo field).
struct NextProcessorStandalone
{
    NextProcessorStandalone()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    }
    ~NextProcessorStandalone()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    }
};

class StandaloneAuditionWindow : private NextProcessorStandalone, public test::EditorWindowFixture
{
  protected:
    StandaloneAuditionWindow() { insideWindow = true; }
};

// After a tempo typed into the SEQUENCE page and Enter, the keys play again without a click.
TEST_F(StandaloneAuditionWindow, AuditionKeysWorkAfterATempoIsTyped)
{
    editor->selectPage(gravlox::editor::kSequencePage);
    settle();
    auto& tempo = editor->sequencePage().tempo();
    ASSERT_TRUE(tempo.isShowing());
    clickCentreOf(tempo);
    settle();
    xdotool("key ctrl+a");
    xdotool("type --delay 20 -- 97");
    xdotool("key Return");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return tempo.getValue() == 97.0; }));
    settle();
    takeAuditionEvents(processor);

    xdotool("keydown v");
    ASSERT_TRUE(test::dispatchMessagesUntil([&] { return editor->auditionPads().keyHeld(3); }))
        << "the key did not reach the editor";
    xdotool("keyup v");
    const auto timed = collectEvents(processor, 2);
    EXPECT_EQ(timed.events, (Events{"on 36", "off 36"}));
}

// The standalone application without an audio device processes no blocks: a pad press and the
// pattern's transport say why nothing is heard; with blocks running they say nothing.
TEST(NoAudioDevice, APressAndThePatternTransportSayWhyNothingIsHeard)
{
    const juce::String expected = "No audio device: choose one in Options";
    const NextProcessorStandalone standalone;
    GravloxProcessor processor;
    GravloxEditor editor(processor);
    const auto runTicksFor = [&](double milliseconds)
    {
        const double end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            editor.timerCallback();
            juce::Thread::sleep(10);
        }
    };
    auto& pads = editor.auditionPads();
    runTicksFor(500);
    EXPECT_EQ(pads.notice(), "") << "nothing was pressed yet";

    juce::Component& pad = pads.pad(3);
    pad.mouseDown(test::mouseEventAt(pad, {20.0f, 20.0f}, {20.0f, 20.0f}));
    pad.mouseUp(test::mouseEventAt(pad, {20.0f, 20.0f}, {20.0f, 20.0f}));
    editor.timerCallback();
    EXPECT_EQ(pads.notice(), expected);

    editor.selectPage(gravlox::editor::kSequencePage);
    editor.sequencePage().playButton().triggerClick();
    test::dispatchPendingMessages();
    editor.timerCallback();
    ASSERT_TRUE(processor.localTransportIsRunning());
    EXPECT_EQ(editor.sequencePage().hint().getText(), expected);
    editor.sequencePage().playButton().triggerClick();
    test::dispatchPendingMessages();

    // An audio device runs the processor: no notice.
    processor.prepareToPlay(48000.0, 480);
    std::atomic<bool> running{true};
    std::thread device(
        [&]
        {
            juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 480);
            juce::MidiBuffer midi;
            while (running.load())
            {
                processor.processBlock(buffer, midi);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    runTicksFor(100);
    EXPECT_EQ(pads.notice(), "");
    running = false;
    device.join();
    processor.releaseResources();
}

} // namespace
