/*
 * Builds FLAC byte streams piece by piece. streamStart writes the marker and a stream-info block,
 * appendOtherBlock adds further metadata blocks, and appendFrame adds frames whose CRC-8 and
 * CRC-16 are worked out bit by bit. Every field is taken as given, so a test can write values that
 * a decoder must refuse.
 */
#pragma once

// Hand-built residual FLAC streams for decoder tests, with their own bitwise CRCs, so the
// tests do not lean on the code they check.

#include <cstdint>
#include <span>
#include <vector>

namespace flac_test
{

using Bytes = std::vector<std::uint8_t>;

// The CRC is processed most significant bit first, with polynomial 0x07, a zero start and no final
// xor. The mask after each shift keeps the register at 8 bits.
inline std::uint8_t referenceCrc8(std::span<const std::uint8_t> bytes)
{
    unsigned crc = 0;
    for (const auto byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80u) ? ((crc << 1) ^ 0x07u) & 0xFFu : (crc << 1) & 0xFFu;
    }
    return static_cast<std::uint8_t>(crc);
}

// Uses the same scheme on 16 bits with polynomial 0x8005, each byte entering the high half of the
// register.
inline std::uint16_t referenceCrc16(std::span<const std::uint8_t> bytes)
{
    unsigned crc = 0;
    for (const auto byte : bytes)
    {
        crc ^= unsigned{byte} << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000u) ? ((crc << 1) ^ 0x8005u) & 0xFFFFu : (crc << 1) & 0xFFFFu;
    }
    return static_cast<std::uint16_t>(crc);
}

// Writes the low byteCount bytes of value, most significant first. Any higher bytes are dropped.
inline void putBigEndian(Bytes& out, std::uint64_t value, int byteCount)
{
    for (int i = byteCount - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct StreamInfoFields
{
    std::uint32_t sampleRate = 48000;
    unsigned channels = 1;
    unsigned bitsPerSample = 24;
    std::uint64_t totalSamples = 1;
    std::uint32_t blockLength = 34;
    bool last = true;
};

inline void appendStreamInfo(Bytes& out, const StreamInfoFields& f)
{
    // The top bit marks the last metadata block, and the low bits hold block type 0.
    out.push_back(static_cast<std::uint8_t>((f.last ? 0x80 : 0x00) | 0));
    putBigEndian(out, f.blockLength, 3);
    putBigEndian(out, 4096, 2);
    putBigEndian(out, 4096, 2);
    putBigEndian(out, 0, 6);
    // The sample rate goes in the top 20 bits, then channels minus one in 3 bits and bits per
    // sample minus one in 5, leaving 36 bits for the total. The defaults put 48000, 0 and 23 in
    // those fields.
    const std::uint64_t packed = (std::uint64_t{f.sampleRate} << 44) | (std::uint64_t{f.channels - 1} << 41) |
                                 (std::uint64_t{f.bitsPerSample - 1} << 36) | f.totalSamples;
    putBigEndian(out, packed, 8);
    out.insert(out.end(), 16, 0); // MD5
    // A blockLength above 34 pads the block with zeros. Below 34, the full 34 bytes are still
    // written, so the declared length and the body disagree.
    for (std::uint32_t i = 34; i < f.blockLength; ++i)
        out.push_back(0);
}

// A metadata block of another type (1 = padding) with `length` zero bytes.
inline void appendOtherBlock(Bytes& out, std::uint8_t type, std::uint32_t length, bool last)
{
    out.push_back(static_cast<std::uint8_t>((last ? 0x80 : 0x00) | type));
    putBigEndian(out, length, 3);
    out.insert(out.end(), length, 0);
}

inline Bytes streamStart(const StreamInfoFields& f = {})
{
    Bytes out{'f', 'L', 'a', 'C'};
    appendStreamInfo(out, f);
    return out;
}

struct FrameFields
{
    Bytes codedNumber{0x00};
    std::uint32_t blockSize = 1;
    std::uint8_t subframe = 0x02;
    std::vector<std::int32_t> samples{0}; // 24-bit values, written as given
};

inline void appendFrame(Bytes& out, const FrameFields& f)
{
    // The CRC-8 covers the frame from its first header byte through the block size. The CRC-16
    // covers the whole frame, including the CRC-8 and the samples. The number of samples written
    // is not tied to blockSize.
    const std::size_t start = out.size();
    out.insert(out.end(), {0xFF, 0xF8, 0x70, 0x00});
    out.insert(out.end(), f.codedNumber.begin(), f.codedNumber.end());
    putBigEndian(out, f.blockSize - 1, 2);
    out.push_back(referenceCrc8(std::span(out).subspan(start)));
    out.push_back(f.subframe);
    for (const auto sample : f.samples)
        putBigEndian(out, static_cast<std::uint32_t>(sample) & 0xFFFFFFu, 3);
    putBigEndian(out, referenceCrc16(std::span(out).subspan(start)), 2);
}

} // namespace flac_test
