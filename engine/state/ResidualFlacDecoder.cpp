/*
 * Reads the FLAC subset that the encoder writes back into float samples and a rate, and checks
 * each length before it reads. decode checks the marker, has readMetadata find the single
 * STREAMINFO and where the frames start, then calls readFrame until the declared total is reached.
 * Each call is told how many samples are still owed, so no frame can overshoot that total.
 * Failures travel as static message strings, and the public decodeResidualFlac turns any of them
 * into an emptied result.
 */
#include "state/FlacCrc.h"
#include "state/FlacFormat.h"
#include "state/ResidualFlac.h"

#include <algorithm>
#include <optional>

namespace ostrel
{
namespace
{

using namespace flac_format;
using Bytes = std::span<const std::uint8_t>;

// Does no bounds check; each caller first confirms that count bytes remain at `at`.
std::uint64_t readBigEndian(Bytes bytes, std::size_t at, std::size_t count) noexcept
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[at + i];
    return value;
}

float fromPcm24(std::uint32_t raw) noexcept
{
    // Sign-extends the 24-bit two's-complement code, so 0xFFFFFF becomes -1; the clamp keeps the
    // result inside [-1, 1].
    const auto value = static_cast<std::int32_t>(raw & 0x800000u ? raw | 0xFF000000u : raw);
    return std::clamp(static_cast<float>(value) / static_cast<float>(kFullScale), -1.0f, 1.0f);
}

struct StreamInfo
{
    std::uint32_t sampleRate = 0;
    std::uint64_t totalSamples = 0;
};

// Reads the metadata blocks; `frameStart` receives where the frames begin.
const char* readMetadata(Bytes stream, std::optional<StreamInfo>& info, std::size_t& frameStart)
{
    std::size_t pos = kMarker.size();
    // Each block header is four bytes: a last-block flag, a 7-bit type and a 24-bit body length.
    // Blocks other than STREAMINFO are skipped by their length.
    while (stream.size() - pos >= 4)
    {
        const bool last = (stream[pos] & kLastBlockFlag) != 0;
        const auto type = static_cast<std::uint8_t>(stream[pos] & 0x7F);
        const auto length = static_cast<std::size_t>(readBigEndian(stream, pos + 1, 3));
        const std::size_t body = pos + 4;
        if (length > stream.size() - body)
            return "Truncated FLAC metadata";
        if (type == kStreamInfoType)
        {
            if (length != kStreamInfoLength || info.has_value())
                return "Invalid FLAC STREAMINFO";
            // Skips the four block-size bytes and the six frame-size bytes; the next 64 bits hold
            // the rate (20 bits), channels minus 1 (3), bits per sample minus 1 (5) and total
            // samples (36).
            const std::uint64_t packed = readBigEndian(stream, body + 10, 8);
            const auto sampleRate = static_cast<std::uint32_t>(packed >> 44);
            const auto channels = ((packed >> 41) & 0x7u) + 1;
            const auto bitsPerSample = ((packed >> 36) & 0x1Fu) + 1;
            if (sampleRate == 0 || channels != 1 || bitsPerSample != kBitsPerSample)
                return "Residual FLAC must be mono 24-bit PCM";
            info = StreamInfo{sampleRate, packed & kMaxTotalSamples};
        }
        pos = body + length;
        if (last)
            break;
    }
    frameStart = pos;
    return nullptr;
}

// Decodes one frame at `pos`, appending its samples; advances `pos` past it.
const char* readFrame(Bytes stream, std::size_t& pos, std::uint64_t samplesExpected,
                      std::vector<float>& samples)
{
    const std::size_t frameStart = pos;
    const std::size_t available = stream.size() - pos;
    if (available < 9 ||
        !std::equal(kFrameHeaderStart.begin(), kFrameHeaderStart.end(), stream.begin() + pos))
        return "Unsupported residual FLAC frame header";
    pos += kFrameHeaderStart.size();

    const std::uint8_t lead = stream[pos];
    std::size_t numberLength = 1;
    if ((lead & 0x80) != 0)
    {
        // A lead byte of the form 10xxxxxx is a continuation byte and cannot start a number.
        // Otherwise the count of leading one bits, at most 7, gives the length, so 0xC5 means two
        // bytes.
        if ((lead & 0xC0) == 0x80)
            return "Truncated residual FLAC frame number";
        numberLength = 2;
        while (numberLength < 7 && (lead & (0x80u >> numberLength)) != 0)
            ++numberLength;
    }
    if (numberLength > stream.size() - pos)
        return "Truncated residual FLAC frame number";
    // Only the encoding of the frame number is checked, not its value.
    for (std::size_t i = 1; i < numberLength; ++i)
        if ((stream[pos + i] & 0xC0) != 0x80)
            return "Truncated residual FLAC frame number";
    pos += numberLength;

    if (stream.size() - pos < 3)
        return "Truncated residual FLAC frame number";
    const std::uint64_t blockSize = readBigEndian(stream, pos, 2) + 1;
    pos += 2;
    // The CRC-8 covers the header from the sync bytes through the block size.
    if (flacCrc8(stream.subspan(frameStart, pos - frameStart)) != stream[pos])
        return "Residual FLAC header CRC mismatch";
    ++pos;

    if (pos >= stream.size() || stream[pos] != kVerbatimSubframe)
        return "Residual FLAC is not a verbatim subframe";
    ++pos;

    const std::size_t sampleBytes = 3 * static_cast<std::size_t>(blockSize);
    // Limiting the block to the samples still owed keeps the output at the declared total; the
    // extra 2 leaves room for the CRC-16.
    if (blockSize > samplesExpected || sampleBytes + 2 > stream.size() - pos)
        return "Truncated residual FLAC frame";
    for (std::size_t i = 0; i < blockSize; ++i, pos += 3)
        samples.push_back(fromPcm24(static_cast<std::uint32_t>(readBigEndian(stream, pos, 3))));

    // The CRC-16 covers the whole frame, including the CRC-8 byte and the samples.
    if (flacCrc16(stream.subspan(frameStart, pos - frameStart)) != readBigEndian(stream, pos, 2))
        return "Residual FLAC frame CRC mismatch";
    pos += 2;
    return nullptr;
}

const char* decode(Bytes stream, std::vector<float>& samples, std::uint32_t& sampleRate)
{
    if (stream.size() < kFlacHeaderBytes || !std::equal(kMarker.begin(), kMarker.end(), stream.begin()))
        return "Residual is not a FLAC stream";

    std::optional<StreamInfo> info;
    std::size_t pos = 0;
    if (const char* failure = readMetadata(stream, info, pos))
        return failure;
    // A total of zero, or one above 65536, is rejected before the reservation, so the reserve
    // below stays bounded.
    if (!info || info->totalSamples == 0 || info->totalSamples > kResidualFlacMaxSamples)
        return "Invalid or oversized residual FLAC";

    samples.clear();
    samples.reserve(static_cast<std::size_t>(info->totalSamples));
    while (samples.size() < info->totalSamples)
        if (const char* failure = readFrame(stream, pos, info->totalSamples - samples.size(), samples))
            return failure;
    // The rate is written only after every frame has decoded.
    sampleRate = info->sampleRate;
    return nullptr;
}

} // namespace

bool decodeResidualFlac(std::span<const std::uint8_t> stream, std::vector<float>& samples,
                        std::uint32_t& sampleRate, std::string* error)
{
    // decode may leave the samples partly filled, so on any failure the wrapper empties them and
    // zeroes the rate.
    if (const char* failure = decode(stream, samples, sampleRate))
    {
        samples.clear();
        sampleRate = 0;
        if (error != nullptr)
            *error = failure;
        return false;
    }
    if (error != nullptr)
        error->clear();
    return true;
}

} // namespace ostrel
