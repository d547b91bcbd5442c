/*
 * Tests the export's file-writing steps in a real folder made fresh by mkdtemp for each test.
 * Hidden files created beside a target get distinct dot-prefixed names. publishWithoutReplacing
 * gives a name only while it is free, and keeps the hidden file on refusal or failure.
 * writeAndClose reports a full disk and still closes.
 */
#include "export/FileWriting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace ostrel
{
namespace
{

namespace fs = std::filesystem;

class FileWriting : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "gravlox-file-writing-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so pattern then names the new, empty folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // A complete hidden file beside `file`, holding `text`.
    fs::path hiddenFile(const fs::path& file, const std::string& text)
    {
        fs::path created;
        const int descriptor = createHiddenBeside(AT_FDCWD, file, ".partial-", created);
        EXPECT_GE(descriptor, 0) << std::strerror(errno);
        // EXPECT, not ASSERT: gtest's fatal assertions only compile in functions returning void,
        // and this one returns the path.
        EXPECT_TRUE(
            writeAndClose(descriptor, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
        return created;
    }

    static std::string read(const fs::path& file)
    {
        std::ifstream stream(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
};

TEST_F(FileWriting, HiddenFilesAreDistinctAndBesideTheirFile)
{
    const fs::path file = folder / "gravlox-main-32f.wav";
    const fs::path first = hiddenFile(file, "a");
    const fs::path second = hiddenFile(file, "b");
    EXPECT_NE(first, second);
    for (const fs::path& hidden : {first, second})
    {
        EXPECT_EQ(hidden.parent_path(), folder);
        // rfind from position 0 tests only the prefix: a leading dot, the file's name, then
        // .partial- before the part that differs.
        EXPECT_EQ(hidden.filename().string().rfind(".gravlox-main-32f.wav.partial-", 0), 0u) << hidden;
    }
    EXPECT_EQ(read(first), "a");
    EXPECT_EQ(read(second), "b");
}

TEST_F(FileWriting, PublishingGivesTheNameOnlyWhileItIsFree)
{
    const fs::path file = folder / "gravlox-pattern.mid";
    const fs::path first = hiddenFile(file, "first");
    ASSERT_EQ(publishWithoutReplacing(AT_FDCWD, first, file), Publish::Done);
    EXPECT_EQ(read(file), "first");
    EXPECT_FALSE(fs::exists(first)) << "the hidden name stays behind";

    const fs::path second = hiddenFile(file, "second");
    // The name is now taken, so publishing must refuse and leave both files as they were.
    EXPECT_EQ(publishWithoutReplacing(AT_FDCWD, second, file), Publish::NameTaken);
    EXPECT_EQ(read(file), "first");
    EXPECT_EQ(read(second), "second");

    // A missing folder is a failure told apart from NameTaken, and errno is kept for the caller.
    EXPECT_EQ(publishWithoutReplacing(AT_FDCWD, second, folder / "missing" / "x.mid"), Publish::Failed);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(read(second), "second");
}

// A full disk: the write fails with its reason, and the descriptor is closed all the same.
TEST_F(FileWriting, AWriteThatDoesNotFitFails)
{
    // /dev/full accepts the open but fails every write with ENOSPC.
    const int descriptor = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    const std::vector<std::uint8_t> bytes(4096, 1);
    errno = 0;
    EXPECT_FALSE(writeAndClose(descriptor, bytes));
    EXPECT_EQ(errno, ENOSPC);
    // F_GETFD on a closed descriptor returns -1, so this shows writeAndClose closed it even though
    // the write failed.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1) << "the descriptor is left open";
}

} // namespace
} // namespace ostrel
