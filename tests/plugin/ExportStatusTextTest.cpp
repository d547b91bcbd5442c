/*
 * Checks two status-line helpers. shortenedPath shows a path inside HOME as "~" and fits long
 * paths to a limit by putting an ellipsis in place of their leading folders. writeFailureReason
 * turns errno values into wording a user can read.
 */
#include "plugin/ExportStatusText.h"
#include "support/ScopedExportHome.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace gravlox
{
namespace
{

TEST(ExportStatusText, PathsAreShortenedForTheStatusLine)
{
    const test::ScopedExportHome home; // HOME is <root>/home
    const auto inHome = home.root / "home";
    struct Case
    {
        std::filesystem::path path;
        std::size_t limit;
        std::string shown;
    };
    // The homework case keeps its full path because only HOME itself, not a sibling whose name
    // starts with the same text, becomes "~". The last case keeps its final component whole even
    // though it alone is longer than the limit of 10.
    const Case cases[] = {
        {inHome / ".cache/Gravlox-Exports", 60, "~/.cache/Gravlox-Exports"},
        {inHome / "a/b/c/d/Gravlox-Exports", 24, "~/\u2026/d/Gravlox-Exports"},
        {home.root / "homework/Gravlox-Exports", 200, (home.root / "homework/Gravlox-Exports").string()},
        {"/srv/exports/one/two/three/Gravlox-Exports", 30, "/\u2026/two/three/Gravlox-Exports"},
        {"/srv/Gravlox-Exports-with-a-very-long-name", 10, "/\u2026/Gravlox-Exports-with-a-very-long-name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortenedPath(c.path, c.limit), c.shown) << c.path;
}

TEST(ExportStatusText, WriteFailuresNameTheirReason)
{
    // ENOSPC and EDQUOT both read as a full disk; EACCES and EROFS both read as an unwritable
    // folder.
    EXPECT_EQ(writeFailureReason(ENOSPC), "the disk is full");
    EXPECT_EQ(writeFailureReason(EDQUOT), "the disk is full");
    EXPECT_EQ(writeFailureReason(EACCES), "the folder is not writable");
    EXPECT_EQ(writeFailureReason(EROFS), "the folder is not writable");
    EXPECT_EQ(writeFailureReason(EIO), "input/output error");
}

} // namespace
} // namespace gravlox
