/*
 * Computes FLAC's two checksums, an 8-bit and a 16-bit non-reflected CRC starting from zero, with
 * one table lookup per input byte. Each table is built at compile time and holds the remainder of
 * a single byte shifted through the polynomial bit by bit, masked to the register width.
 */
#include "state/FlacCrc.h"

#include <array>

namespace ostrel
{
namespace
{

constexpr std::array<std::uint8_t, 256> makeCrc8Table() noexcept
{
    std::array<std::uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte)
    {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80u) != 0 ? ((crc << 1) ^ 0x07u) & 0xFFu : (crc << 1) & 0xFFu;
        table[byte] = static_cast<std::uint8_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> makeCrc16Table() noexcept
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte)
    {
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000u) != 0 ? ((crc << 1) ^ 0x8005u) & 0xFFFFu : (crc << 1) & 0xFFFFu;
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr auto kCrc8Table = makeCrc8Table();
constexpr auto kCrc16Table = makeCrc16Table();

} // namespace

std::uint8_t flacCrc8(std::span<const std::uint8_t> bytes) noexcept
{
    std::uint8_t crc = 0;
    for (const std::uint8_t byte : bytes)
        crc = kCrc8Table[crc ^ byte];
    return crc;
}

std::uint16_t flacCrc16(std::span<const std::uint8_t> bytes) noexcept
{
    unsigned crc = 0;
    for (const std::uint8_t byte : bytes)
        crc = ((crc << 8) & 0xFFFFu) ^ kCrc16Table[(crc >> 8) ^ byte];
    return static_cast<std::uint16_t>(crc);
}

} // namespace ostrel
