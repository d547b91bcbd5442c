/*
 * Finds the export folder from the environment or the password database, creates it owner-only,
 * opens it and checks that it belongs to the user. All later writes go through the held directory
 * descriptor. Each file is first written whole under a hidden temporary name, then published under
 * the first free numbered name without replacing any existing file. writeNewSet does the same for
 * several files that must share one number. On a name conflict it renames the already published
 * files back and tries the next number, and on an error it removes them all.
 */
#include "plugin/ExportFolder.h"

#include "export/FileWriting.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace gravlox
{
namespace
{

constexpr const char* kFolderName = "Gravlox-Exports";
constexpr const char* kCannotCreate = "Could not create the export folder.";
// This is the highest N tried before writing gives up with EEXIST.
constexpr int kMaxFileNumber = 100000;

void setText(std::string* text, std::string message)
{
    if (text != nullptr)
        *text = std::move(message);
}

std::filesystem::path homeFolder()
{
    // HOME is used only when it is an absolute path; otherwise the password entry of the effective
    // user supplies the home folder.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    // If the entry does not fit in 16384 bytes, getpwuid_r fails with ERANGE and the function
    // returns an empty path.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// The editor, the drag chip and the file browser take paths as text: a folder whose name is not
// UTF-8 would be exported to but could not be offered or opened.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The sequence's length from its lead byte (0xc0, 0xc1 and 0xf5 up never lead one).
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xc2 && lead < 0xe0 ? 2
                                   : lead >= 0xe0 && lead < 0xf0 ? 3
                                   : lead >= 0xf0 && lead < 0xf5 ? 4
                                                                 : 0;
        if (length == 0)
            return false;
        // The mask keeps the lead byte's payload bits: 0xff for length 1, 0x1f for 2, 0x0f for 3
        // and 0x07 for 4.
        std::uint32_t value = lead & (0xffu >> (length == 1 ? 0 : length + 1));
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0u) != 0x80u)
                return false;
            value = (value << 6) | (next & 0x3fu);
        }
        // Two-byte overlongs are already excluded because the lead must be at least 0xc2. Here e0
        // 80 80, which decodes to 0, is rejected as overlong. f4 90 80 80, which decodes to
        // 0x110000, fails the range check, and surrogates fail the last test.
        const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
        if (overlong || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

// Missing folders above the export folder are made owner-only, as the cache folder should be.
bool createOwnerOnly(const std::filesystem::path& folder)
{
    // EEXIST counts as success even for a non-directory at that path; the O_DIRECTORY open in
    // open() refuses that case later.
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    // Only a missing parent (ENOENT) leads to recursion, and the recursion stops at the root,
    // whose parent_path is itself.
    if (errno != ENOENT || folder == folder.parent_path())
        return false;
    // After the parents exist, the mkdir is retried; EEXIST covers another process creating the
    // folder in between.
    return createOwnerOnly(folder.parent_path()) && (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
}

std::string numberedName(std::string_view prefix, std::string_view suffix, int number)
{
    std::string name(prefix);
    // Number 1 gives the bare name, so ("Kick", ".wav", 1) gives "Kick.wav" and number 3 gives
    // "Kick3.wav".
    if (number > 1)
        name += std::to_string(number);
    return name.append(suffix);
}

} // namespace

std::filesystem::path exportFolderPath()
{
    // XDG_CACHE_HOME counts only when it is absolute and valid UTF-8; otherwise the home folder is
    // used.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/' && isValidUtf8(cache))
        return std::filesystem::path(cache) / kFolderName;
    const std::filesystem::path home = homeFolder();
    // An empty result makes open() refuse with kCannotCreate.
    if (home.empty() || !isValidUtf8(home.string()))
        return {};
    return home / ".cache" / kFolderName;
}

std::optional<ExportFolder> ExportFolder::open(const std::filesystem::path& folder, std::string* statusText)
{
    // Relative paths are refused before anything is created.
    if (folder.empty() || !folder.is_absolute() || !createOwnerOnly(folder))
    {
        setText(statusText, kCannotCreate);
        return std::nullopt;
    }

    const std::string refused = "Could not use the export folder " + folder.string() + ": it ";
    struct stat entry
    {
    };
    // lstat examines the path itself, so a symbolic link is seen as a link and not as its target.
    if (::lstat(folder.c_str(), &entry) != 0)
    {
        setText(statusText, kCannotCreate);
        return std::nullopt;
    }
    // A link owned by the user is allowed; its target's ownership is checked through fstat after
    // the open below.
    if (S_ISLNK(entry.st_mode) && entry.st_uid != ::geteuid())
    {
        setText(statusText, refused + "is a link that belongs to another user.");
        return std::nullopt;
    }

    // O_DIRECTORY makes the open fail on anything but a directory. From here on every operation
    // uses this descriptor, not the path.
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
    {
        setText(statusText, kCannotCreate);
        return std::nullopt;
    }
    struct stat opened
    {
    };
    // fstat checks the directory that was actually opened, which closes the gap between the lstat
    // and the open.
    if (::fstat(directory, &opened) != 0 || opened.st_uid != ::geteuid())
    {
        ::close(directory);
        setText(statusText, refused + "belongs to another user.");
        return std::nullopt;
    }
    return ExportFolder(directory, folder);
}

ExportFolder::ExportFolder(int directory, std::filesystem::path path) noexcept
    : descriptor(directory), folderPath(std::move(path))
{
}

ExportFolder::ExportFolder(ExportFolder&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)), folderPath(std::move(other.folderPath))
{
}

ExportFolder::~ExportFolder()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

std::optional<std::filesystem::path> ExportFolder::writeNewFile(std::string_view prefix,
                                                                std::string_view suffix,
                                                                std::span<const std::uint8_t> bytes,
                                                                std::string* error) const
{
    const std::string firstName = numberedName(prefix, suffix, 1);
    // On failure the temporary file, if one was made, is removed. The message names the unnumbered
    // file name, whatever number was being tried.
    const auto failed = [&](int code, const std::filesystem::path& temporary)
    {
        if (!temporary.empty())
            ::unlinkat(descriptor, temporary.c_str(), 0);
        setText(error, "cannot write " + (folderPath / firstName).string() + ": " + std::strerror(code));
        return std::nullopt;
    };

    std::filesystem::path temporary;
    // The temporary is created relative to the held descriptor, beside the name it will take.
    const int file = ostrel::createHiddenBeside(descriptor, firstName, ".partial-", temporary);
    if (file < 0)
        return failed(errno, {});
    // errno is read right after the failing call, before anything else can change it.
    if (!ostrel::writeAndClose(file, bytes))
        return failed(errno, temporary);

    for (int number = 1; number <= kMaxFileNumber; ++number)
    {
        const std::string name = numberedName(prefix, suffix, number);
        // NameTaken means another file already holds this name, so the loop tries the next number.
        switch (ostrel::publishWithoutReplacing(descriptor, temporary, name))
        {
        case ostrel::Publish::Done:
            return folderPath / name;
        case ostrel::Publish::NameTaken:
            continue;
        case ostrel::Publish::Failed:
            return failed(errno, temporary);
        }
    }
    // Every number up to kMaxFileNumber was taken.
    return failed(EEXIST, temporary);
}

std::optional<std::vector<std::filesystem::path>> ExportFolder::writeNewSet(std::span<const NewFile> files,
                                                                             int* errorCode) const
{
    std::vector<std::filesystem::path> temporaries;
    const auto failed = [&](int code) -> std::optional<std::vector<std::filesystem::path>>
    {
        for (const auto& temporary : temporaries)
            ::unlinkat(descriptor, temporary.c_str(), 0);
        if (errorCode != nullptr)
            *errorCode = code;
        return std::nullopt;
    };

    for (const NewFile& file : files)
    {
        std::filesystem::path temporary;
        // Every file is written before any of them is named, so a write failure leaves no visible
        // file.
        const int written =
            ostrel::createHiddenBeside(descriptor, numberedName(file.prefix, file.suffix, 1), ".partial-", temporary);
        if (written < 0)
            return failed(errno);
        temporaries.push_back(temporary);
        if (!ostrel::writeAndClose(written, file.bytes))
            return failed(errno);
    }

    for (int number = 1; number <= kMaxFileNumber; ++number)
    {
        std::vector<std::filesystem::path> names;
        bool nameTaken = false;
        int publishError = 0;
        // The inner loop stops at the first taken name or the first error, so `names` holds only
        // the files published for this number.
        for (std::size_t i = 0; i < files.size() && !nameTaken && publishError == 0; ++i)
        {
            const std::string name = numberedName(files[i].prefix, files[i].suffix, number);
            switch (ostrel::publishWithoutReplacing(descriptor, temporaries[i], name))
            {
            case ostrel::Publish::Done:
                names.emplace_back(name);
                break;
            case ostrel::Publish::NameTaken:
                nameTaken = true;
                break;
            case ostrel::Publish::Failed:
                publishError = errno;
                break;
            }
        }
        // Example: a set "Kick.wav" and "Kick-sub.wav" where only "Kick-sub.wav" already exists.
        // At number 1 "Kick.wav" is published and "Kick-sub.wav" is taken. "Kick.wav" is renamed
        // back, and number 2 tries "Kick2.wav" and "Kick-sub2.wav".
        if (!nameTaken && publishError == 0)
        {
            std::vector<std::filesystem::path> paths;
            for (const auto& name : names)
                paths.push_back(folderPath / name);
            return paths;
        }
        // Back under their hidden names: the set moves on to the next number whole, or goes.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (::renameat(descriptor, names[i].c_str(), descriptor, temporaries[i].c_str()) != 0)
                ::unlinkat(descriptor, names[i].c_str(), 0);
        // A real error ends the call. Only name conflicts move on to the next number.
        if (publishError != 0)
            return failed(publishError);
    }
    return failed(EEXIST);
}

} // namespace gravlox
