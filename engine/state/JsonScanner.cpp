/*
 * Extracts values from saved-state JSON text by searching for quoted keys rather than building a
 * tree. member finds a key's colon, skips whitespace and measures the value by its first
 * character: a bracketed value up to its matching close, a string up to its closing quote,
 * anything else up to the next comma or brace. The parse functions then check and convert that
 * slice. Each one trims whitespace first and writes its output only on success.
 */
#include "state/JsonScanner.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ostrel::json_scan
{
namespace
{

constexpr bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

int hexValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::size_t skipWhitespace(std::string_view text, std::size_t pos) noexcept
{
    while (pos < text.size() && isWhitespace(text[pos]))
        ++pos;
    return pos;
}

// Where the member's key is followed by a colon: the value starts after it.
std::size_t findMemberColon(std::string_view text, std::string_view key) noexcept
{
    // Start at 1 because a key must be preceded by a quote. A match at 0 cannot qualify, and
    // text[at - 1] stays in range. A match that ends the text has no room for its closing quote
    // and ends the search.
    std::size_t from = 1;
    while (true)
    {
        const std::size_t at = text.find(key, from);
        if (at == std::string_view::npos || at + key.size() >= text.size())
            return std::string_view::npos;
        // Searching resumes one past each match, so every occurrence of the quoted key is tried
        // until one is followed by a colon.
        from = at + 1;
        if (text[at - 1] != '"' || text[at + key.size()] != '"')
            continue;
        // Only a key is followed by a colon; the same quoted text inside a string value is not.
        const std::size_t colon = skipWhitespace(text, at + key.size() + 1);
        if (colon < text.size() && text[colon] == ':')
            return colon;
    }
}

// Up to and including the closing character of the same kind, skipping strings.
std::size_t nestedExtent(std::string_view text, std::size_t start) noexcept
{
    // Only the opening kind is counted: inside an object, square brackets do not change the depth,
    // and the reverse. An unclosed value gives length 0, so member returns an empty view.
    const char open = text[start];
    const char close = open == '{' ? '}' : ']';
    int depth = 0;
    bool inString = false;
    for (std::size_t i = start; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == open)
            ++depth;
        else if (c == close && --depth == 0)
            return i + 1 - start;
    }
    return 0;
}

// Up to and including the closing quote; an escaped backslash does not escape the quote after it.
std::size_t stringExtent(std::string_view text, std::size_t start) noexcept
{
    for (std::size_t i = start + 1; i < text.size(); ++i)
    {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1 - start;
    }
    // With no closing quote the length is 0, so the member is empty.
    return 0;
}

std::size_t plainExtent(std::string_view text, std::size_t start) noexcept
{
    // A bare value ends at the next comma or closing brace, or at the end of the text. For
    // example, `16 ,` measures as "16" once trailing whitespace is dropped.
    std::size_t end = text.find_first_of(",}", start);
    if (end == std::string_view::npos)
        end = text.size();
    while (end > start && isWhitespace(text[end - 1]))
        --end;
    return end - start;
}

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool matchesNumberGrammar(std::string_view text, bool& mantissaIsZero) noexcept
{
    std::size_t i = 0;
    mantissaIsZero = true;
    auto digits = [&]
    {
        const std::size_t start = i;
        for (; i < text.size() && isDigit(text[i]); ++i)
            if (text[i] != '0')
                mantissaIsZero = false;
        return i > start;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    // A leading zero stands alone: "01" stops after the 0, fails the final length check and is
    // refused.
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (i >= text.size() || !digits())
        return false;
    // A fraction needs at least one digit, so "1." is refused.
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        if (!digits())
            return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const bool zeroBefore = mantissaIsZero;
        if (!digits())
            return false;
        mantissaIsZero = zeroBefore; // exponent digits do not make the value non-zero
    }
    return i == text.size();
}

} // namespace

std::string_view trim(std::string_view text) noexcept
{
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && isWhitespace(text[start]))
        ++start;
    while (end > start && isWhitespace(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

std::string_view member(std::string_view text, std::string_view key) noexcept
{
    const std::size_t colon = findMemberColon(text, key);
    if (colon == std::string_view::npos)
        return {};
    const std::size_t start = skipWhitespace(text, colon + 1);
    if (start >= text.size())
        return {};

    std::size_t length = 0;
    switch (text[start])
    {
    case '{':
    case '[':
        length = nestedExtent(text, start);
        break;
    case '"':
        length = stringExtent(text, start);
        break;
    default:
        length = plainExtent(text, start);
        break;
    }
    return text.substr(start, length);
}

bool parseString(std::string_view text, std::string& out)
{
    text = trim(text);
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    const std::string_view content = text.substr(1, text.size() - 2);
    std::string result;
    result.reserve(content.size());
    std::size_t i = 0;
    while (i < content.size())
    {
        // Each run up to the next backslash is copied in one append. When none is left, backslash
        // equals content.size() and the rest is copied.
        const std::size_t backslash = std::min(content.find('\\', i), content.size());
        result.append(content.substr(i, backslash - i));
        if (backslash == content.size())
            break;
        // A lone backslash at the end would escape the closing quote, so it is refused.
        if (backslash + 1 == content.size())
            return false;
        switch (content[backslash + 1])
        {
        case '\\':
            result += '\\';
            break;
        case '"':
            result += '"';
            break;
        case 'n':
            result += '\n';
            break;
        case 'r':
            result += '\r';
            break;
        case 't':
            result += '\t';
            break;
        default:
            return false;
        }
        i = backslash + 2;
    }
    out = std::move(result);
    return true;
}

bool parseUnsigned(std::string_view text, std::uint64_t& out) noexcept
{
    text = trim(text);
    if (text.empty())
        return false;
    std::uint64_t value = 0;
    for (const char c : text)
    {
        if (!isDigit(c))
            return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The check refuses before multiplying if value * 10 + digit would pass UINT64_MAX.
        // "18446744073709551615" is accepted, and "18446744073709551616" is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

bool parseFloat(std::string_view text, float& out) noexcept
{
    text = trim(text);
    bool mantissaIsZero = true;
    if (!matchesNumberGrammar(text, mantissaIsZero))
        return false;
    float value = 0.0f;
    // from_chars is locale-independent and rounds to nearest; it reports overflow and
    // underflow to zero as out of range, and accepts subnormal results.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be consumed and the result must be finite. For example, "1e39"
    // is beyond float range and is refused.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return false;
    // A non-zero mantissa that ends as 0, as "1e-60" can, is refused. "-0.0" and "0e5" still give
    // zero.
    if (value == 0.0f && !mantissaIsZero)
        return false;
    out = value;
    return true;
}

bool parseBool(std::string_view text, bool& out) noexcept
{
    text = trim(text);
    if (text == "true")
        out = true;
    else if (text == "false")
        out = false;
    else
        return false;
    return true;
}

bool readHash(std::string_view text, std::array<std::uint8_t, 32>& out)
{
    std::string digits;
    if (!parseString(text, digits) || digits.size() != 2 * out.size())
        return false;
    std::array<std::uint8_t, 32> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        // digits[2 * i] is the high nibble, so "a0" gives 160.
        const int high = hexValue(digits[2 * i]);
        const int low = hexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    // out changes only after all 64 digits have been checked.
    out = bytes;
    return true;
}

} // namespace ostrel::json_scan
