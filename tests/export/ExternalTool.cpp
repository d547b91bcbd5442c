/*
 * Shell and file helpers for the export tests. runCommand runs a command through popen with stderr
 * discarded and returns its standard output and exit code. commandExists and pythonWithMido use
 * it, with shellQuote arguments, to probe for tools. ScratchDirectory gives each test a folder
 * under the test temp directory, named by process id and test name, and removes it on destruction.
 */
#include "export/ExternalTool.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace ostrel::testing
{

CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    const std::string redirected = command + " 2>/dev/null";
    FILE* pipe = popen(redirected.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), read);
    const int status = pclose(pipe);
    // -1 when pclose fails or the shell did not exit normally, for example when killed by a
    // signal, so a caller comparing with 0 treats both as failure.
    result.exitStatus = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
    {
        // A quote cannot appear inside single quotes, so it closes the quoted run, adds an escaped
        // quote and reopens: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool commandExists(const std::string& name)
{
    return runCommand("command -v " + shellQuote(name)).exitStatus == 0;
}

std::optional<std::string> pythonWithMido()
{
    for (const std::string candidate : {"python3", "/usr/bin/python3"})
    {
        if (runCommand(shellQuote(candidate) + " -c 'import mido'").exitStatus == 0)
            return candidate;
    }
    return std::nullopt;
}

ScratchDirectory::ScratchDirectory()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "export-" + std::to_string(getpid()) + "-";
    if (info != nullptr)
        name += std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterised test names contain '/', which would turn the name into nested folders, so each
    // is replaced to keep a single level.
    for (char& c : name)
    {
        if (c == '/')
            c = '_';
    }
    path = std::filesystem::path(::testing::TempDir()) / name;
    // Clears a leftover folder of the same name so the test starts empty.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream stream(path, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(stream);
}

bool writeTextFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream stream(path);
    stream << text;
    return static_cast<bool>(stream);
}

std::string readFileText(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

} // namespace ostrel::testing
