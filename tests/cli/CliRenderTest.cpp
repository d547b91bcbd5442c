/*
 * End-to-end tests of the gravlox-render program: each test runs the built binary through runCli
 * inside a fresh TemporaryFolder and checks its exit status, its standard output and error, and
 * the files it leaves. Rendered stems are compared byte for byte with expectedStemFiles for an
 * OfflineRenderRequest built by hand, so any option the program drops or misreads shows up as a
 * mismatch. Patches come from factory presets by index, or from state files the test writes with
 * serializeState and reads back with restoreSavedState, so both sides render the same restored
 * patch. Several failure cases also check that the output folder stays absent or unchanged.
 */
#include "cli/CliRunner.h"
#include "cli/ExpectedFiles.h"
#include "export/StemClipNote.h"
#include "model/ParameterCatalogue.h"
#include "presets/FactoryPresets.h"
#include "state/PatchReader.h"
#include "state/PatchWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sys/stat.h>

namespace ostrel::testing
{
namespace
{

namespace fs = std::filesystem;

// Zero-based index of the factory preset named "Short Punch 01"; the program numbers presets from
// 1, so the same preset is "--preset 25".
constexpr std::size_t kShortPunch01 = 24;

// Keeps only the patch of the factory preset, so tests can build the matching request with
// defaultRequest.
PatchState presetPatch(std::size_t index)
{
    return makeFactoryPreset(index).patch;
}

// Joins each name onto a relative folder the way the program prints written files, e.g. "stems"
// and "gravlox-main-32f.wav" give "stems/gravlox-main-32f.wav" on POSIX.
std::vector<std::string> pathsIn(const std::string& folder, const std::vector<std::string>& names)
{
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back((fs::path(folder) / name).string());
    return paths;
}

// Checks the four stem files in a folder against the library's own render of the same request:
// header fields first, so a wrong format is reported clearly, then the exact bytes.
void expectStems(const fs::path& folder, const OfflineRenderRequest& request, WaveEncoding encoding)
{
    const auto expected = expectedStemFiles(request, encoding);
    const auto names = stemFileNames(encoding);
    // Frame count of the full render, rounded up: 1 s at 44100 Hz gives 44100 frames, so a stereo
    // float data chunk may hold at most 44100 * 2 * 4 = 352800 bytes.
    const auto frames = static_cast<std::uint32_t>(std::ceil(request.durationSeconds * request.sampleRate));
    const std::uint32_t bytesPerSample = encoding == WaveEncoding::Float32 ? 4 : 3;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        const std::vector<std::uint8_t> file = readBytes(folder / names[i]);
        WaveHeader header;
        ASSERT_TRUE(readWaveHeader(file, header));
        // In the WAVE format, format tag 3 is IEEE float and 1 is integer PCM.
        EXPECT_EQ(header.format, encoding == WaveEncoding::Float32 ? 3 : 1);
        EXPECT_EQ(header.channels, 2);
        EXPECT_EQ(header.sampleRate, static_cast<std::uint32_t>(request.sampleRate));
        EXPECT_EQ(header.bitsPerSample, bytesPerSample * 8);
        // Cut after the set's last audible sample: never longer than the render, the same for all four.
        EXPECT_LE(header.dataBytes, frames * 2 * bytesPerSample);
        // Every file is compared with the size of the first expected file, so all stems must share
        // one length.
        EXPECT_EQ(file.size(), expected[0].size());
        // Exact byte equality: header, sample encoding and cut point must all agree with the
        // library.
        EXPECT_TRUE(file == expected[i]) << "the file differs from the library's render";
    }
}

// Stem names in the order folderEntries reports them, since that helper sorts its result.
std::vector<std::string> sorted(std::array<std::string, 4> names)
{
    std::vector<std::string> list(names.begin(), names.end());
    std::sort(list.begin(), list.end());
    return list;
}

// With only --preset and --out the program renders stems at the defaults, prints each written path
// on its own line in stemFileNames order, and writes nothing else into the folder.
TEST(CliRender, PresetByNameGivesTheFourStemsAtTheDefaults)
{
    TemporaryFolder folder;
    // Guards the index constant: if the preset list is reordered, the test fails here instead of
    // comparing against the wrong preset.
    ASSERT_EQ(factoryPresetName(kShortPunch01), "Short Punch 01");
    const CliResult result = runCli({"--preset", "Short Punch 01", "--out", "stems"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.empty());
    const auto names = stemFileNames(WaveEncoding::Float32);
    EXPECT_EQ(splitLines(result.out), pathsIn("stems", {names.begin(), names.end()}));
    EXPECT_EQ(folderEntries(folder / "stems"), sorted(names));

    // defaultRequest must hold the same defaults the program uses when no render option is given;
    // otherwise the byte comparison fails.
    const auto request = defaultRequest(presetPatch(kShortPunch01));
    expectStems(folder / "stems", *request, WaveEncoding::Float32);
}

// Number 25 and the name "Short Punch 01" must give identical stems and a different preset must
// not, so the comparison would catch a program that ignores --preset.
TEST(CliRender, PresetNumberSelectsTheSamePresetAsItsName)
{
    TemporaryFolder folder;
    // A short duration keeps the three renders quick; only equality between them matters here.
    ASSERT_EQ(runCli({"--preset", "25", "--out", "by-number", "--duration", "0.1"}, folder.path()).exitCode,
              0);
    ASSERT_EQ(runCli({"--preset", "Short Punch 01", "--out", "by-name", "--duration", "0.1"}, folder.path())
                  .exitCode,
              0);
    ASSERT_EQ(
        runCli({"--preset", "Last Light", "--out", "last", "--duration", "0.1"}, folder.path()).exitCode, 0);
    for (const std::string& name : stemFileNames(WaveEncoding::Float32))
    {
        EXPECT_EQ(readBytes(folder / "by-number" / name), readBytes(folder / "by-name" / name)) << name;
        EXPECT_NE(readBytes(folder / "by-number" / name), readBytes(folder / "last" / name)) << name;
    }
}

// Renders with every stem option moved from its default, including the --name=value form and a
// nested output folder the program must create, then rebuilds the same request by hand.
TEST(CliRender, EveryStemOptionReachesTheRender)
{
    TemporaryFolder folder;
    const CliResult result = runCli({"--preset", "Deep 03", "--out=deep/nested", "--note=40", "--velocity",
                                     "0.5", "--accent", "off", "--rate", "44100", "--duration", "0.2",
                                     "--quality", "standard", "--encoding", "24bit", "--stems"},
                                    folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The 24bit encoding gives the files different names, so this also shows --encoding was read.
    EXPECT_EQ(folderEntries(folder / "deep" / "nested"), sorted(stemFileNames(WaveEncoding::Pcm24)));

    auto request = defaultRequest(presetPatch(10));
    ASSERT_EQ(factoryPresetName(10), "Deep 03");
    request->note = 40;
    request->velocity = 0.5f;
    request->accent = false;
    request->sampleRate = 44100.0;
    request->durationSeconds = 0.2;
    request->quality = Quality::Standard;
    expectStems(folder / "deep" / "nested", *request, WaveEncoding::Pcm24);

    // Each option on its own changes the result.
    const std::vector<std::vector<std::string>> variations = {
        {"--note", "41"}, {"--velocity", "0.6"}, {"--accent", "on"}, {"--quality", "ultra"}};
    // Each pass keeps the base options and swaps in the one varied value; for {"--note", "41"} the
    // pairs become --note 41 --velocity 0.5 --accent off --quality standard.
    for (const auto& variation : variations)
    {
        // --overwrite is needed because every pass writes into the same "variation" folder.
        std::vector<std::string> arguments = {"--preset",   "Deep 03", "--out",      "variation",
                                              "--rate",     "44100",   "--duration", "0.2",
                                              "--encoding", "24bit",   "--overwrite"};
        std::vector<std::string> base = {"--note",   "40",  "--velocity", "0.5",
                                         "--accent", "off", "--quality",  "standard"};
        for (std::size_t i = 0; i < base.size(); i += 2)
        {
            arguments.push_back(base[i]);
            arguments.push_back(base[i] == variation[0] ? variation[1] : base[i + 1]);
        }
        ASSERT_EQ(runCli(arguments, folder.path()).exitCode, 0);
        // Only the main stem is compared; a difference there shows the changed option reached the
        // render.
        EXPECT_NE(readBytes(folder / "variation" / "gravlox-main-24bit.wav"),
                  readBytes(folder / "deep" / "nested" / "gravlox-main-24bit.wav"))
            << variation[0];
    }
}

// A state file renders its own patch; the file name holds a space and must still reach the program
// as one argument.
TEST(CliRender, SavedStateFileRendersItsPatch)
{
    TemporaryFolder folder;
    // Tune, length, drive and seed are moved from their defaults so the render depends on the
    // state file's contents.
    auto patch = std::make_unique<PatchState>(PatchState::makeDefault());
    patch->parameters[parameterIndex(ParameterId::SynthTune)] = 0.7f;
    patch->parameters[parameterIndex(ParameterId::SynthLength)] = 0.02f;
    patch->parameters[parameterIndex(ParameterId::ToneDrive)] = 0.9f;
    patch->randomSeed = 99;
    patch->name = "My 808";
    const std::string document = serializeState(*patch);
    writeText(folder / "my 808.json", document);

    const CliResult result = runCli({"--state", "my 808.json", "--out", "export"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;

    // The expected stems use the patch as restored from the same document, so they follow what the
    // reader keeps rather than the in-memory patch.
    auto restored = std::make_unique<PatchState>();
    ASSERT_EQ(restoreSavedState(document, *restored).status, StateRestoreStatus::ok);
    expectStems(folder / "export", *defaultRequest(*restored), WaveEncoding::Float32);
}

// Each bad state file must end the program with status 1, no signal, one error line and no output
// folder.
TEST(CliRender, UnreadableOrInvalidStateFilesReportWhy)
{
    TemporaryFolder folder;
    const std::string newerSchema = "{\"schemaVersion\": 9}";
    struct Case
    {
        std::string file;
        std::string contents; // written unless the file is special
        std::string message;
    };
    // Messages for files that fail to restore are taken from restoreSavedState itself, so the test
    // follows the reader's wording and checks only the prefix the program adds.
    std::vector<Case> cases = {
        {"broken.json", "{\"schemaVersion\": 3, \"parameters\": [", ""},
        {"empty.json", "", ""},
        {"newer.json", newerSchema, ""},
        {"notes.txt", "just some text", ""},
    };
    for (Case& c : cases)
    {
        writeText(folder / c.file, c.contents);
        auto patch = std::make_unique<PatchState>();
        const StateRestoreResult expected = restoreSavedState(c.contents, *patch);
        // Guards the cases: each must really fail to restore, or the expected message would be
        // meaningless.
        ASSERT_NE(expected.status, StateRestoreStatus::ok);
        c.message = "cannot use the state file '" + c.file + "': " + expected.message;
    }
    // A folder, an absent file and an oversized file fail while reading, so their messages are
    // written out here instead of coming from restoreSavedState.
    fs::create_directory(folder / "folder.json");
    cases.push_back({"folder.json", "", "cannot read the state file 'folder.json': it is a folder"});
    cases.push_back(
        {"missing.json", "", "cannot read the state file 'missing.json': No such file or directory"});
    // 17 MiB of spaces is above the 16 MiB limit named in the message.
    writeText(folder / "huge.json", std::string(17u * 1024u * 1024u, ' '));
    cases.push_back({"huge.json", "", "cannot read the state file 'huge.json': it is larger than 16 MiB"});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const CliResult result = runCli({"--state", c.file, "--out", "export"}, folder.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.signal, 0);
        EXPECT_TRUE(result.out.empty());
        // rfind at position 0 is a prefix test: the message must start the error text.
        EXPECT_EQ(result.err.rfind("gravlox-render: " + c.message, 0), 0u) << result.err;
        EXPECT_EQ(splitLines(result.err).size(), 1u);
        // The state file is checked before the output folder is made.
        EXPECT_FALSE(fs::exists(folder / "export"));
    }
}

// The pattern file carries the pattern as it plays: length, rate and swing follow the sequencer
// parameters even where the stored pattern fields disagree.
TEST(CliRender, MidiWritesThePatternAsPlayedAtTheGivenTempo)
{
    TemporaryFolder folder;
    auto patch = std::make_unique<PatchState>(PatchState::makeDefault());
    // Steps 20 and 21 lie beyond the stored length of 16 but within the 32 steps set by the
    // sequencer length, so they reach the file only if the parameter wins.
    patch->pattern.length = 16;
    patch->pattern.rateIndex = 2;
    patch->parameters[parameterIndex(ParameterId::SequencerLength)] = 31.0f / 63.0f; // 32 steps
    patch->parameters[parameterIndex(ParameterId::SequencerRate)] = 0.2f;            // 1/8
    patch->parameters[parameterIndex(ParameterId::SequencerSwing)] = 0.5f;
    patch->pattern.steps[20].active = 1;
    patch->pattern.steps[21].active = 1;
    patch->pattern.steps[21].repeats = 3;
    writeText(folder / "pattern.json", serializeState(*patch));
    auto restored = std::make_unique<PatchState>();
    // The expected file is built from the restored patch, as the program sees it after reading the
    // state file.
    ASSERT_EQ(restoreSavedState(serializeState(*patch), *restored).status, StateRestoreStatus::ok);

    CliResult result =
        runCli({"--state", "pattern.json", "--out", "midi", "--midi", "--tempo", "140"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(splitLines(result.out), (std::vector<std::string>{"midi/gravlox-pattern.mid"}));
    EXPECT_EQ(folderEntries(folder / "midi"), (std::vector<std::string>{"gravlox-pattern.mid"}));
    EXPECT_EQ(readBytes(folder / "midi" / "gravlox-pattern.mid"), expectedPatternFile(*restored, 140.0));
    // Guards the test: the tempo must change the file, or the check at 140 bpm would prove
    // nothing.
    EXPECT_NE(expectedPatternFile(*restored, 140.0), expectedPatternFile(*restored, 120.0));

    // Stems and pattern together; the pattern at the default 120 bpm.
    result = runCli({"--preset", "Trap 01", "--out", "both", "--midi", "--stems", "--duration", "0.05"},
                    folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> expectedNames = sorted(stemFileNames(WaveEncoding::Float32));
    // Sorted stems run character, clean-sub, main, transient; "gravlox-pattern.mid" sorts after
    // "gravlox-main" and before "gravlox-transient", so it goes at index 3.
    expectedNames.insert(expectedNames.begin() + 3, "gravlox-pattern.mid");
    EXPECT_EQ(folderEntries(folder / "both"), expectedNames);
    // Four stem paths plus the pattern path.
    EXPECT_EQ(splitLines(result.out).size(), 5u);
    ASSERT_EQ(factoryPresetName(64), "Trap 01");
    EXPECT_EQ(readBytes(folder / "both" / "gravlox-pattern.mid"),
              expectedPatternFile(presetPatch(64), 120.0));
}

// The character path of "Trap 01" peaks far beyond full scale: the 24-bit stems say which stems
// clip, the float stems keep the peaks and need no notice.
TEST(CliRender, TwentyFourBitStemsThatClipAreNamed)
{
    // Trap 01 is rendered through the library first, so the expected notice is built from the
    // library's clip check and pcm24ClipNote.
    TemporaryFolder folder;
    ASSERT_EQ(factoryPresetName(64), "Trap 01");
    auto request = defaultRequest(presetPatch(64));
    request->durationSeconds = 1.0;
    RenderedStems stems;
    ASSERT_TRUE(renderOffline(*request, stems, nullptr));
    // Order main, clean sub, character, transient, as pcm24ClipNote receives it.
    const std::array<bool, 4> clipped = {clipsInPcm24(stems.main), clipsInPcm24(stems.cleanSub),
                                         clipsInPcm24(stems.character), clipsInPcm24(stems.transient)};
    ASSERT_TRUE(clipped[2]) << "the character stem of Trap 01 peaks above full scale";

    CliResult result = runCli(
        {"--preset", "Trap 01", "--out", "pcm", "--duration", "1", "--encoding", "24bit"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(splitLines(result.out).size(), 4u);
    // The clip notice is a warning only: the exit status stays 0 and all four files are still
    // written.
    EXPECT_EQ(result.err, "gravlox-render: " + pcm24ClipNote(clipped) + "\n");

    result = runCli({"--preset", "Trap 01", "--out", "float", "--duration", "1"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    // Same 1 s request as above, so the float files must match exactly while standard error stays
    // empty.
    expectStems(folder / "float", *request, WaveEncoding::Float32);
}

// A run stops at the first existing output file and writes none of the others; with --overwrite it
// replaces files while keeping their permission bits.
TEST(CliRender, ExistingFilesAreKeptUnlessOverwriteIsAsked)
{
    TemporaryFolder folder;
    const std::vector<std::string> render = {"--preset", "Clean 01", "--out", "out", "--duration", "0.05"};
    ASSERT_EQ(runCli(render, folder.path()).exitCode, 0);
    const fs::path out = folder / "out";
    // Leaves only the character stem, replaced by a small file with distinct permissions, so the
    // conflict is found on that single file.
    for (const char* name :
         {"gravlox-main-32f.wav", "gravlox-clean-sub-32f.wav", "gravlox-transient-32f.wav"})
        fs::remove(out / name);
    writeText(out / "gravlox-character-32f.wav", "mine");
    ::chmod((out / "gravlox-character-32f.wav").c_str(), 0600);

    CliResult result = runCli(render, folder.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "gravlox-render: 'out/gravlox-character-32f.wav' already exists (--overwrite replaces it)\n");
    EXPECT_TRUE(result.out.empty());
    EXPECT_EQ(folderEntries(out), (std::vector<std::string>{"gravlox-character-32f.wav"}))
        << "nothing is written once a conflict is found";
    EXPECT_EQ(readBytes(out / "gravlox-character-32f.wav"), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));

    std::vector<std::string> overwrite = render;
    overwrite.push_back("--overwrite");
    result = runCli(overwrite, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Index 0 is "Clean 01", the preset named in the runs above.
    auto request = defaultRequest(presetPatch(0));
    request->durationSeconds = 0.05;
    expectStems(out, *request, WaveEncoding::Float32);
    EXPECT_EQ(folderEntries(out), sorted(stemFileNames(WaveEncoding::Float32)))
        << "no temporary files are left";
    struct stat info
    {
    };
    ASSERT_EQ(::stat((out / "gravlox-character-32f.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a replaced file keeps its permissions";

    // The pattern file follows the same rule.
    ASSERT_EQ(runCli({"--preset", "1", "--out", "out", "--midi"}, folder.path()).exitCode, 0);
    result = runCli({"--preset", "2", "--out", "out", "--midi"}, folder.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "gravlox-render: 'out/gravlox-pattern.mid' already exists (--overwrite replaces it)\n");
}

// Output locations that cannot be made fail with status 1 and one line; messages are matched by
// prefix because the system's error text follows them.
TEST(CliRender, OutputThatCannotBeCreatedIsReported)
{
    TemporaryFolder folder;
    writeText(folder / "plain-file", "x");
    // A folder carrying a stem's file name blocks that one stem.
    fs::create_directories(folder / "taken" / "gravlox-transient-32f.wav");
    struct Case
    {
        std::string out;
        std::string message;
    };
    const Case cases[] = {
        {"plain-file", "cannot create the output folder 'plain-file': "},
        {"plain-file/sub", "cannot create the output folder 'plain-file/sub': "},
        {"/proc/gravlox-cannot-exist", "cannot create the output folder '/proc/gravlox-cannot-exist': "},
        {"taken", "cannot write 'taken/gravlox-transient-32f.wav': a folder of that name exists"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.out);
        const CliResult result =
            runCli({"--preset", "1", "--out", c.out, "--duration", "0.05"}, folder.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.err.rfind("gravlox-render: " + c.message, 0), 0u) << result.err;
        EXPECT_EQ(splitLines(result.err).size(), 1u);
    }
    // The blocking folder is untouched and no other stem was written beside it.
    EXPECT_EQ(folderEntries(folder / "taken"), (std::vector<std::string>{"gravlox-transient-32f.wav"}));
}

} // namespace
} // namespace ostrel::testing
