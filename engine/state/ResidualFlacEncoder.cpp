/*
 * Writes float samples as the FLAC subset the decoder accepts: one STREAMINFO block, then frames
 * of up to 4096 verbatim 24-bit samples. Each frame carries a CRC-8 header check and a CRC-16
 * frame check. encodeResidualFlac validates the input, reserves the exact size from streamSize,
 * writes the header and slices the samples into blocks for writeFrame. ByteWriter appends the
 * big-endian fields and the coded frame numbers to the shared vector.
 */
#include "state/FlacCrc.h"
#include "state/FlacFormat.h"
#include "state/ResidualFlac.h"

#include <algorithm>
#include <cmath>

namespace ostrel
{
namespace
{

using namespace flac_format;

std::int32_t toPcm24(float x) noexcept
{
    // NaN becomes silence, and values outside [-1, 1] saturate to full scale before scaling.
    if (std::isnan(x))
        return 0;
    if (x < -1.0f)
        return -kFullScale;
    if (x > 1.0f)
        return kFullScale;
    // Exact in double; lround rounds halves away from zero.
    return static_cast<std::int32_t>(std::lround(static_cast<double>(x) * kFullScale));
}

std::size_t streamSize(std::size_t sampleCount) noexcept
{
    // Matches writeFrame byte for byte. Each frame adds the sync bytes, the coded number, two
    // block-size bytes, the CRC-8, the subframe byte and the CRC-16; 5000 samples give two frames.
    std::size_t size = kFlacHeaderBytes + 3 * sampleCount;
    const std::size_t frames = (sampleCount + kFlacBlockSize - 1) / kFlacBlockSize;
    for (std::size_t k = 0; k < frames; ++k)
        size += kFrameHeaderStart.size() + static_cast<std::size_t>(codedNumberLength(k)) + 2 + 1 + 1 + 2;
    return size;
}

class ByteWriter
{
  public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : bytes(out) {}

    void put(std::uint8_t byte) { bytes.push_back(byte); }

    void putBigEndian(std::uint64_t value, int byteCount)
    {
        for (int i = byteCount - 1; i >= 0; --i)
            put(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    void putCodedNumber(std::uint64_t number)
    {
        const int length = codedNumberLength(number);
        if (length == 1)
        {
            put(static_cast<std::uint8_t>(number));
            return;
        }
        // Leading byte: `length` one bits, a zero bit, then the top value bits.
        const int continuationBits = 6 * (length - 1);
        // Shifting 0xFF00 right by length leaves `length` ones and then a zero in the low byte:
        // 0xC0 for two bytes, 0xE0 for three. With two bytes, 200 becomes 0xC3 0x88.
        const auto leadMarker = static_cast<std::uint8_t>(0xFF00u >> length);
        put(static_cast<std::uint8_t>(leadMarker | (number >> continuationBits)));
        for (int shift = continuationBits - 6; shift >= 0; shift -= 6)
            put(static_cast<std::uint8_t>(0x80u | ((number >> shift) & 0x3Fu)));
    }

    std::vector<std::uint8_t>& bytes;
};

void writeStreamHeader(ByteWriter& out, std::size_t sampleCount, std::uint32_t sampleRate)
{
    for (const auto byte : kMarker)
        out.put(byte);
    out.put(kLastBlockFlag | kStreamInfoType);
    out.putBigEndian(kStreamInfoLength, 3);
    // A stream shorter than one block has a single frame of that size, so the minimum block size
    // follows the sample count.
    out.putBigEndian(std::min(sampleCount, kFlacBlockSize), 2); // minimum block size
    out.putBigEndian(kFlacBlockSize, 2);                        // maximum block size
    out.putBigEndian(0, 3);                                     // minimum frame size: unknown
    out.putBigEndian(0, 3);                                     // maximum frame size: unknown
    // rate (20 bits) | channels - 1 (3 bits) | bits per sample - 1 (5 bits) | total (36 bits)
    const std::uint64_t packed = (std::uint64_t{sampleRate} << 44) |
                                 (std::uint64_t{kBitsPerSample - 1} << 36) |
                                 static_cast<std::uint64_t>(sampleCount);
    // The channels field stays 0, meaning mono. The sample count fits its 36 bits because
    // encodeResidualFlac rejects counts above kMaxTotalSamples.
    out.putBigEndian(packed, 8);
    for (int i = 0; i < 16; ++i)
        out.put(0); // MD5 not computed
}

void writeFrame(ByteWriter& out, std::uint64_t frameNumber, std::span<const float> block)
{
    const std::size_t frameStart = out.bytes.size();
    for (const auto byte : kFrameHeaderStart)
        out.put(byte);
    out.putCodedNumber(frameNumber);
    // The block size is stored minus one, so a full block of 4096 is written as 4095.
    out.putBigEndian(block.size() - 1, 2);
    const std::span<const std::uint8_t> header(out.bytes.data() + frameStart, out.bytes.size() - frameStart);
    out.put(flacCrc8(header));

    out.put(kVerbatimSubframe);
    for (const float sample : block)
        out.putBigEndian(static_cast<std::uint32_t>(toPcm24(sample)) & 0xFFFFFFu, 3);

    const std::span<const std::uint8_t> frame(out.bytes.data() + frameStart, out.bytes.size() - frameStart);
    // The CRC-16 covers everything from the sync bytes on, including the CRC-8 byte just written.
    out.putBigEndian(flacCrc16(frame), 2);
}

} // namespace

std::vector<std::uint8_t> encodeResidualFlac(std::span<const float> samples, std::uint32_t sampleRate)
{
    std::vector<std::uint8_t> stream;
    if (samples.empty() || sampleRate == 0 || sampleRate > kFlacMaxSampleRate ||
        samples.size() > kMaxTotalSamples)
        return stream;

    stream.reserve(streamSize(samples.size()));
    ByteWriter out(stream);
    writeStreamHeader(out, samples.size(), sampleRate);
    std::uint64_t frameNumber = 0;
    // Frames are numbered from 0; 10000 samples give blocks of 4096, 4096 and 1808.
    for (std::size_t start = 0; start < samples.size(); start += kFlacBlockSize, ++frameNumber)
        writeFrame(out, frameNumber,
                   samples.subspan(start, std::min(kFlacBlockSize, samples.size() - start)));
    return stream;
}

} // namespace ostrel
