#include "OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::cli
{
namespace
{

bool fail(std::string* error, std::string message)
{
    if (error != nullptr)
        *error = std::move(message);
    return false;
}

std::string describe(const std::filesystem::path& path)
{
    std::string text(1, '\'');
    text.append(path.string()).push_back('\'');
    return text;
}

bool writeAll(int descriptor, std::span<const std::uint8_t> bytes)
{
    std::size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += static_cast<std::size_t>(result);
    }
    return true;
}

// Writes into a descriptor and closes it; false (errno set) when any step fails.
bool fillAndClose(int descriptor, std::span<const std::uint8_t> bytes)
{
    const bool written = writeAll(descriptor, bytes);
    const int savedErrno = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!written)
        errno = savedErrno;
    return written && closed;
}

// O_EXCL makes "never overwrite" hold even against a file created after the check.
bool writeNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, std::string* error)
{
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
    {
        if (errno == EEXIST)
            return fail(error, describe(file) + " already exists (--overwrite replaces it)");
        return fail(error, "cannot write " + describe(file) + ": " + std::strerror(errno));
    }
    if (!fillAndClose(descriptor, bytes))
    {
        const int savedErrno = errno;
        ::unlink(file.c_str()); // ours: created above
        return fail(error, "cannot write " + describe(file) + ": " + std::strerror(savedErrno));
    }
    return true;
}

// A temporary file beside the existing one, given its permissions and renamed over it once
// complete, so the old file stays intact until the new one is whole.
bool replaceFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, std::string* error)
{
    struct stat existing
    {
    };
    if (::stat(file.c_str(), &existing) != 0)
        return writeNewFile(file, bytes, error);

    std::string temporary = file.string() + ".partial-XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        return fail(error, "cannot write " + describe(file) + ": " + std::strerror(errno));
    ::fchmod(descriptor, existing.st_mode & 07777);
    if (!fillAndClose(descriptor, bytes) || ::rename(temporary.c_str(), file.c_str()) != 0)
    {
        const int savedErrno = errno;
        ::unlink(temporary.c_str());
        return fail(error, "cannot write " + describe(file) + ": " + std::strerror(savedErrno));
    }
    return true;
}

} // namespace

std::string stemFileName(std::string_view stemName, WaveEncoding encoding)
{
    const std::string_view suffix = encoding == WaveEncoding::Float32 ? "-32f.wav" : "-24bit.wav";
    return "gravlox-" + std::string(stemName) + std::string(suffix);
}

std::string patternFileName()
{
    return "gravlox-pattern.mid";
}

bool createOutputFolder(const std::filesystem::path& folder, std::string* error)
{
    std::error_code status;
    std::filesystem::create_directories(folder, status);
    if (status)
        return fail(error, "cannot create the output folder " + describe(folder) + ": " + status.message());
    if (!std::filesystem::is_directory(folder, status))
        return fail(error,
                    "cannot create the output folder " + describe(folder) + ": a file of that name exists");
    return true;
}

bool checkWritable(const std::filesystem::path& file, bool overwrite, std::string* error)
{
    std::error_code status;
    const auto state = std::filesystem::symlink_status(file, status);
    if (!std::filesystem::exists(state))
        return true;
    if (std::filesystem::is_directory(state))
        return fail(error, "cannot write " + describe(file) + ": a folder of that name exists");
    if (!overwrite)
        return fail(error, describe(file) + " already exists (--overwrite replaces it)");
    return true;
}

bool writeOutputFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, bool overwrite,
                     std::string* error)
{
    return overwrite ? replaceFile(file, bytes, error) : writeNewFile(file, bytes, error);
}

} // namespace ostrel::cli
