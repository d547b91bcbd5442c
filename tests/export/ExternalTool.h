#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace ostrel::testing
{

// Runs a shell command and returns its exit status and standard output (stderr is discarded).
struct CommandResult
{
    int exitStatus = -1;
    std::string output;
};
CommandResult runCommand(const std::string& command);

// Single-quoted for the shell.
std::string shellQuote(const std::string& text);

bool commandExists(const std::string& name);

// A python3 that can import mido, or nothing: the one on PATH first, then the system one.
std::optional<std::string> pythonWithMido();

// A fresh, empty directory for one test, removed by the destructor.
class ScratchDirectory
{
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::filesystem::path file(const std::string& name) const { return path / name; }

    std::filesystem::path path;
};

bool writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
bool writeTextFile(const std::filesystem::path& path, const std::string& text);
std::string readFileText(const std::filesystem::path& path);

} // namespace ostrel::testing
