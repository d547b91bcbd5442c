#pragma once

#include <cstdint>
#include <span>

namespace ostrel
{

// The frame-header CRC: polynomial 0x07, initial value 0, no reflection, no final XOR.
std::uint8_t flacCrc8(std::span<const std::uint8_t> bytes) noexcept;

// The frame CRC: polynomial 0x8005, initial value 0, no reflection, no final XOR.
std::uint16_t flacCrc16(std::span<const std::uint8_t> bytes) noexcept;

} // namespace ostrel
