/*
 * Exercises the export actions end to end against a real processor. This covers the render request
 * built from the processor's snapshot and session, synchronous stem and pattern exports into a
 * folder, and the asynchronous starts that hand their outcome to a callback on the message thread.
 * Expected files are rebuilt independently by rendering the same request offline and encoding it,
 * then compared byte for byte. The tests also cover numbered names on repeat exports, clip notes
 * for 24-bit, refusal while an unreadable state is retained, stopping when the processor is
 * destroyed, concurrent exports and a full disk.
 */
#include "plugin/ExportActions.h"
#include "plugin/ExportStatusText.h"
#include "export/PatternMidiEncoder.h"
#include "export/StemClipNote.h"
#include "export/StemTrim.h"
#include "plugin/GravloxProcessor.h"
#include "presets/FactoryPresets.h"
#include "support/ProcessorTestAccess.h"
#include "support/ScopedExportHome.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/mount.h>
#include <unistd.h>

namespace gravlox
{
namespace
{

namespace fs = std::filesystem;
using test::dispatchMessagesUntil;
using test::dispatchPendingMessages;
using test::ScopedExportHome;

// Index passed to makeFactoryPreset for the preset the clipping test calls "Trap 01".
constexpr std::size_t kTrap01 = 64;

std::vector<std::uint8_t> readBytes(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Returns the folder's entry names sorted, so tests can compare whole listings. A missing folder
// gives an empty list rather than an error, which lets tests show that a failed export did not
// even create the folder.
std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    if (!fs::exists(folder))
        return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the full paths an outcome should list, in the order given, which matches the order of the
// exported stems.
juce::StringArray pathsIn(const fs::path& folder, std::initializer_list<const char*> names)
{
    juce::StringArray paths;
    for (const char* name : names)
        paths.add((folder / name).string());
    return paths;
}

void setParameter(GravloxProcessor& processor, const char* key, float normalised)
{
    // Sets the value through the host-facing path with a normalised 0 to 1 value, as a host
    // automation change would.
    processor.parameterTree().getParameter(key)->setValueNotifyingHost(normalised);
}

// What the files of a stem export must hold: the offline render of the same request, encoded.
std::array<std::vector<std::uint8_t>, 4> expectedStemFiles(const ostrel::OfflineRenderRequest& request,
                                                           ostrel::WaveEncoding encoding)
{
    ostrel::RenderedStems stems;
    EXPECT_TRUE(ostrel::renderOffline(request, stems, nullptr));
    // Exports end 10 ms after the set's last audible sample (export/StemTrim.h).
    const std::span<const float> all[] = {stems.main, stems.cleanSub, stems.character, stems.transient};
    // One frame count shared by all four stems keeps the files the same length, so they stay
    // phase-aligned; each stem is cut to it before encoding.
    const std::size_t frames = ostrel::audibleFrameCount(all, stems.sampleRate);
    const auto encode = [&](const std::vector<float>& stem)
    { return ostrel::encodeStereoWave(std::span<const float>(stem).first(frames), stems.sampleRate, encoding); };
    // The order main, clean sub, character, transient matches the order of the files an export
    // lists.
    return {encode(stems.main), encode(stems.cleanSub), encode(stems.character), encode(stems.transient)};
}

void expectFilesHold(const juce::StringArray& files, const std::array<std::vector<std::uint8_t>, 4>& expected)
{
    // Asserting the count first stops the loop from indexing past a short list.
    ASSERT_EQ(files.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(readBytes(files[i].toStdString()) == expected[static_cast<std::size_t>(i)]) << files[i];
}

void retainUnreadableState(GravloxProcessor& processor)
{
    const char garbage[] = "not a saved state";
    // Bytes that are not a saved state are kept by the processor as retained state rather than
    // dropped; the assertion makes the later steps depend on that.
    processor.setStateInformation(garbage, static_cast<int>(sizeof garbage));
    ASSERT_TRUE(processor.soundStatus().stateRetained);
}

// Collects what an export delivers to the message thread.
struct Receiver
{
    // Stands in for the editor; the tests that destroy such a component show that an outcome no
    // longer arrives after it is gone.
    juce::Component component;
    std::vector<ExportOutcome> outcomes;

    ExportCallback callback()
    {
        // The callback captures this, so the Receiver must outlive every message dispatch that
        // could deliver to it.
        return [this](const ExportOutcome& outcome) { outcomes.push_back(outcome); };
    }
};

class ExportActions : public ::testing::Test
{
  protected:
    ScopedExportHome home;
    std::unique_ptr<GravloxProcessor> processor = std::make_unique<GravloxProcessor>();
    // Cancellation flag for the synchronous exportStems calls; nothing sets it, so those exports
    // run to the end.
    std::atomic<bool> notCancelled{false};
};

TEST_F(ExportActions, RequestRendersTheSnapshotAtTheSessionRateForThePatchLength)
{
    setParameter(*processor, "synth.length", 0.0f);
    auto request = audioExportRequest(*processor);
    // synth.length 0 gives the shortest render, 0.25 s, and 1 gives 12 s below.
    EXPECT_EQ(request->durationSeconds, 0.25);
    EXPECT_EQ(request->sampleRate, 44100.0) << "not prepared: the lowest export rate";
    EXPECT_EQ(request->note, 36);
    EXPECT_EQ(request->velocity, 1.0f);
    EXPECT_TRUE(request->accent);
    // Exports render one accented note 36 at full velocity in Ultra quality, using an exact copy
    // of the export snapshot.
    EXPECT_EQ(request->quality, ostrel::Quality::Ultra);
    EXPECT_TRUE(request->patch == processor->snapshotForExport());

    setParameter(*processor, "synth.length", 1.0f);
    EXPECT_EQ(audioExportRequest(*processor)->durationSeconds, 12.0);

    // 22050 is raised to 44100, 96000 is kept and 384000 is capped at 192000, so in these cases
    // the export rate is the session rate held between 44.1 and 192 kHz.
    for (const auto& [prepared, exported] :
         {std::pair{22050.0, 44100.0}, std::pair{96000.0, 96000.0}, std::pair{384000.0, 192000.0}})
    {
        processor->setRateAndBufferSizeDetails(prepared, 512); // as a host does before preparing
        processor->prepareToPlay(prepared, 512);
        EXPECT_EQ(audioExportRequest(*processor)->sampleRate, exported) << "prepared at " << prepared;
        // Each case releases resources before the next prepare, as a host would.
        processor->releaseResources();
    }
}

// A short hit keeps the renders quick; the files must be the offline render's, encoded, and a
// second export of the same sound must add numbered files beside the first.
TEST_F(ExportActions, StemsAreTheOfflineRenderAndRepeatExportsAddNumberedFiles)
{
    setParameter(*processor, "synth.length", 0.0f);
    // This one request rebuilds the expected files, so every float export of this sound must hold
    // the same bytes.
    const auto request = audioExportRequest(*processor);
    const fs::path folder = home.exportFolder();

    const ExportOutcome floats =
        exportStems(*audioExportRequest(*processor), ostrel::WaveEncoding::Float32, folder, notCancelled);
    ASSERT_TRUE(floats.succeeded) << floats.statusText;
    EXPECT_EQ(floats.files, pathsIn(folder, {"gravlox-main-32f.wav", "gravlox-clean-sub-32f.wav",
                                             "gravlox-character-32f.wav", "gravlox-transient-32f.wav"}));
    EXPECT_EQ(floats.chipTitle, "Four phase-aligned stems");
    expectFilesHold(floats.files, expectedStemFiles(*request, ostrel::WaveEncoding::Float32));

    const ExportOutcome again =
        exportStems(*audioExportRequest(*processor), ostrel::WaveEncoding::Float32, folder, notCancelled);
    ASSERT_TRUE(again.succeeded) << again.statusText;
    // The second set gets number 2 on every stem, placed before the encoding suffix. The first set
    // is checked again below to show that it was not replaced.
    EXPECT_EQ(again.files, pathsIn(folder, {"gravlox-main2-32f.wav", "gravlox-clean-sub2-32f.wav",
                                            "gravlox-character2-32f.wav", "gravlox-transient2-32f.wav"}));
    expectFilesHold(floats.files, expectedStemFiles(*request, ostrel::WaveEncoding::Float32));

    const ExportOutcome pcm =
        exportStems(*audioExportRequest(*processor), ostrel::WaveEncoding::Pcm24, folder, notCancelled);
    ASSERT_TRUE(pcm.succeeded) << pcm.statusText;
    // The 24-bit names differ by suffix, so they are free and take no number.
    EXPECT_EQ(pcm.files, pathsIn(folder, {"gravlox-main-24bit.wav", "gravlox-clean-sub-24bit.wav",
                                          "gravlox-character-24bit.wav", "gravlox-transient-24bit.wav"}));
    expectFilesHold(pcm.files, expectedStemFiles(*request, ostrel::WaveEncoding::Pcm24));
    // Four float files, four numbered float files and four 24-bit files.
    EXPECT_EQ(entries(folder).size(), 12u);
}

// "Trap 01" drives its character path far beyond full scale: float keeps it, 24-bit says so.
TEST_F(ExportActions, StatusNamesTheStemsThatClipIn24Bit)
{
    // Built by hand rather than from the processor, so the render uses the preset's patch and a
    // fixed 1 s length with the other fields at their defaults.
    auto request = std::make_unique<ostrel::OfflineRenderRequest>();
    request->patch = ostrel::makeFactoryPreset(kTrap01).patch;
    request->durationSeconds = 1.0;
    ostrel::RenderedStems stems;
    ASSERT_TRUE(ostrel::renderOffline(*request, stems, nullptr));
    const std::array<bool, 4> clipped = {
        ostrel::clipsInPcm24(stems.main), ostrel::clipsInPcm24(stems.cleanSub),
        ostrel::clipsInPcm24(stems.character), ostrel::clipsInPcm24(stems.transient)};
    // The test needs at least the character stem (index 2) to clip; otherwise it would prove
    // nothing about the note.
    ASSERT_TRUE(clipped[2]);

    const ExportOutcome pcm =
        exportStems(*request, ostrel::WaveEncoding::Pcm24, home.exportFolder(), notCancelled);
    // The 24-bit status appends the note for exactly the stems flagged here. The float export of
    // the same render carries no note.
    EXPECT_EQ(pcm.statusText, "Four stems rendered; " + juce::String(ostrel::pcm24ClipNote(clipped)));
    const ExportOutcome floats =
        exportStems(*request, ostrel::WaveEncoding::Float32, home.exportFolder(), notCancelled);
    EXPECT_EQ(floats.statusText, "Four stems rendered.");
}

TEST_F(ExportActions, FailuresSayWhatWentWrong)
{
    auto bad = audioExportRequest(*processor);
    // An unsupported schema version is rejected before any file is written, and the folder is not
    // even created.
    bad->patch.schemaVersion = 99;
    ExportOutcome outcome =
        exportStems(*bad, ostrel::WaveEncoding::Float32, home.exportFolder(), notCancelled);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.statusText, "Export failed: Patch contains invalid schema or fixed-capacity data");
    EXPECT_TRUE(outcome.files.isEmpty());
    EXPECT_TRUE(entries(home.exportFolder()).empty());

    fs::create_directories(home.root / "cache");
    // A regular file where the folder should be makes folder creation fail. The cache folder is
    // created first so that file can be written. Both the stem and the pattern export then report
    // the same text.
    std::ofstream(home.exportFolder()) << "in the way";
    setParameter(*processor, "synth.length", 0.0f);
    outcome = exportStems(*audioExportRequest(*processor), ostrel::WaveEncoding::Float32, home.exportFolder(),
                          notCancelled);
    EXPECT_EQ(outcome.statusText, "Could not create the export folder.");
    outcome = exportPattern(ostrel::PatternState{}, 120.0, home.exportFolder());
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.statusText, "Could not create the export folder.");
}

TEST_F(ExportActions, PatternFileIsThePatternAsPlayedAtTheSessionTempo)
{
    // 31/63 corresponds to the length 32 and 0.2 to the rateIndex 1 that are set on the expected
    // pattern below.
    setParameter(*processor, "sequencer.length", 31.0f / 63.0f);    // 32 steps
    setParameter(*processor, "sequencer.rate", 0.2f);               // 1/8
    GravloxProcessorTestAccess::setCurrentTempo(*processor, 97.0f); // as a block at 97 BPM leaves it

    Receiver receiver;
    const ExportStart start = startMidiExport(*processor, receiver.component, receiver.callback());
    EXPECT_TRUE(start.started);
    EXPECT_EQ(start.statusText, "Preparing the current pattern...");
    // The outcome arrives only through the message loop, so the test pumps it until the callback
    // has run.
    ASSERT_TRUE(dispatchMessagesUntil([&] { return !receiver.outcomes.empty(); }));

    const ExportOutcome& outcome = receiver.outcomes.front();
    ASSERT_TRUE(outcome.succeeded) << outcome.statusText;
    EXPECT_EQ(outcome.statusText, "MIDI pattern exported.");
    EXPECT_EQ(outcome.chipTitle, "The 64-step pattern as MIDI");
    EXPECT_EQ(outcome.files, pathsIn(home.exportFolder(), {"gravlox-pattern.mid"}));

    // The expected file is the snapshot's pattern with the live length and rate applied, encoded
    // at 97 BPM. Comparing bytes checks that the export used the session tempo.
    ostrel::PatternState played = processor->snapshotForExport().pattern;
    played.length = 32;
    played.rateIndex = 1;
    EXPECT_EQ(readBytes(outcome.files[0].toStdString()), ostrel::encodePatternMidi(played, 97.0));

    // A second pattern export into the same folder takes number 2.
    EXPECT_EQ(exportPattern(played, 97.0, home.exportFolder()).files,
              pathsIn(home.exportFolder(), {"gravlox-pattern2.mid"}));
}

TEST_F(ExportActions, RetainedStateRefusesExportsUntilRecovered)
{
    retainUnreadableState(*processor);
    Receiver receiver;
    ExportStart start =
        startAudioExport(*processor, ostrel::WaveEncoding::Float32, receiver.component, receiver.callback());
    // Both refusals happen at start: no job runs, no callback fires and the export folder is never
    // created.
    EXPECT_FALSE(start.started);
    EXPECT_EQ(start.statusText, "Recover the retained project state before exporting audio.");
    start = startMidiExport(*processor, receiver.component, receiver.callback());
    EXPECT_FALSE(start.started);
    EXPECT_EQ(start.statusText, "Recover the retained project state before exporting MIDI.");
    dispatchPendingMessages();
    EXPECT_TRUE(receiver.outcomes.empty());
    EXPECT_FALSE(fs::exists(home.exportFolder()));

    // Recovery replaces the retained state with a default patch. expectedRevision is the revision
    // just read, so the enqueue applies to that state. After it, exports start again.
    ASSERT_TRUE(processor->enqueuePatchState(
        ostrel::PatchState::makeDefault(), nullptr,
        {.recover = true, .notifyHost = true, .expectedRevision = processor->soundStatus().revision}));
    start = startMidiExport(*processor, receiver.component, receiver.callback());
    EXPECT_TRUE(start.started);
    EXPECT_TRUE(dispatchMessagesUntil([&] { return receiver.outcomes.size() == 1; }));
}

// Closing the editor lets a running export finish quietly: its files are written, its outcome
// reaches nobody.
TEST_F(ExportActions, ExportFinishesQuietlyWhenItsReceiverIsGone)
{
    setParameter(*processor, "synth.length", 0.1f);
    std::vector<ExportOutcome> outcomes;
    auto receiver = std::make_unique<juce::Component>();
    const ExportStart start =
        startAudioExport(*processor, ostrel::WaveEncoding::Pcm24, *receiver,
                         [&outcomes](const ExportOutcome& outcome) { outcomes.push_back(outcome); });
    ASSERT_TRUE(start.started);
    EXPECT_EQ(start.statusText, "Rendering four phase-aligned stems...");
    // Destroying the component right after the start models the editor closing while the job runs.
    receiver.reset();

    // Waits on the job count rather than on an outcome, because no outcome will come. The extra
    // dispatch flushes any delivery already queued.
    ASSERT_TRUE(dispatchMessagesUntil([&] { return processor->exportJobs().runningJobs() == 0; }));
    dispatchPendingMessages();
    EXPECT_TRUE(outcomes.empty());
    // entries sorts the names, so the expected list is alphabetical rather than in stem order.
    EXPECT_EQ(entries(home.exportFolder()),
              (std::vector<std::string>{"gravlox-character-24bit.wav", "gravlox-clean-sub-24bit.wav",
                                        "gravlox-main-24bit.wav", "gravlox-transient-24bit.wav"}));
}

// The host closes the editor and unloads the plug-in while a 12-second Ultra render runs: the
// processor's destructor stops the export and returns; no callback runs and no file is left,
// whole or partial.
TEST_F(ExportActions, DestroyingTheProcessorDuringARenderStopsTheExport)
{
    setParameter(*processor, "synth.length", 1.0f);
    // 192 kHz and the 12 s length make the Ultra render long enough that the short sleep below
    // lands inside it.
    processor->setRateAndBufferSizeDetails(192000.0, 512);
    processor->prepareToPlay(192000.0, 512);
    ASSERT_EQ(audioExportRequest(*processor)->durationSeconds, 12.0);
    std::vector<ExportOutcome> outcomes;
    auto receiver = std::make_unique<juce::Component>();
    ASSERT_TRUE(startAudioExport(*processor, ostrel::WaveEncoding::Float32, *receiver,
                                 [&outcomes](const ExportOutcome& outcome) { outcomes.push_back(outcome); })
                    .started);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // well into the render

    // The component goes first, then the processor, whose destructor must stop the job. Pending
    // messages are then flushed to show that no callback was left queued.
    receiver.reset();
    processor.reset();
    dispatchPendingMessages();
    EXPECT_TRUE(outcomes.empty());
    // This also holds if the folder was never created, since entries returns nothing for a missing
    // folder.
    EXPECT_TRUE(entries(home.exportFolder()).empty());
}

// Two plug-in instances export the same sound into the one folder at the same moment.
TEST_F(ExportActions, TwoProcessorsExportingAtOnceKeepAllEightFiles)
{
    auto other = std::make_unique<GravloxProcessor>();
    setParameter(*processor, "synth.length", 0.05f);
    setParameter(*other, "synth.length", 0.05f);
    // Both processors get the same length, so one request from the first describes both sounds and
    // serves for the expected bytes.
    const auto request = audioExportRequest(*processor);

    Receiver first;
    Receiver second;
    ASSERT_TRUE(startAudioExport(*processor, ostrel::WaveEncoding::Float32, first.component, first.callback())
                    .started);
    ASSERT_TRUE(
        startAudioExport(*other, ostrel::WaveEncoding::Float32, second.component, second.callback()).started);
    // Both exports start before either outcome is dispatched, so their jobs can write into the
    // folder at the same time.
    ASSERT_TRUE(
        dispatchMessagesUntil([&] { return first.outcomes.size() == 1 && second.outcomes.size() == 1; }));

    ASSERT_TRUE(first.outcomes[0].succeeded) << first.outcomes[0].statusText;
    ASSERT_TRUE(second.outcomes[0].succeeded) << second.outcomes[0].statusText;
    juce::StringArray all = first.outcomes[0].files;
    all.addArray(second.outcomes[0].files);
    // Removing duplicates before counting shows that the two sets share no path.
    all.removeDuplicates(false);
    EXPECT_EQ(all.size(), 8);
    EXPECT_EQ(entries(home.exportFolder()).size(), 8u);

    const auto expected = expectedStemFiles(*request, ostrel::WaveEncoding::Float32);
    expectFilesHold(first.outcomes[0].files, expected);
    expectFilesHold(second.outcomes[0].files, expected);
}

// On a small full disk the set that does not fit leaves nothing behind, the status says why and
// where, and a later set's four files share one number.
TEST_F(ExportActions, ASetThatDoesNotFitLeavesNothing)
{
    // Mounting needs root, so the test is skipped elsewhere, and also wherever mounting is
    // refused.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs as the export folder";
    const fs::path folder = home.exportFolder();
    fs::create_directories(folder);
    if (::mount("gravlox-full-disk", folder.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount
    {
        fs::path mountPoint;
        // The lazy detach lets the unmount succeed even if something still uses the mount; it runs
        // when the test body ends, before the fixture's home is torn down.
        ~Unmount() { ::umount2(mountPoint.c_str(), MNT_DETACH); }
    } unmount{folder};

    // 0.25 s stems at 44.1 kHz in float: about 88 KB a file, 353 KB a set; two sets fit in 1 MiB.
    setParameter(*processor, "synth.length", 0.0f);
    std::vector<ExportOutcome> outcomes;
    for (int i = 0; i < 3; ++i)
        outcomes.push_back(
            exportStems(*audioExportRequest(*processor), ostrel::WaveEncoding::Float32, folder, notCancelled));
    ASSERT_TRUE(outcomes[0].succeeded) << outcomes[0].statusText;
    ASSERT_TRUE(outcomes[1].succeeded) << outcomes[1].statusText;
    EXPECT_FALSE(outcomes[2].succeeded);
    // The third set does not fit in what is left of 1 MiB. It fails as a whole, and the status
    // names the shortened folder path and the cause.
    EXPECT_EQ(outcomes[2].statusText, "Could not write all audio stems to " + juce::String(shortenedPath(folder)) +
                                          ": the disk is full. Nothing of this export was kept.");
    EXPECT_TRUE(outcomes[2].files.isEmpty());
    // Two whole sets make 8 files; the failed set left neither partial nor temporary files.
    EXPECT_EQ(entries(folder).size(), 8u) << "no partial set and no hidden file";

    const ExportOutcome midi = exportPattern(ostrel::PatternState{}, 120.0, folder);
    // The small MIDI file may still fit in the space left, so either success or the stated failure
    // text is accepted.
    EXPECT_TRUE(midi.succeeded || midi.statusText.startsWith("Could not write the MIDI file to ")) << midi.statusText;

    for (const auto& file : outcomes[0].files)
        fs::remove(file.toStdString());
    const ExportOutcome next =
        exportStems(*audioExportRequest(*processor), ostrel::WaveEncoding::Float32, folder, notCancelled);
    ASSERT_TRUE(next.succeeded) << next.statusText;
    EXPECT_EQ(next.files, pathsIn(folder, {"gravlox-main-32f.wav", "gravlox-clean-sub-32f.wav",
                                           "gravlox-character-32f.wav", "gravlox-transient-32f.wav"}));
}

} // namespace
} // namespace gravlox
