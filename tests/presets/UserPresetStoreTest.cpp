// The user-preset folder on disk: what is saved reads back exactly, Save As never overwrites
// unasked, damaged files are shown and kept, and a failed write leaves the old preset whole.
#include "presets/UserPresetStore.h"

#include "presets/FactoryPresets.h"
#include "state/PatchReader.h"
#include "state/PatchWriter.h"
#include "state/TestPatches.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using ostrel::PatchState;
using ostrel::UserPresetEntry;
using ostrel::UserPresetStore;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, which the
// comparisons then report as a mismatch.
std::string readText(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& file, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller goes on.
    std::ofstream(file, std::ios::binary) << text;
}

// Keeps the permission, setuid, setgid and sticky bits and drops the file type, so a folder
// created with 0700 compares equal to 0700u. A failed stat marks the test failed and returns 0.
unsigned modeOf(const fs::path& path)
{
    struct stat status = {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777u;
}

// Hidden names such as leftover temporary files are included. The list is sorted because
// directory_iterator gives no fixed order.
std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A patch as the reader gives it back (its residual already quantised by the codec).
std::unique_ptr<PatchState> randomReadablePatch(std::uint64_t seed)
{
    // Writing and reading the random patch once gives values the codec can represent. A raw random
    // patch would not compare equal after a later save and load.
    auto random = test_patches::defaultPatch();
    test_patches::RandomPatchMaker(seed).fill(*random);
    auto patch = test_patches::defaultPatch();
    const auto result = ostrel::restoreSavedState(ostrel::serializeState(*random), *patch);
    EXPECT_EQ(result.status, ostrel::StateRestoreStatus::ok) << result.message;
    return patch;
}

class UserPresetStoreTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place and creates a unique folder, so separate
        // runs never share files.
        std::string pattern = (fs::temp_directory_path() / "gravlox-user-presets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        // Only base exists after SetUp. The three levels down to Presets are left for the store to
        // create.
        presets = base / "data" / "Gravlox" / "Presets";
        // The store is rebuilt here because its folder is known only after mkdtemp. The member
        // starts with an empty path.
        store = UserPresetStore(presets);
    }

    void TearDown() override { fs::remove_all(base); }

    fs::path fileOf(const std::string& name) const { return presets / (name + ".gravlox"); }

    fs::path base;
    fs::path presets;
    UserPresetStore store{fs::path()};
};

TEST_F(UserPresetStoreTest, SavedPresetsReadBackBitForBit)
{
    // For each seed, the file must hold exactly the serialised patch. Loading it must give an
    // equal patch, and serialising that patch must reproduce the file byte for byte.
    for (std::uint64_t seed = 1; seed <= 4; ++seed)
    {
        const auto patch = randomReadablePatch(seed);
        const std::string name = "Round trip " + std::to_string(seed);
        std::string error;
        ASSERT_TRUE(store.save(name, *patch, false, &error)) << error;

        // Save writes the given name into the document, so the expected patch is the input with
        // its name replaced.
        auto expected = std::make_unique<PatchState>(*patch);
        expected->name = name;
        EXPECT_EQ(readText(fileOf(name)), ostrel::serializeState(*expected));
        auto loaded = test_patches::defaultPatch();
        ASSERT_TRUE(store.load(name, *loaded, &error)) << error;
        EXPECT_TRUE(*loaded == *expected);
        EXPECT_EQ(ostrel::serializeState(*loaded), readText(fileOf(name)));
    }
}

TEST_F(UserPresetStoreTest, CreatesItsFoldersAndFilesForTheOwnerOnly)
{
    const mode_t previous = ::umask(0); // nothing may rely on the umask to close the folder
    std::string error;
    const bool saved = store.save("Private", ostrel::makeFactoryPreset(0).patch, false, &error);
    ::umask(previous);
    ASSERT_TRUE(saved) << error;
    // With the umask at 0, these modes can only come from the store setting them on each folder
    // and file it creates.
    EXPECT_EQ(modeOf(base / "data"), 0700u);
    EXPECT_EQ(modeOf(base / "data" / "Gravlox"), 0700u);
    EXPECT_EQ(modeOf(presets), 0700u);
    EXPECT_EQ(modeOf(fileOf("Private")), 0600u);
}

TEST_F(UserPresetStoreTest, SaveAsReportsATakenNameAndOverwritesOnlyWhenAsked)
{
    const auto first = ostrel::makeFactoryPreset(3).patch;
    const auto second = ostrel::makeFactoryPreset(77).patch;
    std::string error;
    bool taken = true;
    ASSERT_TRUE(store.save("Mine", first, false, &error, &taken)) << error;
    EXPECT_FALSE(taken);
    const std::string original = readText(fileOf("Mine"));

    // The name is trimmed to "Mine" before the check, so without overwrite the save fails, sets
    // taken, quotes the trimmed name and leaves the old bytes.
    EXPECT_FALSE(store.save("  Mine ", second, false, &error, &taken));
    EXPECT_TRUE(taken);
    EXPECT_EQ(error, "A user preset named \"Mine\" exists already.");
    EXPECT_EQ(readText(fileOf("Mine")), original);

    // With overwrite set, the file is replaced and taken is reset to false.
    ASSERT_TRUE(store.save("Mine", second, true, &error, &taken)) << error;
    EXPECT_FALSE(taken);
    auto loaded = test_patches::defaultPatch();
    ASSERT_TRUE(store.load("Mine", *loaded, &error)) << error;
    EXPECT_EQ(loaded->parameters, second.parameters);
    EXPECT_EQ(loaded->name, "Mine");
    EXPECT_EQ(entriesOf(presets), std::vector<std::string>{"Mine.gravlox"}); // no temporary files left
}

TEST_F(UserPresetStoreTest, HostileNamesWriteNothingAnywhere)
{
    std::string error;
    // These names try a parent-folder escape, a separator, the parent name itself, an empty name
    // and a control byte. Overwrite is true, so a refusal cannot come from a collision.
    for (const char* name : {"../Outside", "a/b", "..", "", "bad\x01name"})
    {
        EXPECT_FALSE(store.save(name, ostrel::makeFactoryPreset(0).patch, true, &error)) << name;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(fs::exists(presets)); // refused before the folder was even created
    EXPECT_FALSE(fs::exists(presets.parent_path() / "Outside.gravlox"));
}

TEST_F(UserPresetStoreTest, DamagedAndForeignFilesAreListedAsUnavailableAndKept)
{
    std::string error;
    ASSERT_TRUE(store.save("good", ostrel::makeFactoryPreset(5).patch, false, &error)) << error;
    std::string truncated = readText(fileOf("good"));
    truncated.resize(truncated.size() / 2);
    writeText(fileOf("Broken"), truncated);
    writeText(fileOf("Foreign"), "<xml>not ours</xml>");
    writeText(fileOf("Empty"), "");
    // Not presets: skipped by the listing, and left alone.
    writeText(presets / ".gravlox-save-abc123", "a temporary file of an interrupted save");
    writeText(presets / "notes.txt", "text");
    writeText(presets / ".gravlox", "no name");
    fs::create_directory(presets / "Folder.gravlox");

    std::vector<UserPresetEntry> listed;
    ASSERT_TRUE(store.list(listed, &error)) << error;
    // Only the four regular files ending in .gravlox with a non-empty stem are listed. The
    // temporary file, the text file, the bare ".gravlox" and the folder are skipped.
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].name, "Broken");
    EXPECT_FALSE(listed[0].available);
    auto scratch = test_patches::defaultPatch();
    // The listing must report the reader's own message for the same bytes.
    const std::string readerMessage = ostrel::restoreSavedState(truncated, *scratch).message;
    ASSERT_FALSE(readerMessage.empty());
    EXPECT_EQ(listed[0].problem, readerMessage);
    EXPECT_EQ(listed[1].name, "Empty");
    EXPECT_FALSE(listed[1].available);
    EXPECT_EQ(listed[1].problem, "Invalid or missing patch schemaVersion");
    EXPECT_EQ(listed[2].name, "Foreign");
    EXPECT_FALSE(listed[2].available);
    EXPECT_EQ(listed[2].problem, "Invalid or missing patch schemaVersion");
    EXPECT_EQ(listed[3].name, "good"); // letters sort without case
    EXPECT_TRUE(listed[3].available);
    EXPECT_TRUE(listed[3].problem.empty());

    auto patch = test_patches::defaultPatch();
    const auto before = std::make_unique<PatchState>(*patch);
    // A failed load must leave the target patch exactly as it was.
    EXPECT_FALSE(store.load("Broken", *patch, &error));
    EXPECT_EQ(error, "The user preset \"Broken\" cannot be used: " + readerMessage);
    EXPECT_TRUE(*patch == *before);
    EXPECT_FALSE(store.rename("Broken", "Fixed", false, &error));
    EXPECT_EQ(readText(fileOf("Broken")), truncated);
    // The four preset files and the four other entries are all still present.
    EXPECT_EQ(entriesOf(presets).size(), 8u);

    ASSERT_EQ(::mkfifo(fileOf("Pipe").c_str(), 0600), 0); // neither listed nor waited on
    // Opening a FIFO for reading blocks until a writer appears, so the store has to check the file
    // type before it opens anything.
    EXPECT_FALSE(store.load("Pipe", *patch, &error));
    EXPECT_NE(error.find("it is not a file"), std::string::npos) << error;
    ASSERT_TRUE(store.list(listed, &error)) << error;
    EXPECT_EQ(listed.size(), 4u);

    ASSERT_TRUE(store.remove("Broken", &error)) << error; // only when asked by name
    EXPECT_FALSE(fs::exists(fileOf("Broken")));
    // Removing the same name again fails with a no-such-preset message.
    EXPECT_FALSE(store.remove("Broken", &error));
    EXPECT_EQ(error, "There is no user preset named \"Broken\".");
}

TEST_F(UserPresetStoreTest, OffersAFreeNameAfterACollision)
{
    std::string error;
    const std::string longName(64, 'k');
    // "Kick" and "Kick 2" are taken, so " Kick " is offered "Kick 3". The 64-character name fills
    // the length limit.
    for (const std::string& name : {std::string("Kick"), std::string("Kick 2"), longName})
        ASSERT_TRUE(store.save(name, ostrel::makeFactoryPreset(1).patch, false, &error)) << error;
    EXPECT_EQ(store.freeNameLike("Snare"), "Snare");
    EXPECT_EQ(store.freeNameLike(" Kick "), "Kick 3");
    // Appending " 2" to 64 characters would give 66, so the stem is cut to 62.
    EXPECT_EQ(store.freeNameLike(longName), std::string(62, 'k') + " 2"); // stays within 64 characters
    // A name the store refuses yields an empty suggestion.
    EXPECT_EQ(store.freeNameLike("a/b"), "");
}

TEST_F(UserPresetStoreTest, RenameMovesThePresetAndItsNameAndRespectsTakenNames)
{
    std::string error;
    ASSERT_TRUE(store.save("Old", ostrel::makeFactoryPreset(9).patch, false, &error)) << error;
    ASSERT_TRUE(store.save("Other", ostrel::makeFactoryPreset(10).patch, false, &error)) << error;
    const std::string other = readText(fileOf("Other"));

    bool taken = false;
    // Renaming onto a taken name without overwrite fails, sets taken, and leaves both files as
    // they were.
    EXPECT_FALSE(store.rename("Old", "Other", false, &error, &taken));
    EXPECT_TRUE(taken);
    EXPECT_EQ(readText(fileOf("Other")), other);
    EXPECT_TRUE(store.contains("Old"));

    // The new name is trimmed to "New", and the name stored inside the document changes too.
    ASSERT_TRUE(store.rename("Old", " New ", false, &error, &taken)) << error;
    EXPECT_FALSE(store.contains("Old"));
    auto loaded = test_patches::defaultPatch();
    ASSERT_TRUE(store.load("New", *loaded, &error)) << error;
    EXPECT_EQ(loaded->name, "New");
    EXPECT_NE(readText(fileOf("New")).find("\"name\":\"New\""), std::string::npos);
    EXPECT_EQ(loaded->parameters, ostrel::makeFactoryPreset(9).patch.parameters);

    // With overwrite, the rename replaces "Other", leaving one file.
    ASSERT_TRUE(store.rename("New", "Other", true, &error)) << error;
    EXPECT_EQ(entriesOf(presets), std::vector<std::string>{"Other.gravlox"});
    EXPECT_FALSE(store.load("Missing", *loaded, &error));
    EXPECT_EQ(error, "There is no user preset named \"Missing\".");
}

// The write of the new document fails half way (the file-size limit stands in for a full disk):
// the old preset stays whole and no temporary file is left behind.
TEST_F(UserPresetStoreTest, AFailedOverwriteLeavesTheOldPresetIntact)
{
    std::string error;
    ASSERT_TRUE(store.save("Keep", ostrel::makeFactoryPreset(20).patch, false, &error)) << error;
    const std::string original = readText(fileOf("Keep"));

    rlimit previous = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Ignoring SIGXFSZ makes a write past the size limit fail with EFBIG ("File too large")
    // instead of ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Half the old file's size, so the new document cannot be written in full.
    limited.rlim_cur = original.size() / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved = store.save("Keep", ostrel::makeFactoryPreset(90).patch, true, &error);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(readText(fileOf("Keep")), original);
    // No partly written temporary file is left behind.
    EXPECT_EQ(entriesOf(presets), std::vector<std::string>{"Keep.gravlox"});
}

// The same on a real full disk: a small tmpfs filled up, which needs root to mount.
TEST_F(UserPresetStoreTest, AnOverwriteOnAFullDiskLeavesTheOldPresetIntact)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const fs::path disk = base / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
    const UserPresetStore onDisk(disk);
    std::string error;
    const bool saved = onDisk.save("Keep", ostrel::makeFactoryPreset(20).patch, false, &error);
    const std::string original = readText(disk / "Keep.gravlox");
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Writes and flushes 4096-byte blocks until one fails, which here means the tmpfs has no
        // space left.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush())
        {
        }
    }
    const bool replaced = onDisk.save("Keep", ostrel::makeFactoryPreset(90).patch, true, &error);
    const std::string after = readText(disk / "Keep.gravlox");
    // Everything is read before unmounting, because detaching hides the contents. The checks come
    // after the unmount, so an early return cannot leave the tmpfs mounted.
    const auto entries = entriesOf(disk);
    ::umount2(disk.c_str(), MNT_DETACH);

    ASSERT_TRUE(saved);
    EXPECT_FALSE(replaced);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(after, original);
    EXPECT_EQ(entries, (std::vector<std::string>{"Keep.gravlox", "filler"}));
}

TEST_F(UserPresetStoreTest, AMissingFolderHoldsNoPresets)
{
    // Starting with a stale entry shows that list clears its output.
    std::vector<UserPresetEntry> listed{{"stale", true, ""}};
    std::string error;
    // The Presets folder was never created, and list treats that as an empty store, not an error.
    EXPECT_TRUE(store.list(listed, &error)) << error;
    EXPECT_TRUE(listed.empty());
    EXPECT_FALSE(store.contains("anything"));
}

TEST(UserPresetFolder, FollowsXdgDataHomeAndFallsBackToTheHomeFolder)
{
    const auto setOrUnset = [](const char* variable, const char* value)
    {
        if (value == nullptr)
            ::unsetenv(variable);
        else
            ::setenv(variable, value, 1);
    };
    struct Case
    {
        const char* xdg;
        const char* home;
        const char* expected; // empty: no folder
    };
    // An absolute XDG_DATA_HOME is used as given. An unset, empty or relative value falls back to
    // HOME/.local/share.
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/Gravlox/Presets"},
        {nullptr, "/home/me", "/home/me/.local/share/Gravlox/Presets"},
        {"", "/home/me", "/home/me/.local/share/Gravlox/Presets"},
        {"relative/path", "/home/me", "/home/me/.local/share/Gravlox/Presets"},
    };
    for (const Case& c : cases)
    {
        // The variables are set for the whole process and are not restored afterwards.
        setOrUnset("XDG_DATA_HOME", c.xdg);
        setOrUnset("HOME", c.home);
        fs::path folder;
        std::string error;
        ASSERT_TRUE(ostrel::userPresetFolder(folder, &error)) << error;
        EXPECT_EQ(folder, fs::path(c.expected));
    }
}

} // namespace
