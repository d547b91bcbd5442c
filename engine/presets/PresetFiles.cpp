/*
 * Wraps POSIX file calls for preset storage: creating owner-only folders, writing a file through a
 * flushed temporary in the same folder that is then renamed into place, reading a bounded regular
 * file, and flushing a folder's entries. A failure becomes false plus an optional message naming
 * the path and the strerror text. FileDescriptor closes what each function opens on every return
 * path. writeFileAtomically ends with syncFolder so that the rename itself reaches the disk.
 */
#include "presets/PresetFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ostrel
{
namespace
{

// Writes the message only when the caller asked for one, and always returns false so that callers
// can return its result directly.
bool fail(std::string* error, std::string message)
{
    if (error != nullptr)
        *error = std::move(message);
    return false;
}

bool failWithErrno(std::string* error, const std::string& what, int code)
{
    return fail(error, what + ": " + std::strerror(code));
}

// Closes the descriptor when it goes out of scope.
class FileDescriptor
{
  public:
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd; }
    int release() noexcept { return std::exchange(fd, -1); }

  private:
    int fd;
};

// A write may take only part of the data, so the loop submits the rest and retries on EINTR. On
// false, errno holds the cause, with EIO set for a write that reported zero bytes.
bool writeAll(int fd, std::string_view contents)
{
    while (!contents.empty())
    {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            if (written == 0)
                errno = EIO;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Moves the temporary file to the target without ever replacing an existing target. File
// systems without renameat2's flag get a hard link, which fails on an existing name too.
int moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Any other failure, EEXIST among them, is final. It is returned as a code so the caller can
    // tell a taken name from other errors.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // link also fails with EEXIST on a taken name, so the no-replace rule still holds; the
    // temporary name is removed afterwards.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace

bool createPrivateFolders(const std::filesystem::path& folder, std::string* error)
{
    std::filesystem::path partial;
    // Walks the path one component at a time, so "/a/b" tries "/", "/a" and "/a/b", and EEXIST on
    // an existing prefix is not an error.
    for (const std::filesystem::path& part : folder)
    {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        return failWithErrno(error, "Cannot create the folder '" + partial.string() + "'", errno);
    }
    struct stat status = {};
    // mkdir also reports EEXIST for an existing file of that name, so only this check finds that
    // the last component is not a folder.
    if (::stat(folder.c_str(), &status) != 0)
        return failWithErrno(error, "Cannot use the folder '" + folder.string() + "'", errno);
    if (!S_ISDIR(status.st_mode))
        return fail(error, "Cannot use the folder '" + folder.string() + "': it is not a folder");
    return true;
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view contents, bool replace,
                         bool& targetExists, std::string* error)
{
    targetExists = false;
    const std::filesystem::path folder = target.parent_path();
    // The temporary sits beside the target because rename cannot move a file across file systems.
    // mkstemp rewrites the X's in place, hence a mutable string.
    std::string temporary = (folder / ".gravlox-save-XXXXXX").string();
    // mkstemp creates the file with O_EXCL and mode 0600.
    FileDescriptor file(::mkstemp(temporary.data()));
    if (file.get() < 0)
        return failWithErrno(error, "Cannot create a file in '" + folder.string() + "'", errno);

    const std::string what = "Cannot write '" + target.string() + "'";
    // The code is passed in because the unlink here can overwrite errno before the message is
    // built.
    const auto abandon = [&](int code)
    {
        ::unlink(temporary.c_str());
        return failWithErrno(error, what, code);
    };
    // The data is flushed before the rename so the target never names a file whose contents are
    // still only in memory.
    if (!writeAll(file.get(), contents) || ::fsync(file.get()) != 0)
        return abandon(errno);
    // Closing through release lets a close error be reported instead of being lost in the
    // destructor.
    if (::close(file.release()) != 0)
        return abandon(errno);

    if (replace)
    {
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            return abandon(errno);
    }
    else if (const int code = moveWithoutReplacing(temporary, target); code != 0)
    {
        targetExists = code == EEXIST;
        return abandon(code);
    }
    return syncFolder(folder, error);
}

bool readSmallFile(const std::filesystem::path& file, std::uintmax_t maxBytes, std::string& contents,
                   std::string* error)
{
    const std::string what = "Cannot read '" + file.string() + "'";
    // Non-blocking, so that a pipe given this name cannot hold the caller up; it is refused below.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return failWithErrno(error, what, errno);
    struct stat status = {};
    if (::fstat(fd.get(), &status) != 0)
        return failWithErrno(error, what, errno);
    if (!S_ISREG(status.st_mode))
        return fail(error, what + ": it is not a file");
    // The size is checked again while reading, since the file can grow after fstat.
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        return fail(error, what + ": it is too large for a preset");

    // contents is cleared only once the file is accepted, so earlier failures leave it untouched.
    contents.clear();
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failWithErrno(error, what, errno);
        if (got == 0)
            return true;
        contents.append(buffer, static_cast<std::size_t>(got));
        if (contents.size() > maxBytes)
            return fail(error, what + ": it is too large for a preset");
    }
}

bool syncFolder(const std::filesystem::path& folder, std::string* error)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        return failWithErrno(error, "Cannot flush the folder '" + folder.string() + "'", errno);
    return true;
}

} // namespace ostrel
