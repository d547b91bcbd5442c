/*
 * Carries out the write-then-publish steps. createHiddenBeside() exclusively creates a uniquely
 * named hidden file, writeAndClose() fills and closes it, and publishWithoutReplacing() moves it
 * to its final name only if that name is free. errno is kept meaningful after each failing step
 * for the caller to report.
 */
#include "export/FileWriting.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace ostrel
{

std::filesystem::path hiddenNameBeside(const std::filesystem::path& file, std::string_view kind)
{
    // The process id separates processes, and this shared atomic counter separates calls within
    // one process, including calls on different threads.
    static std::atomic<unsigned> counter{0};
    std::string name = ".";
    name.append(file.filename().string()).append(kind).append(std::to_string(::getpid()));
    name.append("-").append(std::to_string(counter.fetch_add(1)));
    return file.parent_path() / name;
}

int createHiddenBeside(int directory, const std::filesystem::path& file, std::string_view kind,
                       std::filesystem::path& created)
{
    // Only a name collision (EEXIST) is retried, each time with a fresh counter value; any other
    // failure returns its -1 and errno at once.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        created = hiddenNameBeside(file, kind);
        const int descriptor =
            ::openat(directory, created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

bool writeAndClose(int descriptor, std::span<const std::uint8_t> bytes)
{
    std::size_t written = 0;
    bool complete = true;
    while (written < bytes.size())
    {
        const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        // A write interrupted by a signal is retried without counting as a failure.
        if (result < 0 && errno == EINTR)
            continue;
        // A zero-byte write is treated as failure so that the loop cannot spin forever.
        if (result <= 0)
        {
            complete = false;
            break;
        }
        written += static_cast<std::size_t>(result);
    }
    // close() may overwrite errno. The write's error is saved and restored when the write failed;
    // when only the close fails, errno is the close's.
    const int writeErrno = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!complete)
        errno = writeErrno;
    return complete && closed;
}

Publish publishWithoutReplacing(int directory, const std::filesystem::path& temporary,
                                const std::filesystem::path& name)
{
    // linkat() fails with EEXIST rather than replace an existing name. On success the hidden name
    // is removed; the result of that unlink is not checked.
    if (::linkat(directory, temporary.c_str(), directory, name.c_str(), 0) == 0)
    {
        ::unlinkat(directory, temporary.c_str(), 0);
        return Publish::Done;
    }
    if (errno == EEXIST)
        return Publish::NameTaken;
    // Any other link failure falls back to renameat2 with RENAME_NOREPLACE, which also refuses to
    // replace an existing name.
    if (::renameat2(directory, temporary.c_str(), directory, name.c_str(), RENAME_NOREPLACE) == 0)
        return Publish::Done;
    return errno == EEXIST ? Publish::NameTaken : Publish::Failed;
}

} // namespace ostrel
