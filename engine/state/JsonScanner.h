#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The small, strict scanners the saved-state reader is built from. This is not a general
// JSON parser: members are found by their quoted key in the text, so the accepted language
// is exactly what these functions accept.
namespace ostrel::json_scan
{

// Space, tab, line feed and carriage return only.
constexpr bool isWhitespace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim(std::string_view text) noexcept;

// The text of the value of the first member `"key"` (followed, after optional whitespace,
// by a colon) anywhere in the text, nesting not considered. Empty when missing.
std::string_view member(std::string_view text, std::string_view key) noexcept;

// A quoted string with the escapes \\ \" \n \r \t only; other bytes are taken as they are.
bool parseString(std::string_view text, std::string& out);

// One or more decimal digits, fitting in 64 bits.
bool parseUnsigned(std::string_view text, std::uint64_t& out) noexcept;

// The JSON number grammar, converted to the nearest float; overflow and non-zero values
// that convert to zero are refused.
bool parseFloat(std::string_view text, float& out) noexcept;

// Exactly "true" or "false".
bool parseBool(std::string_view text, bool& out) noexcept;

// A string of exactly 64 hexadecimal digits (either case), high nibble first.
bool readHash(std::string_view text, std::array<std::uint8_t, 32>& out);

// "[" ... "]" split at commas outside nested brackets and braces and outside double-quoted
// text (no escape handling there). Each piece is trimmed; empty pieces are skipped. The
// handler takes each piece in order and returns false to refuse the whole array.
template <typename Handler> bool parseFlatArray(std::string_view text, Handler&& handler)
{
    text = trim(text);
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return false;
    const std::string_view inner = text.substr(1, text.size() - 2);
    int depth = 0;
    bool inString = false;
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i <= inner.size(); ++i)
    {
        const bool atEnd = i == inner.size();
        const char c = atEnd ? ',' : inner[i];
        if (c == '"')
            inString = !inString;
        if (inString && !atEnd)
            continue;
        if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}')
            --depth;
        else if (c == ',' && (depth == 0 || atEnd))
        {
            const std::string_view piece = trim(inner.substr(pieceStart, i - pieceStart));
            pieceStart = i + 1;
            if (!piece.empty() && !handler(piece))
                return false;
        }
    }
    return true;
}

} // namespace ostrel::json_scan
