// "Show files" and the drag chip with folder names a shell or a text conversion would break.
#include "plugin/ExportActions.h"
#include "plugin/ExportFolder.h"
#include "plugin/ExportJobs.h"
#include "plugin/FolderOpener.h"
#include "support/FakeOpener.h"
#include "support/ScopedExportHome.h"

#include <gtest/gtest.h>

#include <string>

namespace gravlox
{
namespace
{

namespace fs = std::filesystem;
using test::FakeOpener;
using test::ScopedExportHome;

TEST(FolderOpener, TheFolderIsTheOpenersOneArgumentWhateverItsName)
{
    const ScopedExportHome home;
    FakeOpener opener(home.root);
    ExportJobs reaper;
    const std::string names[] = {
        "quote\"d",           "back\\slash",    "$(touch pwned)",      "`touch pwned`", "semi; touch pwned",
        "it's || touch pwned", "new\nline",     "dollar $HOME and *", "\xff\xfe not UTF-8",
    };
    for (const std::string& name : names)
    {
        const fs::path folder = home.root / "exports" / name;
        fs::create_directories(folder);
        ASSERT_TRUE(openFolderInFileBrowser(folder, reaper)) << name;
        EXPECT_EQ(opener.nextArguments(), folder.string() + '\0') << name;
    }
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(home.root / "pwned"));
}

TEST(FolderOpener, ExportsGoToAFolderTheChipCanOffer)
{
    const ScopedExportHome home;
    // A cache folder whose name is not UTF-8 could not be offered or opened: exports go to the
    // home folder's cache instead.
    for (const char* name : {"cache-\xff", "overlong-\xc0\xaf", "surrogate-\xed\xa0\x80", "cut-\xe2\x82"})
    {
        ::setenv("XDG_CACHE_HOME", (home.root / name).c_str(), 1);
        EXPECT_EQ(exportFolderPath(), home.root / "home" / ".cache" / "Gravlox-Exports") << name;
    }
    ::setenv("XDG_CACHE_HOME", (home.root / "caf\xc3\xa9 \xf0\x9f\x8e\xb5").c_str(), 1);
    EXPECT_EQ(exportFolderPath(), home.root / "caf\xc3\xa9 \xf0\x9f\x8e\xb5" / "Gravlox-Exports");

    // Quotes, dollars and backslashes are only characters: the chip's path is the file written.
    ::setenv("XDG_CACHE_HOME", (home.root / "it's \"$x\" \\ `y`").c_str(), 1);
    const ExportOutcome outcome = exportPattern(ostrel::PatternState{}, 120.0, exportFolderPath());
    ASSERT_TRUE(outcome.succeeded) << outcome.statusText;
    ASSERT_EQ(outcome.files.size(), 1);
    EXPECT_TRUE(juce::File(outcome.files[0]).existsAsFile()) << outcome.files[0];
    EXPECT_EQ(fs::path(outcome.files[0].toStdString()).parent_path(), exportFolderPath());
}

} // namespace
} // namespace gravlox
