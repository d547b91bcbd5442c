/*
 * Tests of the renderer's command-line contract as seen from outside: help text, the preset
 * listing, usage errors and unknown presets. Each test runs the built program in a fresh
 * TemporaryFolder and checks the exit status, both output streams and, where relevant, that the
 * folder stays empty. Status 2 marks misuse of the options, 1 a well-formed request that cannot be
 * met, and 0 success, including help.
 */
#include "cli/CliRunner.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace ostrel::testing
{
namespace
{

// --help wins over any other argument, even an unknown option, and the text must mention every
// option, output file name, quality name and the exit status section.
TEST(CliUsage, HelpDocumentsEveryOptionAndMode)
{
    TemporaryFolder folder;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--preset", "1", "--help"}, {"--bogus", "--help"}})
    {
        const CliResult result = runCli(arguments, folder.path());
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.err.empty());
        for (const char* text : {"--list-presets",
                                 "--preset",
                                 "--state",
                                 "--all-presets",
                                 "--out",
                                 "--overwrite",
                                 "--stems",
                                 "--midi",
                                 "--note",
                                 "--velocity",
                                 "--accent",
                                 "--rate",
                                 "--duration",
                                 "--quality",
                                 "--encoding",
                                 "--tempo",
                                 "--jobs",
                                 "gravlox-main-32f.wav",
                                 "gravlox-clean-sub-32f.wav",
                                 "gravlox-character-32f.wav",
                                 "gravlox-transient-32f.wav",
                                 "-24bit.wav",
                                 "gravlox-pattern.mid",
                                 "preview",
                                 "standard",
                                 "ultra",
                                 "Exit status"})
        {
            EXPECT_NE(result.out.find(text), std::string::npos) << text;
        }
    }
    // Help never writes into the working folder.
    EXPECT_TRUE(folderEntries(folder.path()).empty());
}

TEST(CliUsage, ListPresetsPrintsNumberCategoryAndNameOfEveryPreset)
{
    TemporaryFolder folder;
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1); // no user presets here
    const CliResult result = runCli({"--list-presets"}, folder.path());
    ASSERT_EQ(result.exitCode, 0);
    const std::vector<std::string> lines = splitLines(result.out);
    // 140 lines and no more shows no user preset heading was added.
    ASSERT_EQ(lines.size(), 140u);
    ASSERT_EQ(factoryPresetCount(), 140u);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        // Each line is the 1-based number, the category and the name separated by tabs, e.g. index
        // 0 gives "1\tClean\tClean 01".
        const std::string expected = std::to_string(i + 1) + "\t" + std::string(factoryPresetCategory(i)) +
                                     "\t" + factoryPresetName(i);
        EXPECT_EQ(lines[i], expected);
    }
    EXPECT_EQ(lines.front(), "1\tClean\tClean 01");
    EXPECT_EQ(lines.back(), "140\tZarur Edazuzo\tLast Light");
}

// Every usage error: exit status 2, one line naming the problem plus a pointer to --help,
// nothing on standard output and nothing written.
TEST(CliUsage, BadUsageIsRefusedWithOneClearMessage)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Messages are matched by prefix, so a case may quote just the start of a longer message, such
    // as "--note must be".
    const std::vector<Case> cases = {
        {{}, "nothing to do: give --list-presets, --preset, --state or --all-presets"},
        {{"--out", "x"}, "nothing to do"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unexpected argument '-x'"},
        {{"--preset", "1", "--out", "x", "extra"}, "unexpected argument 'extra'"},
        {{"--preset"}, "--preset needs a value"},
        {{"--preset", "1", "--out"}, "--out needs a value"},
        {{"--preset", "--out", "x"}, "--preset needs a value"},
        {{"--preset", "1", "--out", "x", "--note", "36", "--note", "37"}, "--note is given more than once"},
        {{"--midi=yes", "--preset", "1", "--out", "x"}, "--midi takes no value"},
        {{"--preset", "1", "--state", "s.json", "--out", "x"}, "choose only one of"},
        {{"--list-presets", "--all-presets"}, "choose only one of"},
        {{"--list-presets", "--out", "x"}, "--list-presets takes no other options"},
        {{"--preset", "1"}, "--out is required"},
        {{"--preset", "1", "--out="}, "--out needs a folder name"},
        {{"--preset=", "--out", "x"}, "--preset needs a number or a name"},
        {{"--state=", "--out", "x"}, "--state needs a file name"},
        {{"--preset", "1", "--out", "x", "--note", "128"},
         "--note must be a whole number from 0 to 127, not '128'"},
        {{"--preset", "1", "--out", "x", "--note", "-1"}, "--note must be"},
        {{"--preset", "1", "--out", "x", "--note", "36.5"}, "--note must be"},
        {{"--preset", "1", "--out", "x", "--velocity", "0"},
         "--velocity must be a number above 0 and at most 1"},
        {{"--preset", "1", "--out", "x", "--velocity", "1.01"}, "--velocity must be"},
        {{"--preset", "1", "--out", "x", "--velocity", "nan"}, "--velocity must be"},
        {{"--preset", "1", "--out", "x", "--accent", "yes"}, "--accent must be on or off"},
        {{"--preset", "1", "--out", "x", "--rate", "7999"},
         "--rate must be a whole number of hertz from 8000 to 192000"},
        {{"--preset", "1", "--out", "x", "--rate", "192001"}, "--rate must be"},
        {{"--preset", "1", "--out", "x", "--rate", "44100.5"}, "--rate must be"},
        {{"--preset", "1", "--out", "x", "--rate", "48k"}, "--rate must be"},
        {{"--preset", "1", "--out", "x", "--duration", "0"},
         "--duration must be a number of seconds above 0 and at most 30"},
        {{"--preset", "1", "--out", "x", "--duration", "30.5"}, "--duration must be"},
        {{"--preset", "1", "--out", "x", "--duration", "-1"}, "--duration must be"},
        {{"--preset", "1", "--out", "x", "--duration", "inf"}, "--duration must be"},
        {{"--preset", "1", "--out", "x", "--duration", "1s"}, "--duration must be"},
        {{"--preset", "1", "--out", "x", "--quality", "high"},
         "--quality must be preview, standard or ultra"},
        {{"--preset", "1", "--out", "x", "--encoding", "16bit"}, "--encoding must be float or 24bit"},
        {{"--preset", "1", "--out", "x", "--midi", "--tempo", "19.9"},
         "--tempo must be a number of beats per minute from 20 to 400"},
        {{"--preset", "1", "--out", "x", "--midi", "--tempo", "401"}, "--tempo must be"},
        {{"--preset", "1", "--out", "x", "--tempo", "120"}, "--tempo applies only with --midi"},
        {{"--preset", "1", "--out", "x", "--midi", "--note", "40"},
         "--note applies only when stems are rendered"},
        {{"--preset", "1", "--out", "x", "--jobs", "2"}, "--jobs applies only with --all-presets"},
        {{"--all-presets", "--out", "x", "--jobs", "0"}, "--jobs must be a whole number from 1 to 64"},
        {{"--all-presets", "--out", "x", "--jobs", "65"}, "--jobs must be"},
    };
    TemporaryFolder folder;
    // One folder serves every case, so any case that wrongly wrote output leaves entries for the
    // final check.
    for (const Case& c : cases)
    {
        std::string joined;
        for (const std::string& argument : c.arguments)
            joined += argument + " ";
        SCOPED_TRACE(joined);
        const CliResult result = runCli(c.arguments, folder.path());
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty());
        const std::vector<std::string> lines = splitLines(result.err);
        ASSERT_EQ(lines.size(), 2u) << result.err;
        // Prefix match: the message may go on after the quoted text.
        EXPECT_TRUE(lines[0].starts_with("gravlox-render: " + c.message)) << lines[0];
        EXPECT_EQ(lines[1], "Try 'gravlox-render --help'.");
    }
    EXPECT_TRUE(folderEntries(folder.path()).empty());
}

// An unknown preset fails with status 1, not as a usage error; numbers outside 1 to 140, even one
// too large for 64 bits, are reported as numbers, and names must match exactly, including case and
// trailing spaces.
TEST(CliUsage, UnknownPresetIsReportedWithoutWritingAnything)
{
    struct Case
    {
        std::string preset;
        std::string message;
    };
    const Case cases[] = {
        {"0", "there is no preset number 0: presets are numbered 1 to 140"},
        {"141", "there is no preset number 141"},
        {"99999999999999999999999", "there is no preset number 99999999999999999999999"},
        {"clean 01", "no factory or user preset is named 'clean 01'"},
        {"Clean 01 ", "no factory or user preset is named 'Clean 01 '"},
    };
    TemporaryFolder folder;
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1); // no user presets here
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preset);
        const CliResult result = runCli({"--preset", c.preset, "--out", "out"}, folder.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err.rfind("gravlox-render: " + c.message, 0), 0u) << result.err;
        EXPECT_EQ(splitLines(result.err).size(), 1u);
    }
    // Nothing is written, not even the output folder.
    EXPECT_TRUE(folderEntries(folder.path()).empty());
}

} // namespace
} // namespace ostrel::testing
