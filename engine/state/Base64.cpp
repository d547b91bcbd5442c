/*
 * Converts bytes to and from base64 text with the standard alphabet and "=" padding. Encoding
 * packs each three bytes into a 24-bit group and splits it into four 6-bit indices into kAlphabet;
 * decoding reverses this through kDecodeTable, a 256-entry lookup built at compile time from the
 * same alphabet, so both directions agree.
 */
#include "state/Base64.h"

#include <array>

namespace ostrel
{
namespace
{

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() noexcept
{
    std::array<std::uint8_t, 256> table{};
    // Every byte outside the alphabet, '=' included, keeps this marker, so one lookup both maps a
    // character and rejects it.
    table.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto kDecodeTable = makeDecodeTable();

} // namespace

void base64Encode(std::span<const std::uint8_t> bytes, std::string& out)
{
    const std::size_t start = out.size();
    // The output is sized once to the exact padded length, then written in place after any text
    // already in out.
    out.resize(start + base64Length(bytes.size()));
    char* text = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, text += 4)
    {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text[0] = kAlphabet[(group >> 18) & 0x3F];
        text[1] = kAlphabet[(group >> 12) & 0x3F];
        text[2] = kAlphabet[(group >> 6) & 0x3F];
        text[3] = kAlphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0)
        return;
    // A tail of one or two bytes: missing bytes count as zero and unused sextets become '='. One
    // byte 0x4D gives "TQ==", and two bytes 0x4D 0x61 give "TWE=".
    const std::uint32_t group =
        (std::uint32_t{bytes[i]} << 16) | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0u);
    text[0] = kAlphabet[(group >> 18) & 0x3F];
    text[1] = kAlphabet[(group >> 12) & 0x3F];
    text[2] = rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    text[3] = '=';
}

bool base64Decode(std::string_view text, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4)
    {
        const bool lastGroup = i + 4 == text.size();
        // "=" may stand in position 4, or in positions 3 and 4, of the last group only.
        std::size_t padding = 0;
        if (lastGroup && text[i + 3] == '=')
            padding = text[i + 2] == '=' ? 2 : 1;

        std::uint32_t group = 0;
        // Padded positions are never looked up; an '=' anywhere else is not in the table and
        // fails, as in "T=Q=".
        for (std::size_t j = 0; j < 4 - padding; ++j)
        {
            const std::uint8_t sextet = kDecodeTable[static_cast<unsigned char>(text[i + j])];
            if (sextet == kNotInAlphabet)
            {
                // bytes is cleared on every failure, so a caller never sees a partial result.
                bytes.clear();
                return false;
            }
            group |= std::uint32_t{sextet} << (18 - 6 * j);
        }
        // Padding 2 leaves one byte and padding 1 leaves two; "TQ==" yields just 0x4D.
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2)
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return true;
}

} // namespace ostrel
