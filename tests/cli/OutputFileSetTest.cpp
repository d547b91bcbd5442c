// A set of output files is written all or none, also against files that appear while it is
// being written.
#include "cli/CliRunner.h"
#include "cli/OutputFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using ostrel::cli::OutputFileSet;
using ostrel::testing::folderEntries;
using ostrel::testing::readBytes;
using ostrel::testing::TemporaryFolder;
using ostrel::testing::writeText;

// Every file added to a set in these tests holds these three bytes.
const std::vector<std::uint8_t> kNew = {'n', 'e', 'w'};

TEST(OutputFileSet, AFileThatAppearsBeforeTheMoveIsReplacedOnlyWithOverwrite)
{
    // Runs the same sequence once with overwrite off and once with it on; only the outcome is
    // expected to differ.
    for (const bool overwrite : {false, true})
    {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        TemporaryFolder folder;
        std::string error;
        std::vector<fs::path> written;
        {
            OutputFileSet set(overwrite);
            ASSERT_TRUE(set.add(folder / "a.wav", kNew, &error)) << error;
            ASSERT_TRUE(set.add(folder / "b.wav", kNew, &error)) << error;
            // The file appears after add has returned, so commit must detect the clash when it
            // moves files, not only when add checks.
            writeText(folder / "b.wav", "theirs"); // another run, between the check and the write
            // Commit should succeed exactly when overwrite is on.
            EXPECT_EQ(set.commit(written, &error), overwrite);
        }
        if (overwrite)
        {
            // The written list should hold the paths in the order they were added.
            EXPECT_EQ(written, (std::vector<fs::path>{folder / "a.wav", folder / "b.wav"}));
            EXPECT_EQ(readBytes(folder / "b.wav"), kNew);
            EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"a.wav", "b.wav"}));
        }
        else
        {
            std::string expected(1, '\'');
            expected.append((folder / "b.wav").string())
                .append("' already exists (--overwrite replaces it); the files of this set already in place "
                        "were removed or put back");
            EXPECT_EQ(error, expected);
            EXPECT_TRUE(written.empty());
            // a.wav was already moved into place before the clash, so it must be gone again; only
            // the other run's b.wav remains.
            EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"b.wav"}));
            EXPECT_EQ(readBytes(folder / "b.wav"), (std::vector<std::uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
        }
    }
}

// Destroying the set without calling commit must leave the folder as it was: no new file, no
// temporary file, and the existing file untouched.
TEST(OutputFileSet, ASetThatIsNotCommittedLeavesNothingBehind)
{
    TemporaryFolder folder;
    writeText(folder / "old.wav", "old");
    std::string error;
    {
        // Overwrite is on, yet old.wav must keep its content because nothing was committed.
        OutputFileSet set(true);
        ASSERT_TRUE(set.add(folder / "old.wav", kNew, &error)) << error;
        ASSERT_TRUE(set.add(folder / "new.wav", kNew, &error)) << error;
    }
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"old.wav"}));
    EXPECT_EQ(readBytes(folder / "old.wav"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

// A move that fails half-way (here: the second file's name is a folder) takes back the first.
TEST(OutputFileSet, AFailedMovePutsBackWhatItReplaced)
{
    TemporaryFolder folder;
    writeText(folder / "a.wav", "old");
    // Making b.wav a non-empty folder makes replacing it fail after a.wav has already been
    // replaced.
    fs::create_directories(folder / "b.wav" / "inside");
    std::string error;
    std::vector<fs::path> written;
    OutputFileSet set(true);
    ASSERT_TRUE(set.add(folder / "a.wav", kNew, &error)) << error;
    ASSERT_TRUE(set.add(folder / "b.wav", kNew, &error)) << error;
    EXPECT_FALSE(set.commit(written, &error));
    // Only the start of the message is checked, because the text that follows it can vary.
    EXPECT_NE(error.find("cannot replace '" + (folder / "b.wav").string()), std::string::npos) << error;
    EXPECT_EQ(readBytes(folder / "a.wav"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // a.wav must hold its old bytes again, the b.wav folder must still exist, and no temporary
    // files may remain.
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"a.wav", "b.wav"}));
}

} // namespace
