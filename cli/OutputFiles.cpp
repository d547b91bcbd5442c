/*
 * Writes a set of output files as one unit. add writes each file's bytes to a hidden ".partial-"
 * file, and commit moves every one into place, undoing what it moved if any step fails. Without
 * overwrite a file is published only while its name is still free. With overwrite the target
 * folders are first locked with flock, so runs replacing the same files take turns, and each
 * existing file is kept under a hidden ".previous-" hard link until the whole set is in place. The
 * destructor removes temporaries that were never committed.
 */
#include "OutputFiles.h"

#include "export/FileWriting.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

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

// A second name for the file that `file` names now, so that it can be put back.
bool keepPrevious(const std::filesystem::path& file, std::filesystem::path& previous)
{
    // Tries up to 100 hidden names, retrying only on EEXIST; the hard link keeps the old contents
    // reachable after rename replaces the name, and on failure errno says why, with ENOENT meaning
    // there was no file to keep.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        previous = hiddenNameBeside(file, ".previous-");
        if (::link(file.c_str(), previous.c_str()) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Exclusive locks on folders, held while the object lives (released when their descriptors close).
class FolderLocks
{
  public:
    FolderLocks() = default;
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;
    // Closing a descriptor drops its flock, so destroying the object releases every lock it took.
    ~FolderLocks()
    {
        for (const int descriptor : descriptors)
            ::close(descriptor);
    }

    // Locks each folder once, in sorted order so that two runs never wait for each other in a
    // circle. `waited` tells whether another holder had to be waited for.
    bool lock(std::vector<std::filesystem::path> folders, bool& waited, std::string* error)
    {
        // Sorting and dropping duplicates gives a folder with several files one lock; two
        // descriptors on the same folder would be separate flock holders and block each other.
        std::sort(folders.begin(), folders.end());
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
        for (const auto& folder : folders)
        {
            // An empty parent path, from a bare file name, means the current folder.
            const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (descriptor < 0)
                return fail(error, "cannot lock the output folder " + describe(folder) + ": " + std::strerror(errno));
            descriptors.push_back(descriptor);
            // A non-blocking try comes first, only to learn whether another holder exists; then a
            // blocking wait, restarted whenever a signal interrupts it.
            if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
                continue;
            waited = true;
            int result = 0;
            while ((result = ::flock(descriptor, LOCK_EX)) != 0 && errno == EINTR)
            {
            }
            if (result != 0)
                return fail(error, "cannot lock the output folder " + describe(folder) + ": " + std::strerror(errno));
        }
        return true;
    }

  private:
    std::vector<int> descriptors;
};

} // namespace

// A set destroyed without a successful commit leaves no ".partial-" files behind.
OutputFileSet::~OutputFileSet()
{
    removeTemporaries();
}

void OutputFileSet::removeTemporaries()
{
    for (const Pending& p : pending)
        ::unlink(p.temporary.c_str());
    pending.clear();
}

bool OutputFileSet::add(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, std::string* error)
{
    std::filesystem::path temporary;
    const int descriptor = createHiddenBeside(AT_FDCWD, file, ".partial-", temporary);
    bool written = descriptor >= 0;
    if (written)
    {
        struct stat existing
        {
        };
        // When replacing, the new file takes the permission bits of the one it replaces; stat
        // follows a symbolic link at the name.
        if (overwrite && ::stat(file.c_str(), &existing) == 0)
            ::fchmod(descriptor, existing.st_mode & 07777);
        written = writeAndClose(descriptor, bytes);
        if (!written)
        {
            // unlink may change errno, so the write error is saved and restored for the message
            // below.
            const int savedErrno = errno;
            ::unlink(temporary.c_str());
            errno = savedErrno;
        }
    }
    if (!written)
    {
        std::string message = "cannot write " + describe(file) + ": " + std::strerror(errno);
        if (!pending.empty())
            message += "; the files of this set written before it were removed";
        // One failed file discards the temporaries of the whole set, so commit sees either every
        // file of a set or none.
        removeTemporaries();
        return fail(error, std::move(message));
    }
    pending.push_back({file, temporary});
    return true;
}

bool OutputFileSet::commit(std::vector<std::filesystem::path>& written, std::string* error)
{
    FolderLocks locks;
    // Only replacing takes locks; without overwrite each file is published only if its name is
    // free.
    if (overwrite)
    {
        std::vector<std::filesystem::path> folders;
        for (const Pending& p : pending)
            folders.push_back(p.file.parent_path());
        if (!locks.lock(std::move(folders), waited, error))
        {
            removeTemporaries();
            return false;
        }
    }

    std::vector<std::filesystem::path> created;                                   // new files in place
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> replaced; // file, its previous
    std::string message;
    for (const Pending& p : pending)
    {
        if (!overwrite)
        {
            // Refuses an existing name, even one created a moment ago.
            const Publish published = publishWithoutReplacing(AT_FDCWD, p.temporary, p.file);
            // errno is saved at once, before building the message could change it.
            const int publishErrno = errno;
            if (published == Publish::NameTaken)
                message = describe(p.file) + " already exists (--overwrite replaces it)";
            else if (published == Publish::Failed)
                message = "cannot write " + describe(p.file) + ": " + std::strerror(publishErrno);
            if (published != Publish::Done)
                break;
            created.push_back(p.file);
            continue;
        }
        std::filesystem::path previous;
        const bool kept = keepPrevious(p.file, previous);
        // ENOENT means nothing existed to keep, so the file is new and goes on the created list.
        if (!kept && errno != ENOENT)
        {
            message = "cannot replace " + describe(p.file) + ": " + std::strerror(errno);
            break;
        }
        if (::rename(p.temporary.c_str(), p.file.c_str()) != 0)
        {
            message = "cannot write " + describe(p.file) + ": " + std::strerror(errno);
            // The rename failed, so the original is still in place and only its extra link is
            // removed.
            if (kept)
                ::unlink(previous.c_str());
            break;
        }
        if (kept)
            replaced.emplace_back(p.file, previous);
        else
            created.push_back(p.file);
    }

    // Kept previous versions are deleted only once every file is in place; until then each one
    // could still be restored.
    if (message.empty())
    {
        for (const auto& [file, previous] : replaced)
            ::unlink(previous.c_str());
        for (const Pending& p : pending)
            written.push_back(p.file);
        pending.clear();
        return true;
    }

    // Undo: what this set created goes, what it replaced comes back.
    for (const auto& file : created)
        ::unlink(file.c_str());
    // Renaming each kept link back over its name brings the original contents back in one step per
    // file.
    for (const auto& [file, previous] : replaced)
        ::rename(previous.c_str(), file.c_str());
    removeTemporaries();
    if (!created.empty() || !replaced.empty())
        message += "; the files of this set already in place were removed or put back";
    return fail(error, std::move(message));
}

bool createOutputFolder(const std::filesystem::path& folder, std::string* error)
{
    std::error_code status;
    // create_directories makes any missing parents too; the is_directory check then refuses a path
    // that exists but is not a folder.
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
    // symlink_status inspects a link itself, so a symbolic link at the name counts as existing
    // even if it points nowhere; a status that cannot be read counts as absent.
    const auto state = std::filesystem::symlink_status(file, status);
    if (!std::filesystem::exists(state))
        return true;
    if (std::filesystem::is_directory(state))
        return fail(error, "cannot write " + describe(file) + ": a folder of that name exists");
    // Without overwrite any existing file stops the run here; with it, only a folder at that name
    // does.
    if (!overwrite)
        return fail(error, describe(file) + " already exists (--overwrite replaces it)");
    return true;
}

} // namespace ostrel::cli
