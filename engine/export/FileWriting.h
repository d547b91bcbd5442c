#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

// The steps of writing a file that appears complete or not at all: write it whole under a hidden
// name beside its final one, then give it the final name. Plain POSIX, usable on any thread.
// `directory` is an open folder's descriptor with names relative to it, or AT_FDCWD with paths.
namespace ostrel
{

// "." + the file's name + `kind` + a number unique in this process, in the file's folder:
// ".gravlox-main-32f.wav.partial-4711-0" for kind ".partial-".
std::filesystem::path hiddenNameBeside(const std::filesystem::path& file, std::string_view kind);

// Creates a new file under a hidden name beside `file` (mode 0644 less the umask) and gives its
// descriptor; -1 with errno set when no such file can be created.
int createHiddenBeside(int directory, const std::filesystem::path& file, std::string_view kind,
                       std::filesystem::path& created);

// Writes all of `bytes` and closes the descriptor; false with errno set when any step fails.
bool writeAndClose(int descriptor, std::span<const std::uint8_t> bytes);

enum class Publish
{
    Done,      // `temporary` now has the name `name`, and its own name is gone
    NameTaken, // nothing changed
    Failed,    // nothing changed; errno says why
};

// Gives the complete file `temporary` the name `name`, only if that name is free. A hard link does
// this everywhere links exist; a rename that refuses to replace covers file systems without them.
Publish publishWithoutReplacing(int directory, const std::filesystem::path& temporary,
                                const std::filesystem::path& name);

} // namespace ostrel
