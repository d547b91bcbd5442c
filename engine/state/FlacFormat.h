#pragma once

#include <array>
#include <cstdint>

// Byte-level layout of the residual FLAC subset, shared by the writer and the reader.
namespace ostrel::flac_format
{

inline constexpr std::array<std::uint8_t, 4> kMarker{'f', 'L', 'a', 'C'};
inline constexpr std::uint32_t kStreamInfoLength = 34;
inline constexpr std::uint8_t kStreamInfoType = 0;
inline constexpr std::uint8_t kLastBlockFlag = 0x80;

// Sync code, fixed block size, 16-bit block size at the end of the header, rate and
// sample size from STREAMINFO, one channel.
inline constexpr std::array<std::uint8_t, 4> kFrameHeaderStart{0xFF, 0xF8, 0x70, 0x00};
inline constexpr std::uint8_t kVerbatimSubframe = 0x02;

inline constexpr std::uint32_t kBitsPerSample = 24;
inline constexpr std::int32_t kFullScale = 8388607; // 2^23 - 1
inline constexpr std::uint64_t kMaxTotalSamples = (std::uint64_t{1} << 36) - 1;

// Bytes of the frame number in FLAC's UTF-8-style coding (1..7).
constexpr int codedNumberLength(std::uint64_t number) noexcept
{
    if (number < 0x80)
        return 1;
    int length = 2;
    // An n-byte code carries 5 * n + 1 value bits for n = 2..6, and 36 bits for 7.
    while (length < 7 && number >= (std::uint64_t{1} << (5 * length + 1)))
        ++length;
    return length;
}

} // namespace ostrel::flac_format
