/*
 * Tests the export folder. It covers where exportFolderPath puts the folder given the environment,
 * how ExportFolder::open creates or accepts a folder and when it refuses one, and how writeNewFile
 * and writeNewSet choose names. A new file takes the base name, then base plus 2, 3 and so on
 * before the suffix. It skips names already held by a file, folder or link, and is never written
 * over an existing entry or through a link. A set takes the first number free for all its names,
 * and failed writes leave no file behind.
 */
#include "plugin/ExportFolder.h"
#include "support/ScopedExportHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace gravlox
{
namespace
{

namespace fs = std::filesystem;
using test::ScopedExportHome;

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    // The raw bytes of the text, in the form the write calls take.
    return {text.begin(), text.end()};
}

std::string readText(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Sorted names of every entry, links and folders included, so tests can compare whole listings;
// the folder must exist.
std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// lstat reports a link's own mode rather than its target's. The 07777 mask keeps the permission
// and special bits and drops the file type.
unsigned permissions(const fs::path& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(ExportFolder, LivesInTheUsersOwnCacheFolder)
{
    const ScopedExportHome home;
    // The fixture's root supplies the cache location that is used first.
    EXPECT_EQ(exportFolderPath(), home.root / "cache" / "Gravlox-Exports");

    ::setenv("XDG_CACHE_HOME", "relative/cache", 1); // only absolute paths count
    // A relative or empty XDG_CACHE_HOME is treated like an unset one, and the folder falls back
    // to .cache under the home folder.
    EXPECT_EQ(exportFolderPath(), home.root / "home" / ".cache" / "Gravlox-Exports");
    ::setenv("XDG_CACHE_HOME", "", 1);
    EXPECT_EQ(exportFolderPath(), home.root / "home" / ".cache" / "Gravlox-Exports");
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(exportFolderPath(), home.root / "home" / ".cache" / "Gravlox-Exports");
}

TEST(ExportFolder, IsCreatedWithMissingParentsForTheOwnerOnly)
{
    const ScopedExportHome home;
    const fs::path folder = home.root / "cache" / "deeper" / "Gravlox-Exports";
    std::string status;
    const auto opened = ExportFolder::open(folder, &status);
    ASSERT_TRUE(opened) << status;
    EXPECT_EQ(opened->path(), folder);
    // Every folder created on the way, missing parents and the cache folder included, gets mode
    // 0700 and so is open to the owner only.
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(folder.parent_path()), 0700u);
    EXPECT_EQ(permissions(home.root / "cache"), 0700u);

    // An existing folder of the user's is used as it is.
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(ExportFolder::open(folder, &status)) << status;
    // The 0755 mode set by the user survives open, so open does not tighten the mode of an
    // existing folder.
    EXPECT_EQ(permissions(folder), 0755u);
}

TEST(ExportFolder, SomethingElseInItsPlaceIsNotUsed)
{
    const ScopedExportHome home;
    fs::create_directories(home.root / "cache");
    const fs::path folder = home.exportFolder();
    std::ofstream(folder) << "a file";

    std::string status;
    // A regular file at the path fails with the same status as an empty or relative path, and the
    // file's contents are left untouched.
    EXPECT_FALSE(ExportFolder::open(folder, &status));
    EXPECT_EQ(status, "Could not create the export folder.");
    EXPECT_FALSE(ExportFolder::open({}, &status));
    EXPECT_EQ(status, "Could not create the export folder.");
    EXPECT_FALSE(ExportFolder::open("relative/Gravlox-Exports", &status));
    EXPECT_EQ(readText(folder), "a file");

    // The user's own link to the user's own folder is followed.
    fs::remove(folder);
    fs::create_directories(home.root / "elsewhere");
    fs::create_directory_symlink(home.root / "elsewhere", folder);
    const auto linked = ExportFolder::open(folder, &status);
    ASSERT_TRUE(linked) << status;
    // With a null error pointer the write still works, and the file lands in the link's target.
    ASSERT_TRUE(linked->writeNewFile("a", ".txt", bytesOf("x"), nullptr));
    EXPECT_EQ(entries(home.root / "elsewhere"), (std::vector<std::string>{"a.txt"}));
}

// Another user's folder or link in the export folder's place: created first on a shared machine,
// it would receive the exports. Changing owners needs root, as CI runs.
TEST(ExportFolder, AnotherUsersFolderOrLinkIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another user";
    // An arbitrary uid other than the test's own; as root, the test can give files to it.
    constexpr uid_t kOtherUser = 54321;
    const ScopedExportHome home;
    fs::create_directories(home.root / "cache");
    const fs::path folder = home.exportFolder();
    // Every refusal starts with this text naming the folder, and its ending gives the reason.
    const std::string refused = "Could not use the export folder " + folder.string() + ": it ";
    std::string status;

    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_FALSE(ExportFolder::open(folder, &status));
    EXPECT_EQ(status, refused + "belongs to another user.");

    fs::remove(folder);
    fs::create_directories(home.root / "mine");
    fs::create_directory_symlink(home.root / "mine", folder);
    // lchown changes the owner of the link itself, not its target, which the test still owns.
    ASSERT_EQ(::lchown(folder.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_FALSE(ExportFolder::open(folder, &status));
    EXPECT_EQ(status, refused + "is a link that belongs to another user.");

    fs::remove(folder);
    fs::create_directories(home.root / "theirs");
    ASSERT_EQ(::chown((home.root / "theirs").c_str(), kOtherUser, kOtherUser), 0);
    fs::create_directory_symlink(home.root / "theirs", folder);
    // Here the link is the user's but the folder it points at is not, and open refuses with the
    // plain reason about the owner.
    EXPECT_FALSE(ExportFolder::open(folder, &status)) << "the user's link to another user's folder";
    EXPECT_EQ(status, refused + "belongs to another user.");
    // Nothing was written into the other user's folder.
    EXPECT_TRUE(fs::is_empty(home.root / "theirs"));
}

TEST(ExportFolder, NewFilesTakeTheNextFreeNumberAndNeverReplaceOne)
{
    const ScopedExportHome home;
    std::string status;
    const auto folder = ExportFolder::open(home.exportFolder(), &status);
    ASSERT_TRUE(folder) << status;

    std::vector<fs::path> written;
    for (const char* content : {"first", "second", "third"})
    {
        // The same base and suffix are used three times: the first write takes the plain name and
        // later ones take a number before the suffix.
        const auto file = folder->writeNewFile("gravlox-main", "-32f.wav", bytesOf(content), nullptr);
        ASSERT_TRUE(file);
        written.push_back(*file);
    }
    EXPECT_EQ(written, (std::vector<fs::path>{home.exportFolder() / "gravlox-main-32f.wav",
                                              home.exportFolder() / "gravlox-main2-32f.wav",
                                              home.exportFolder() / "gravlox-main3-32f.wav"}));
    EXPECT_EQ(readText(written[0]), "first");
    EXPECT_EQ(readText(written[2]), "third");

    // Names held by a folder or by a link (even one that points nowhere) are skipped, not written
    // through.
    fs::create_directory(home.exportFolder() / "gravlox-pattern.mid");
    fs::create_symlink(home.root / "nowhere", home.exportFolder() / "gravlox-pattern2.mid");
    // The plain name is taken by a folder and number 2 by a dangling link, so 3 is the first free
    // name; the link's target is not created through it.
    EXPECT_EQ(folder->writeNewFile("gravlox-pattern", ".mid", bytesOf("midi"), nullptr),
              home.exportFolder() / "gravlox-pattern3.mid");
    EXPECT_FALSE(fs::exists(home.root / "nowhere"));

    EXPECT_EQ(
        entries(home.exportFolder()),
        (std::vector<std::string>{"gravlox-main-32f.wav", "gravlox-main2-32f.wav", "gravlox-main3-32f.wav",
                                  "gravlox-pattern.mid", "gravlox-pattern2.mid", "gravlox-pattern3.mid"}))
        << "no temporary file is left";
}

TEST(ExportFolder, WritersRacingForTheSameNameEachGetTheirOwnFile)
{
    const ScopedExportHome home;
    std::string status;
    const auto folder = ExportFolder::open(home.exportFolder(), &status);
    ASSERT_TRUE(folder) << status;

    constexpr int kWriters = 8;
    constexpr int kFilesEach = 12;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
    {
        writers.emplace_back(
            [&folder, w]
            {
                for (int i = 0; i < kFilesEach; ++i)
                {
                    // Each content is unique and up to about 12 KB long, so a file written over by
                    // another writer would lower the count of distinct contents below.
                    const std::string content = "writer " + std::to_string(w) + " file " + std::to_string(i) +
                                                std::string(static_cast<std::size_t>(1000 * (i + 1)), '.');
                    EXPECT_TRUE(
                        folder->writeNewFile("gravlox-character", "-24bit.wav", bytesOf(content), nullptr));
                }
            });
    }
    for (std::thread& writer : writers)
        writer.join();

    std::set<std::string> contents;
    for (const std::string& name : entries(home.exportFolder()))
    {
        EXPECT_EQ(name.rfind("gravlox-character", 0), 0u) << name;
        contents.insert(readText(home.exportFolder() / name));
    }
    // 96 names and 96 distinct contents: no file lost, replaced or merged, and no extra file left
    // behind.
    EXPECT_EQ(entries(home.exportFolder()).size(), std::size_t{kWriters * kFilesEach});
    EXPECT_EQ(contents.size(), std::size_t{kWriters * kFilesEach}) << "every file whole and none replaced";
}

TEST(ExportFolder, FailedWriteLeavesNothingAndSaysWhy)
{
    const ScopedExportHome home;
    std::string status;
    const auto folder = ExportFolder::open(home.exportFolder(), &status);
    ASSERT_TRUE(folder) << status;
    fs::remove(home.exportFolder()); // nothing can be created in a removed folder

    std::string error;
    // The error names the first candidate, the plain name, followed by the system's reason.
    EXPECT_FALSE(folder->writeNewFile("gravlox-main", "-32f.wav", bytesOf("x"), &error));
    EXPECT_EQ(
        error.rfind("cannot write " + (home.exportFolder() / "gravlox-main-32f.wav").string() + ": ", 0), 0u)
        << error;
    // A failed write does not recreate the removed folder.
    EXPECT_FALSE(fs::exists(home.exportFolder()));
}

// A set's files share one number: the first for which every name of the set is free. The files
// left by an earlier export (or a failed one of an older build) never split a set's numbers.
TEST(ExportFolder, ASetSharesTheFirstNumberFreeForAllItsNames)
{
    const ScopedExportHome home;
    std::string status;
    const auto folder = ExportFolder::open(home.exportFolder(), &status);
    ASSERT_TRUE(folder) << status;
    // The plain main and clean-sub names are taken, and character is taken at number 3, so the
    // free numbers differ from one name to another.
    std::ofstream(home.exportFolder() / "gravlox-main-32f.wav") << "old";
    std::ofstream(home.exportFolder() / "gravlox-clean-sub-32f.wav") << "old";
    std::ofstream(home.exportFolder() / "gravlox-character3-32f.wav") << "old";

    const auto a = bytesOf("a");
    const auto b = bytesOf("b");
    const auto c = bytesOf("c");
    const ExportFolder::NewFile set[] = {
        {"gravlox-main", "-32f.wav", a}, {"gravlox-clean-sub", "-32f.wav", b}, {"gravlox-character", "-32f.wav", c}};
    int errorCode = 0;
    // On failure, errorCode receives the system error number, which the assertion prints.
    const auto first = folder->writeNewSet(set, &errorCode);
    ASSERT_TRUE(first) << errorCode;
    // The plain names are blocked for two of the three, and 2 is free for all three, so the whole
    // set takes 2.
    EXPECT_EQ(*first, (std::vector<fs::path>{home.exportFolder() / "gravlox-main2-32f.wav",
                                             home.exportFolder() / "gravlox-clean-sub2-32f.wav",
                                             home.exportFolder() / "gravlox-character2-32f.wav"}));
    const auto second = folder->writeNewSet(set, &errorCode);
    ASSERT_TRUE(second) << errorCode;
    // With 2 now used and 3 held by the old character file, 4 is the first number free for the
    // whole set.
    EXPECT_EQ((*second)[0], home.exportFolder() / "gravlox-main4-32f.wav") << "3 is taken for one name";
    EXPECT_EQ(readText((*second)[2]), "c");
    EXPECT_EQ(readText(home.exportFolder() / "gravlox-character3-32f.wav"), "old");
    // Three old files plus two sets of three.
    EXPECT_EQ(entries(home.exportFolder()).size(), 9u) << "no temporary file is left";
}

TEST(ExportFolder, AFailedSetLeavesNothingAndGivesTheReason)
{
    const ScopedExportHome home;
    std::string status;
    const auto folder = ExportFolder::open(home.exportFolder(), &status);
    ASSERT_TRUE(folder) << status;
    fs::remove(home.exportFolder()); // nothing can be created in a removed folder

    const auto a = bytesOf("a");
    const ExportFolder::NewFile set[] = {{"gravlox-main", "-32f.wav", a}, {"gravlox-clean-sub", "-32f.wav", a}};
    int errorCode = 0;
    EXPECT_FALSE(folder->writeNewSet(set, &errorCode));
    // The removed folder shows up as ENOENT through errorCode, and no paths are returned.
    EXPECT_EQ(errorCode, ENOENT);
}

} // namespace
} // namespace gravlox
