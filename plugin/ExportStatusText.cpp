/*
 * Turns export paths and write errors into status wording. shortenedPath replaces the home folder
 * with "~", and past the limit it keeps the head and as many trailing folders as fit behind "/…".
 * writeFailureReason groups errno codes into two plain phrases and otherwise lower-cases the
 * system's text.
 */
#include "plugin/ExportStatusText.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace gravlox
{

std::string shortenedPath(const std::filesystem::path& path, std::size_t maxCharacters)
{
    std::string text = path.string();
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    {
        std::string prefix(home);
        // Trailing slashes come off HOME so that "/home/u/" still matches. The check for '/' right
        // after the prefix keeps "/home/u2" from matching "/home/u".
        while (prefix.size() > 1 && prefix.back() == '/')
            prefix.pop_back();
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 && text[prefix.size()] == '/')
        {
            std::string shown = "~";
            shown.append(text, prefix.size(), std::string::npos);
            text = std::move(shown);
        }
    }
    if (text.size() <= maxCharacters)
        return text;

    // Keep the head ("~" or "") and as many of the last folders as fit after "/…".
    const std::string head = text[0] == '~' ? "~" : "";
    const std::string ellipsis = "/\u2026";
    std::string tail;
    std::size_t end = text.size();
    while (end > 0)
    {
        const std::size_t slash = text.rfind('/', end - 1);
        if (slash == std::string::npos || slash < head.size())
            break;
        std::string candidate(text, slash, end - slash);
        candidate += tail;
        // Lengths are counted in bytes, and the ellipsis counts as 4. The last folder is always
        // kept, even when it alone is too long: "~/a/b/c" with a limit of 5 gives "~/…/c".
        if (!tail.empty() && head.size() + ellipsis.size() + candidate.size() > maxCharacters)
            break;
        tail = std::move(candidate);
        end = slash;
    }
    std::string shown = head;
    shown += ellipsis;
    shown += tail;
    return shown;
}

std::string writeFailureReason(int errorCode)
{
    switch (errorCode)
    {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EACCES:
    case EPERM:
    case EROFS:
        return "the folder is not writable";
    default:
        std::string reason = std::strerror(errorCode);
        // Only the first letter is lowered, so the system text reads as the end of a sentence.
        if (!reason.empty())
            reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        return reason;
    }
}

} // namespace gravlox
