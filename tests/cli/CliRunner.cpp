/*
 * Helpers that run the built renderer as a child process and inspect what it leaves behind. runCli
 * spawns GRAVLOX_RENDER_PATH directly with posix_spawn, sends its standard output and error into
 * files in a private capture folder, waits for it, then reads both files back into a CliResult.
 * TemporaryFolder gives each test an empty directory deleted on destruction, and the file helpers
 * read, write and list entries inside it.
 */
#include "cli/CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// The test process's environment, handed whole to the child, so setenv calls made by a test reach
// the program.
extern char** environ;

namespace ostrel::testing
{
namespace
{

// Whole file as text; a file that cannot be opened yields an empty string.
std::string readText(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

} // namespace

CliResult runCli(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory)
{
    // One capture folder per run, so that runs may go on at once from several threads.
    static std::atomic<unsigned> runs{0};
    // Process id plus a counter keeps folder names apart across runs and across test processes
    // running at once.
    const std::filesystem::path capture =
        std::filesystem::temp_directory_path() /
        ("gravlox-cli-capture-" + std::to_string(::getpid()) + "-" + std::to_string(runs.fetch_add(1)));
    std::filesystem::create_directories(capture);
    const std::string outFile = (capture / "stdout").string();
    const std::string errFile = (capture / "stderr").string();

    const std::string program = GRAVLOX_RENDER_PATH;
    std::vector<std::string> command = {program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of command, which must stay alive until posix_spawn has
    // returned.
    for (std::string& argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go to files, so they are read only after the child has ended.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The program runs in the working directory, so the arguments may hold relative paths.
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

    CliResult result;
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // When the program cannot be started, the result keeps exitCode -1 and signal 0.
    if (spawned != 0)
    {
        ADD_FAILURE() << "could not start " << program;
        return result;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
    {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.out = readText(outFile);
    result.err = readText(errFile);
    // The capture folder is removed only after both files have been read.
    std::filesystem::remove_all(capture);
    return result;
}

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp replaces the six X characters in place and creates the directory, so pattern then
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "gravlox-cli-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // Errors are ignored so the destructor never throws, for instance when a test has already
    // removed entries.
    std::filesystem::remove_all(root, ignored);
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    // A missing file gives an empty vector, so comparing absent files simply fails the check.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void writeText(const std::filesystem::path& file, const std::string& text)
{
    // Creates or truncates the file; its parent folder must already exist.
    std::ofstream stream(file, std::ios::binary);
    stream << text;
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code status;
    // With an error code, a missing folder yields no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, status))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops each newline: "a\nb\n" gives {"a", "b"}, and an empty string gives no lines.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace ostrel::testing
