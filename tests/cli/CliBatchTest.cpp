/*
 * Runs the render tool with --all-presets in a temporary folder and checks the batch as a whole.
 * Each factory preset gets its own numbered folder. Each finished preset writes one progress line
 * to standard error. The bytes written match what the same request gives when computed in the
 * test, and do not change with --jobs. An existing file or a blocking path stops the run with exit
 * code 1 and a message naming it. The helpers build the folder names and argument lists that all
 * these tests share.
 */
#include "cli/CliRunner.h"
#include "cli/ExpectedFiles.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

namespace ostrel::testing
{
namespace
{

namespace fs = std::filesystem;

// A preset's folder name is its one-based number in three digits, a space, then its name: index 4
// gives "005 " plus factoryPresetName(4), which is "005 Clean 05" in the failure test.
std::string folderName(std::size_t index)
{
    char number[8];
    std::snprintf(number, sizeof number, "%03zu ", index + 1);
    return number + factoryPresetName(index);
}

std::vector<std::string> allFolderNames()
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < factoryPresetCount(); ++i)
        names.push_back(folderName(i));
    return names;
}

// Short preview renders keep 140 presets quick; the byte comparison in the first test sets the
// same duration and quality on its request, so the two must change together.
const std::vector<std::string> kQuickRender = {"--duration", "0.02", "--quality", "preview"};

// Every batch run writes all presets into `out` with the quick render options, and each test's own
// extras go last.
std::vector<std::string> batch(const std::string& out, std::vector<std::string> extra)
{
    std::vector<std::string> arguments = {"--all-presets", "--out", out};
    arguments.insert(arguments.end(), kQuickRender.begin(), kQuickRender.end());
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

TEST(CliBatch, EveryPresetRendersIntoItsOwnNumberedFolder)
{
    TemporaryFolder folder;
    const CliResult result = runCli(batch("pack", {"--jobs", "3"}), folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Rendered 140 presets into pack\n");

    // Progress: one line per finished preset when standard error is not a terminal.
    const std::vector<std::string> progress = splitLines(result.err);
    // Standard error is captured, not a terminal, so there is one line per preset, numbered in
    // finishing order. With three jobs the names can come in any order, so only the set of 140
    // distinct names is checked.
    ASSERT_EQ(progress.size(), 140u);
    std::set<std::string> reported;
    for (std::size_t i = 0; i < progress.size(); ++i)
    {
        const std::string prefix = "Rendered " + std::to_string(i + 1) + "/140: ";
        // rfind with position 0 returns 0 only when the line starts with the prefix.
        ASSERT_EQ(progress[i].rfind(prefix, 0), 0u) << progress[i];
        reported.insert(progress[i].substr(prefix.size()));
    }
    EXPECT_EQ(reported.size(), 140u);

    std::vector<std::string> expectedFolders = allFolderNames();
    std::sort(expectedFolders.begin(), expectedFolders.end());
    // Both lists are sorted before comparison, so folderEntries is expected to return names in
    // sorted order.
    EXPECT_EQ(folderEntries(folder / "pack"), expectedFolders);
    const auto names = stemFileNames(WaveEncoding::Float32);
    std::vector<std::string> sortedNames(names.begin(), names.end());
    std::sort(sortedNames.begin(), sortedNames.end());
    for (const std::string& name : expectedFolders)
        EXPECT_EQ(folderEntries(folder / "pack" / name), sortedNames) << name;

    // The first, a middle and the last preset are compared byte for byte against stem files
    // computed in the test from the same request.
    for (std::size_t index : {std::size_t{0}, std::size_t{77}, std::size_t{139}})
    {
        SCOPED_TRACE(folderName(index));
        auto request = defaultRequest(makeFactoryPreset(index).patch);
        request->durationSeconds = 0.02;
        request->quality = Quality::Preview;
        const auto expected = expectedStemFiles(*request, WaveEncoding::Float32);
        for (std::size_t stem = 0; stem < names.size(); ++stem)
            EXPECT_TRUE(readBytes(folder / "pack" / folderName(index) / names[stem]) == expected[stem])
                << names[stem];
    }
}

TEST(CliBatch, FilesDoNotDependOnTheNumberOfJobs)
{
    TemporaryFolder folder;
    ASSERT_EQ(runCli(batch("one", {"--jobs", "1", "--midi", "--stems", "--encoding", "24bit"}), folder.path())
                  .exitCode,
              0);
    ASSERT_EQ(
        runCli(batch("four", {"--jobs", "4", "--midi", "--stems", "--encoding", "24bit"}), folder.path())
            .exitCode,
        0);
    std::size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "one"))
    {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), folder / "one");
        EXPECT_EQ(readBytes(entry.path()), readBytes(folder / "four" / relative)) << relative;
        ++compared;
    }
    // With --midi and --stems, each of the 140 folders is expected to hold five files. The count
    // also catches files missing from "one".
    EXPECT_EQ(compared, 140u * 5u);
}

TEST(CliBatch, PatternsOfEveryPreset)
{
    TemporaryFolder folder;
    const CliResult result =
        runCli({"--all-presets", "--out", "patterns", "--midi", "--tempo", "96"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (std::size_t index = 0; index < factoryPresetCount(); ++index)
    {
        const fs::path folderPath = folder / "patterns" / folderName(index);
        EXPECT_EQ(folderEntries(folderPath), (std::vector<std::string>{"gravlox-pattern.mid"}));
        EXPECT_EQ(readBytes(folderPath / "gravlox-pattern.mid"),
                  expectedPatternFile(makeFactoryPreset(index).patch, 96.0))
            << folderName(index);
    }
}

TEST(CliBatch, ExistingFileStopsTheBatchBeforeAnythingIsRendered)
{
    TemporaryFolder folder;
    fs::create_directories(folder / "pack" / "003 Clean 03");
    // Preset 3's folder already holds one of its stems, so the run must stop before rendering
    // anything: pack gets no other folder and the file keeps its four bytes.
    writeText(folder / "pack" / "003 Clean 03" / "gravlox-transient-32f.wav", "keep");

    const CliResult result = runCli(batch("pack", {}), folder.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "gravlox-render: 'pack/003 Clean 03/gravlox-transient-32f.wav' already exists "
                          "(--overwrite replaces it)\n");
    EXPECT_TRUE(result.out.empty());
    EXPECT_EQ(folderEntries(folder / "pack"), (std::vector<std::string>{"003 Clean 03"}));
    EXPECT_EQ(folderEntries(folder / "pack" / "003 Clean 03"),
              (std::vector<std::string>{"gravlox-transient-32f.wav"}));

    ASSERT_EQ(runCli(batch("pack", {"--overwrite"}), folder.path()).exitCode, 0);
    EXPECT_EQ(folderEntries(folder / "pack").size(), 140u);
    // A size other than 4 shows that --overwrite replaced the file.
    EXPECT_NE(readBytes(folder / "pack" / "003 Clean 03" / "gravlox-transient-32f.wav").size(), 4u);
}

TEST(CliBatch, FailureMidwayStopsWithAMessageNamingThePreset)
{
    TemporaryFolder folder;
    fs::create_directories(folder / "pack");
    // A plain file where preset 5's folder belongs makes folder creation fail partway through.
    // With one job, presets 1 to 4 finish first, so there are four progress lines and the error is
    // the fifth line.
    writeText(folder / "pack" / "005 Clean 05", "a file where the preset's folder belongs");

    const CliResult result = runCli(batch("pack", {"--jobs", "1"}), folder.path());
    EXPECT_EQ(result.exitCode, 1);
    // The tool must exit with a code, not be killed by a signal.
    EXPECT_EQ(result.signal, 0);
    const std::vector<std::string> lines = splitLines(result.err);
    ASSERT_EQ(lines.size(), 5u) << result.err;
    EXPECT_EQ(lines[3], "Rendered 4/140: Clean 04");
    EXPECT_EQ(
        lines[4].rfind(
            "gravlox-render: preset 5 (Clean 05): cannot create the output folder 'pack/005 Clean 05': ", 0),
        0u)
        << lines[4];
    EXPECT_TRUE(result.out.empty());
    // The folders of presets 1 to 4 stay in place; the fifth entry is the blocking file itself.
    EXPECT_EQ(folderEntries(folder / "pack"),
              (std::vector<std::string>{"001 Clean 01", "002 Clean 02", "003 Clean 03", "004 Clean 04",
                                        "005 Clean 05"}));
}

} // namespace
} // namespace ostrel::testing
