#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::testing
{

// What one run of the command-line renderer did.
struct CliResult
{
    int exitCode = -1; // -1 unless the program exited normally
    int signal = 0;    // the signal that ended it, 0 when it exited normally
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs the built gravlox-render with the arguments (no shell involved) in `workingDirectory`.
CliResult runCli(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory);

// A fresh, empty directory for one test, removed with everything in it by the destructor.
class TemporaryFolder
{
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return root; }
    std::filesystem::path operator/(const std::string& name) const { return root / name; }

  private:
    std::filesystem::path root;
};

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

// Names of the entries of a folder, sorted; empty when it does not exist.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

std::vector<std::string> splitLines(const std::string& text);

} // namespace ostrel::testing
