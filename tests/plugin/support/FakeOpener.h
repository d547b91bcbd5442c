#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace gravlox::test
{

// An "xdg-open" first on PATH that records its arguments, each ended by a zero byte.
class FakeOpener
{
  public:
    explicit FakeOpener(const std::filesystem::path& root) : folder(root / "bin"), record(root / "opened")
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "xdg-open") << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$GRAVLOX_OPENER_RECORD.part\"\n"
                                              "mv \"$GRAVLOX_OPENER_RECORD.part\" \"$GRAVLOX_OPENER_RECORD\"\n";
        std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "/usr/bin:/bin";
        ::setenv("PATH", (folder.string() + ":" + savedPath).c_str(), 1);
        ::setenv("GRAVLOX_OPENER_RECORD", record.c_str(), 1);
    }
    ~FakeOpener()
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        ::unsetenv("GRAVLOX_OPENER_RECORD");
    }

    // The arguments of the next run, once it has ended; empty after a few seconds without one.
    std::string nextArguments()
    {
        for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream stream(record, std::ios::binary);
        std::string arguments{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        stream.close();
        std::filesystem::remove(record);
        return arguments;
    }

  private:
    std::filesystem::path folder;
    std::filesystem::path record;
    std::string savedPath;
};

} // namespace gravlox::test
