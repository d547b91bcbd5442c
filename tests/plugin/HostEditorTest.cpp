// The built plug-ins with their editor open in a host window on the test's X server: the VST3
// while the plug-in retains a project state it could not read, and the LV2 telling the host's
// controls about the editor's changes. The editor is the plug-in's own window inside the
// host's, so the test sees it as a user does: through the screen, the plug-in's alert windows
// on the X server, real clicks, drags and keys, the host's audio, parameters and the export folder.
#include "plugin/ExportFolder.h"
#include "presets/FactoryPresets.h"
#include "support/HostSession.h"
#include "ui/controls/LookAndFeel.h"
#include "ui/controls/Theme.h"
#include "ui/controls/WaveformPreview.h"
#include "ui/support/GuiTest.h"
#include "ui/support/XEventNudge.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace
{

namespace test = gravlox::test;
namespace theme = gravlox::theme;
using hosted::Format;
using hosted::HostSession;

// Where the editor lays out what the test looks at, at its size of 1040 × 740.
const juce::Rectangle<int> kStatusLine{378, 13, 336, 18}; // between UNDO, REDO and PRESET, A/B
const juce::Rectangle<int> kPreview{22, 130, 996, 304};
const juce::Rectangle<int> kExportButtons{42, 320, 956, 44}; // the three, side by side
const juce::Point<int> kNextPreset{790, 55};
const juce::Point<int> kExportTab{411, 95};
const juce::Point<int> kMidiButton{856, 342};
const juce::Point<int> kSqueezeKnob{703, 520};
const juce::Point<int> kWordmark{100, 48}; // a place with no tooltip to rest the pointer on

// Delivers messages until `done` returns true, as test::dispatchMessagesUntil does, and nudges the
// plug-in's windows too: its framework reads X events on a connection of its own, where events
// can wait in Xlib's queue just as they can on the host's (see XEventNudge.h).
bool waitUntil(const std::function<bool()>& done)
{
    auto nextNudge = juce::Time::getMillisecondCounter();
    return test::dispatchMessagesUntil(
        [&]
        {
            if (juce::Time::getMillisecondCounter() >= nextNudge)
            {
                test::nudgeAllXWindows();
                nextNudge = juce::Time::getMillisecondCounter() + 20;
            }
            return done();
        });
}

// Runs a program while the message loop (and with it the hosted editor) keeps running; its
// standard output, or nothing when it did not start or end within ten seconds.
std::optional<juce::String> run(const juce::StringArray& arguments, juce::uint32* exitCode = nullptr)
{
    juce::ChildProcess process;
    if (!process.start(arguments) || !waitUntil([&] { return !process.isRunning(); }))
        return std::nullopt;
    const auto output = process.readAllProcessOutput();
    if (exitCode != nullptr)
        *exitCode = process.getExitCode();
    return output;
}

// Runs xdotool, failing the test when it does not succeed.
void xdotool(const juce::StringArray& arguments)
{
    juce::uint32 exitCode = 1;
    juce::StringArray command{"xdotool"};
    command.addArray(arguments);
    const auto output = run(command, &exitCode);
    EXPECT_TRUE(output && exitCode == 0) << "xdotool " << arguments.joinIntoString(" ");
}

bool windowIsOpen(const juce::String& title)
{
    juce::uint32 exitCode = 1;
    return run({"xdotool", "search", "--onlyvisible", "--name", title}, &exitCode) && exitCode == 0;
}

// Answers the plug-in's alert window titled `title` with `key`: a click into the window (away
// from its buttons) gives it the keyboard, then the key goes to it.
void answerAlert(const juce::String& title, const juce::String& key)
{
    ASSERT_TRUE(waitUntil([&] { return windowIsOpen(title); })) << title;
    xdotool({"search", "--onlyvisible", "--name", title, "mousemove", "--window", "%1", "24", "12", "click", "1"});
    xdotool({"key", key});
    ASSERT_TRUE(waitUntil([&] { return !windowIsOpen(title); })) << title;
}

// Pixels that differ by more than 8 levels in a channel. The two JUCE copies draw the same, but
// the test's is built at -O1 and the plug-in's at -O3: anti-aliased edges may differ by a few.
int differingPixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!test::coloursMatch(a.getPixelAt(x, y), b.getPixelAt(x, y), 8))
                ++count;
    return count;
}

// What a component paints over the window's background, as an image of its size.
juce::Image painted(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(theme::background);
    component.paintEntireComponent(g, true);
    return image;
}

// The status line as the header draws `text` in `colour`.
juce::Image statusLineShowing(const juce::String& text, juce::Colour colour)
{
    gravlox::LookAndFeel look;
    juce::Label label;
    label.setLookAndFeel(&look);
    label.setBounds(kStatusLine.withZeroOrigin());
    label.setFont(theme::font(10.5f, true));
    label.setJustificationType(juce::Justification::centred);
    label.setColour(juce::Label::textColourId, colour);
    label.setText(text, juce::dontSendNotification);
    auto image = painted(label);
    label.setLookAndFeel(nullptr);
    return image;
}

// The preview's notice for a state that names no engine.
juce::Image retainedNotice()
{
    gravlox::WaveformPreview preview;
    preview.setBounds(kPreview.withZeroOrigin());
    preview.showingRetainedState = true;
    return painted(preview);
}

std::set<std::filesystem::path> filesIn(const std::filesystem::path& folder)
{
    std::set<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        files.insert(entry.path());
    return files;
}

class HostEditor : public testing::Test, protected HostSession
{
  protected:
    explicit HostEditor(Format hosted = Format::vst3) : HostSession(hosted) {}

    void TearDown() override { window.reset(); } // before the plug-in the session holds

    void openEditor(juce::AudioPluginInstance& plugin)
    {
        window.reset(plugin.createEditorIfNeeded());
        ASSERT_NE(window, nullptr);
        window->setTopLeftPosition(0, 0);
        window->addToDesktop(0);
        window->setVisible(true);
        ASSERT_TRUE(test::waitUntilViewable(*window));
        ASSERT_EQ(window->getBounds(), juce::Rectangle<int>(0, 0, 1040, 740));
    }

    // The editor's area of the screen.
    juce::Image screen()
    {
        const juce::TemporaryFile file(".png");
        const auto origin = window->getScreenPosition();
        const auto geometry = juce::String(window->getWidth()) + "x" + juce::String(window->getHeight()) + "+" +
                              juce::String(origin.x) + "+" + juce::String(origin.y);
        juce::uint32 exitCode = 1;
        if (!run({"import", "-window", "root", "-crop", geometry, "+repage", file.getFile().getFullPathName()},
                 &exitCode) ||
            exitCode != 0)
        {
            ADD_FAILURE() << "import (imagemagick) could not take a screenshot";
            return {};
        }
        return juce::ImageFileFormat::loadFrom(file.getFile()).convertedToFormat(juce::Image::ARGB);
    }

    // Waits until the screen's `area` looks like `expected`; on failure both go to the test images.
    bool showsWithin(juce::Rectangle<int> area, const juce::Image& expected, const std::string& name)
    {
        juce::Image seen;
        const bool shown = waitUntil(
            [&]
            {
                seen = screen().getClippedImage(area);
                return differingPixels(seen, expected) == 0;
            });
        if (!shown)
        {
            test::writeImage(seen, name + "-seen");
            test::writeImage(expected, name + "-expected");
        }
        return shown;
    }

    // A vertical drag of `pixels` upwards from `from`, in steps, as a hand does.
    void dragUp(juce::Point<int> from, int pixels)
    {
        const auto p = from + window->getScreenPosition();
        xdotool({"mousemove", juce::String(p.x), juce::String(p.y), "mousedown", "1"});
        for (int moved = 5; moved <= pixels; moved += 5)
            xdotool({"mousemove", juce::String(p.x), juce::String(p.y - moved)});
        xdotool({"mouseup", "1"});
    }

    void click(juce::Point<int> at)
    {
        const auto p = at + window->getScreenPosition();
        xdotool({"mousemove", juce::String(p.x), juce::String(p.y), "click", "1"});
        const auto rest = kWordmark + window->getScreenPosition();
        xdotool({"mousemove", juce::String(rest.x), juce::String(rest.y)});
    }

    std::unique_ptr<juce::AudioProcessorEditor> window;
};

// The whole episode as a user meets it: a project whose plug-in state cannot be read opens
// with the editor showing, the user keeps the state at first, then replaces it with the first
// factory preset through ">" and the confirmation.
TEST_F(HostEditor, DamagedProjectStateIsShownMutedAndRecoveredByChoosingAPreset)
{
    const auto exportFolder = gravlox::exportFolderPath();
    ASSERT_FALSE(exportFolder.empty());
    const auto filesBefore = filesIn(exportFolder);

    auto& plugin = load();
    const std::string damaged = "not a saved Gravlox state";
    restore(plugin, hostStateWith(damaged, plugin));
    EXPECT_EQ(peakOf(render(plugin, 8)), 0.0f) << "output is muted";

    openEditor(plugin);
    if (HasFatalFailure())
        return;
    answerAlert("Project sound unavailable", "Return"); // "Keep state protected"
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(showsWithin(kStatusLine, statusLineShowing("Saved sound unavailable", theme::hot), "status"));
    EXPECT_TRUE(showsWithin(kPreview, retainedNotice(), "preview"));

    // The EXPORT page: its buttons are off; a click on one exports nothing.
    const auto makePage = screen();
    click(kExportTab);
    ASSERT_TRUE(waitUntil(
        [&] { return differingPixels(screen().getClippedImage(kPreview), makePage.getClippedImage(kPreview)) > 0; }));
    const auto buttonsOff = screen().getClippedImage(kExportButtons);
    click(kMidiButton);

    click(kNextPreset); // asks first
    answerAlert("Replace retained project state", "Return"); // "Replace state"
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(showsWithin(kStatusLine, statusLineShowing("Sound v1 / PROTECTED", theme::muted), "status-after"));
    EXPECT_TRUE(waitUntil(
        [&] { return differingPixels(screen().getClippedImage(kExportButtons), buttonsOff) > 0; }))
        << "the export buttons look the same as while they were off";

    // The buttons work again: one MIDI file from this click, none from the one before.
    click(kMidiButton);
    std::set<std::filesystem::path> added;
    EXPECT_TRUE(waitUntil(
        [&]
        {
            added.clear();
            for (const auto& file : filesIn(exportFolder))
                if (filesBefore.count(file) == 0)
                    added.insert(file);
            return !added.empty();
        }));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added.begin()->extension(), ".mid");
    std::filesystem::remove(*added.begin());

    EXPECT_GT(peakOf(render(plugin, 8)), 0.01f) << "sound is back";
    const auto saved = juce::JSON::parse(juce::String(pluginBytes(save(plugin))));
    EXPECT_EQ(saved["name"].toString(), hosted::toJuce(ostrel::factoryPresetName(0)));
}

// What the host's side of one parameter hears: gestures and value changes.
struct HostControlRecord final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override { ++changes; }
    void parameterGestureChanged(int, bool starting) override { (starting ? began : ended) += 1; }
    std::atomic<int> changes{0}, began{0}, ended{0};
};

class HostEditorLv2 : public HostEditor
{
  protected:
    HostEditorLv2() : HostEditor(Format::lv2) {}

    // This host hands the editor's port writes to its parameters while it processes a block.
    static void processBlock(juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> buffer(
            std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock(buffer, midi);
    }
};

// The LV2's parameters are control ports, which the host owns: what the editor changes must
// reach the host's controls, and a drag must be a gesture the host can record as automation.
TEST_F(HostEditorLv2, EditorChangesAndGesturesReachTheHostsControls)
{
    auto& plugin = load();
    plugin.prepareToPlay(48000.0, 512); // before the editor: this host's preparation remakes the view
    const auto parameters = parametersOf(plugin);
    auto* squeeze = parameters.at(ostrel::ParameterId::DynamicsAmount);
    HostControlRecord record;
    squeeze->addListener(&record);

    openEditor(plugin);
    if (HasFatalFailure())
        return;
    // The plug-in's window draws (and takes clicks) once its own event loop runs.
    ASSERT_TRUE(showsWithin(kStatusLine, statusLineShowing("Sound v1 / PROTECTED", theme::muted), "lv2-status"));

    // ">" from Init: the first factory preset, whose values the host's controls then show.
    const auto preset = ostrel::makeFactoryPreset(0);
    const auto shows = [&](ostrel::ParameterId id)
    {
        const float value = preset.patch.parameters[ostrel::parameterIndex(id)];
        const auto& row = ostrel::descriptor(id);
        const float held = row.discrete ? static_cast<float>(ostrel::choiceIndex(row, value)) /
                                              static_cast<float>(row.steps - 1)
                                        : value;
        return std::abs(parameters.at(id)->getValue() - held) <= 1.0e-6f;
    };
    click(kNextPreset);
    EXPECT_TRUE(waitUntil(
        [&]
        {
            processBlock(plugin);
            for (const auto& row : ostrel::kDescriptors)
                if (!shows(row.id))
                    return false;
            return true;
        }))
        << "the host's controls do not show " << ostrel::factoryPresetName(0) << "; the plug-in holds "
        << juce::JSON::parse(juce::String(pluginBytes(save(plugin))))["name"].toString();
    EXPECT_EQ(record.began.load(), 0) << "a preset is no gesture";

    // A drag on Squeeze: a gesture around value changes, ending where the plug-in holds it.
    const float before = squeeze->getValue();
    record.changes = 0;
    dragUp(kSqueezeKnob, 60);
    EXPECT_TRUE(waitUntil(
        [&]
        {
            processBlock(plugin);
            return record.ended.load() > 0;
        }));
    EXPECT_EQ(record.began.load(), 1);
    EXPECT_EQ(record.ended.load(), 1);
    EXPECT_GT(record.changes.load(), 1);
    EXPECT_GT(squeeze->getValue(), before + 0.05f);
    processBlock(plugin);
    const auto saved = juce::JSON::parse(juce::String(pluginBytes(save(plugin))));
    const auto* savedParameters = saved["parameters"].getArray();
    ASSERT_NE(savedParameters, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<double>(
                        (*savedParameters)[static_cast<int>(ostrel::parameterIndex(ostrel::ParameterId::DynamicsAmount))])),
                    squeeze->getValue())
        << "the host's control and the plug-in disagree";
    squeeze->removeListener(&record);
}

} // namespace
