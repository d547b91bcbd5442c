/*
 * Gives each test its own temporary folder under gtest's TempDir and points XDG_CACHE_HOME at its
 * "cache" subfolder and HOME at its "home" subfolder for the object's lifetime. The constructor
 * clears what an earlier run left, saves both variables, then sets them. The destructor restores
 * or unsets them and deletes the folder. exportFolder names the path beneath the cache folder
 * where exports are expected.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace gravlox::test
{

// A fresh folder for one test, set as $XDG_CACHE_HOME (and $HOME) while the object lives, so that
// exports land inside it. Removed, with the previous environment restored, by the destructor.
class ScopedExportHome
{
  public:
    ScopedExportHome()
    {
        // Must run inside a test body, because the folder name comes from the running test's info.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel test processes apart: pid 1234, suite Export and test Wav
        // give gravlox-export-1234-Export-Wav.
        root = std::filesystem::path(::testing::TempDir()) /
               ("gravlox-export-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                info->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "home");
        // Saved before setenv so the destructor can put it back; an unset variable stays nullopt
        // and is unset again.
        remember("XDG_CACHE_HOME", savedCache);
        remember("HOME", savedHome);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
    }

    ~ScopedExportHome()
    {
        restore("XDG_CACHE_HOME", savedCache);
        restore("HOME", savedHome);
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing.
        std::filesystem::remove_all(root, ignored);
    }

    // A copy would restore the environment and delete the folder twice.
    ScopedExportHome(const ScopedExportHome&) = delete;
    ScopedExportHome& operator=(const ScopedExportHome&) = delete;

    std::filesystem::path exportFolder() const { return root / "cache" / "Gravlox-Exports"; }

    std::filesystem::path root;

  private:
    static void remember(const char* name, std::optional<std::string>& saved)
    {
        if (const char* value = std::getenv(name))
            saved = value;
    }

    static void restore(const char* name, const std::optional<std::string>& saved)
    {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::optional<std::string> savedCache;
    std::optional<std::string> savedHome;
};

} // namespace gravlox::test
