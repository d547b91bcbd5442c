/*
 * Finds executables on PATH, quotes text for the shell, runs a command while capturing its
 * combined output and exit status, and reads and writes files inside a temporary folder. Tests
 * build one shell line from findTool, quoted and TempDir paths, then pass it to run and compare
 * the result.
 */
#pragma once

// Running the system's own tools (flac, sha256sum, python3) from tests that compare our
// output with theirs. Tests skip when a tool is not installed.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace external_tools
{

// The tool's path on PATH, or empty.
inline std::string findTool(std::string_view name)
{
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to two common folders. An empty entry, such as the middle one in
    // "/a::/b", stands for the current folder, as it does in the shell.
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty())
    {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // After the last entry, find gives npos, rest becomes empty and the loop ends.
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

inline std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct CommandResult
{
    int exitCode = -1;
    std::string output; // standard output and standard error
};

inline CommandResult run(const std::string& command)
{
    CommandResult result;
    // Standard error is merged into the captured output. If popen fails, the result has exit code
    // -1 and empty output.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A command ended by a signal also reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A fresh directory removed with everything in it when the object goes.
class TempDir
{
  public:
    TempDir()
    {
        std::random_device device;
        path = std::filesystem::temp_directory_path() /
               ("ostrel-state-test-" + std::to_string(::getpid()) + "-" + std::to_string(device()));
        std::filesystem::create_directories(path);
    }
    ~TempDir()
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing. Copying is deleted so that
        // two objects never remove the same folder.
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(std::string_view name) const { return (path / name).string(); }

    std::filesystem::path path;
};

inline void writeFile(const std::string& path, const void* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace external_tools
