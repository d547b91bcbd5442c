/*
 * Checks typed preset names. The text is trimmed of ASCII white space, then decoded one UTF-8
 * sequence at a time so that slashes, backslashes and control characters can be refused and code
 * points counted. Finally the name is held against the character and byte limits. Only
 * normaliseUserPresetName is visible outside this file.
 */
#include "presets/UserPresetNames.h"

#include <cstdint>

namespace ostrel
{
namespace
{

bool fail(std::string* error, std::string message)
{
    if (error != nullptr)
        *error = std::move(message);
    return false;
}

// Only ASCII white space counts, so a non-ASCII space stays part of the name.
bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Reads one UTF-8 sequence at the front of `text` and removes it. False for a malformed,
// overlong or surrogate sequence and for code points above U+10FFFF.
bool takeCodePoint(std::string_view& text, std::uint32_t& codePoint)
{
    // The first read needs a non-empty text, which the caller's loop guarantees.
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80)
    {
        codePoint = lead;
        text.remove_prefix(1);
        return true;
    }
    // Continuation bytes (10xxxxxx) and the lead bytes F8 to FF fall to the final else.
    if ((lead & 0xE0u) == 0xC0u)
    {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1Fu;
    }
    else if ((lead & 0xF0u) == 0xE0u)
    {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0Fu;
    }
    else if ((lead & 0xF8u) == 0xF0u)
    {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07u;
    }
    else
        return false;
    if (text.size() < length)
        return false;
    for (std::size_t i = 1; i < length; ++i)
    {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80u)
            return false;
        // C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, above the two-byte minimum of 0x80. The overlong C0
        // 80 gives 0 and is refused below.
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return false;
    text.remove_prefix(length);
    return true;
}

// Covers C0 controls, DEL, C1 controls and the Unicode line and paragraph separators.
bool isControl(std::uint32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 ||
           codePoint == 0x2029;
}

} // namespace

bool normaliseUserPresetName(std::string_view typed, std::string& name, std::string* error)
{
    const std::string_view text = trimmed(typed);
    if (text.empty())
        return fail(error, "A preset name cannot be empty.");
    if (text.front() == '.')
        return fail(error, "A preset name cannot start with a dot.");

    std::size_t characters = 0;
    for (std::string_view rest = text; !rest.empty(); ++characters)
    {
        std::uint32_t codePoint = 0;
        if (!takeCodePoint(rest, codePoint))
            return fail(error, "A preset name must be valid UTF-8 text.");
        if (codePoint == '/' || codePoint == '\\')
            return fail(error, "A preset name cannot contain \"/\" or \"\\\".");
        if (isControl(codePoint))
            return fail(error, "A preset name cannot contain control characters.");
    }
    // Characters are counted in code points after the loop, so an invalid byte is reported before
    // a length problem.
    if (characters > kMaxUserPresetNameCharacters)
        return fail(error, "A preset name can be at most " + std::to_string(kMaxUserPresetNameCharacters) +
                               " characters long.");
    // 64 three-byte characters take 192 bytes, so a name can fail here even though it passes the
    // character count.
    if (text.size() > kMaxUserPresetNameBytes)
        return fail(error, "This preset name is too long; try fewer special characters.");
    // name is written only on success.
    name.assign(text);
    return true;
}

} // namespace ostrel
