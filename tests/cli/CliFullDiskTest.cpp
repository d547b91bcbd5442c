// gravlox-render on a full disk writes a set of files whole or not at all. The disk is a
// small tmpfs the test mounts, which needs root; elsewhere the test is skipped.
#include "cli/CliRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using ostrel::testing::CliResult;
using ostrel::testing::folderEntries;
using ostrel::testing::readBytes;
using ostrel::testing::runCli;
using ostrel::testing::TemporaryFolder;

// A 1 MiB file system: two one-second float stems (384 kB each) fit, the third does not.
class SmallDisk : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        disk = folder / "disk";
        fs::create_directories(disk);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
        mounted = true;
    }

    void TearDown() override
    {
        if (mounted)
            ::umount2(disk.c_str(), MNT_DETACH);
    }

    static std::map<std::string, std::vector<std::uint8_t>> contentsOf(const fs::path& dir)
    {
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const auto& name : folderEntries(dir))
            files[name] = readBytes(dir / name);
        return files;
    }

    TemporaryFolder folder;
    fs::path disk;
    bool mounted = false;
};

TEST_F(SmallDisk, ASetThatDoesNotFitLeavesNothingAndTheFilesItWouldReplaceIntact)
{
    const std::vector<std::string> tooLong = {"--preset", "Clean 01", "--out", "disk/out", "--duration", "1"};
    CliResult result = runCli(tooLong, folder.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("No space left on device; the files of this set written before it were removed"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(result.out.empty());
    EXPECT_TRUE(folderEntries(disk / "out").empty());

    // A set that fits, then a longer one over it: the first stays as it was.
    result = runCli({"--preset", "Clean 01", "--out", "disk/out", "--duration", "0.25"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto before = contentsOf(disk / "out");
    ASSERT_EQ(before.size(), 4u);

    std::vector<std::string> replace = tooLong;
    replace.push_back("--overwrite");
    result = runCli(replace, folder.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
    EXPECT_TRUE(contentsOf(disk / "out") == before);
}

} // namespace
