#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel
{

// RFC 4648 section 4: standard alphabet, "=" padding, no line breaks. Appends to `out`.
void base64Encode(std::span<const std::uint8_t> bytes, std::string& out);

// Strict decoding: length a multiple of four, nothing outside the alphabet, "=" only as
// the last one or two characters. Unused low bits of the last group are not checked.
bool base64Decode(std::string_view text, std::vector<std::uint8_t>& bytes);

constexpr std::size_t base64Length(std::size_t byteCount) noexcept
{
    return 4 * ((byteCount + 2) / 3);
}

} // namespace ostrel
