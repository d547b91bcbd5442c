/*
 * Tests the residual FLAC encoder byte by byte, and the decoder against both encoder output and
 * streams built with the FlacTestStreams helpers. The encoder writes a 42-byte start (marker,
 * block header and STREAMINFO), followed by frames of up to 4096 samples. Each frame is a verbatim
 * subframe of 24-bit samples, with a CRC-8 after the header and a CRC-16 after the samples, and
 * the tests read those bytes at fixed offsets. The decoder tests cover round trips, accepted
 * variations and one crafted stream per error message. Through decode, they check that every
 * failure empties the samples, zeroes the rate and sets the message.
 */
#include "state/ResidualFlac.h"

#include "FlacTestStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ostrel;
using namespace flac_test;

namespace
{

// Encodes at 48000 Hz unless a rate is given; an empty result means the encoder refused the input.
Bytes encode(const std::vector<float>& samples, std::uint32_t rate = 48000)
{
    return encodeResidualFlac(samples, rate);
}

std::uint32_t sampleBytesAt(const Bytes& stream, std::size_t at)
{
    // Reads three bytes as one big-endian 24-bit code without sign extension, so a code of -1
    // comes back as 0xFFFFFF.
    return (std::uint32_t{stream[at]} << 16) | (std::uint32_t{stream[at + 1]} << 8) | stream[at + 2];
}

struct Decoded
{
    bool ok = false;
    std::vector<float> samples;
    std::uint32_t rate = 0;
    std::string error;
};

Decoded decode(std::span<const std::uint8_t> stream)
{
    Decoded d;
    d.samples = {0.5f}; // outputs must be reset on failure
    d.rate = 12345;
    d.error = "stale";
    // The error string is passed by pointer; ErrorPointerIsOptional calls the decoder without one.
    d.ok = decodeResidualFlac(stream, d.samples, d.rate, &d.error);
    return d;
}

float quantised(float x)
{
    // This is the value the decoder should return: clamp to [-1, 1], scale by 8388607, round half
    // away from zero and divide back. For example, 0.25 scales to 2097151.75, rounds to 2097152
    // and returns as 2097152 / 8388607.
    const double clamped = std::clamp(static_cast<double>(x), -1.0, 1.0);
    return static_cast<float>(std::lround(clamped * 8388607.0)) / 8388607.0f;
}

} // namespace

TEST(ResidualFlacEncoder, OneSampleIsFiftySixBytes)
{
    const Bytes stream = encode({0.25f}, 48000);
    // 4 marker bytes, a 4-byte block header and 34 bytes of STREAMINFO make 42. The frame adds 7
    // header bytes, the CRC-8, one subframe byte, 3 sample bytes and a 2-byte CRC-16, so 42 + 14 =
    // 56.
    ASSERT_EQ(stream.size(), 56u);

    const Bytes expectedHeader{'f',  'L',  'a',  'C',  0x80, 0x00, 0x00, 0x22, // marker, STREAMINFO header
                               0x00, 0x01, 0x10, 0x00,                         // block sizes 1 and 4096
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // frame sizes unknown
                               0x0B, 0xB8, 0x01, 0x70, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 26), expectedHeader);
    EXPECT_EQ(Bytes(stream.begin() + 26, stream.begin() + 42), Bytes(16, 0x00)); // MD5 not computed

    const Bytes frameHeader{0xFF, 0xF8, 0x70, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(stream.begin() + 42, stream.begin() + 49), frameHeader);
    // The CRC-8 covers the seven frame-header bytes before it.
    EXPECT_EQ(stream[49], referenceCrc8(frameHeader));
    // 0x02 is the verbatim subframe header byte.
    EXPECT_EQ(stream[50], 0x02);
    EXPECT_EQ(sampleBytesAt(stream, 51), 0x200000u); // 0.25 * 8388607 = 2097151.75 -> 2097152
    // The CRC-16 covers the whole frame, from its first header byte through the last sample byte,
    // 12 bytes here.
    const std::uint16_t crc16 = referenceCrc16(std::span(stream).subspan(42, 12));
    EXPECT_EQ(stream[54], crc16 >> 8);
    EXPECT_EQ(stream[55], crc16 & 0xFF);
}

TEST(ResidualFlacEncoder, PacksRateChannelsBitsAndTotal)
{
    const Bytes stream = encode(std::vector<float>(4800, 0.0f), 48000);
    // The eight bytes from offset 18 hold the packed rate, channel, bit-depth and total-sample
    // fields for 48000 Hz mono 24-bit audio with 4800 samples.
    EXPECT_EQ(Bytes(stream.begin() + 18, stream.begin() + 26),
              (Bytes{0x0B, 0xB8, 0x01, 0x70, 0x00, 0x00, 0x12, 0xC0}));
    EXPECT_EQ(stream[8], 0x10); // minimum block size min(n, 4096) = 4096
    EXPECT_EQ(stream[9], 0x00);
}

TEST(ResidualFlacEncoder, SplitsIntoFramesOf4096)
{
    const Bytes stream = encode(std::vector<float>(4097, 0.1f));
    // Each frame costs 11 bytes for its header, subframe byte and CRCs, plus 3 bytes per sample;
    // 4097 samples give one full frame of 4096 and a second frame of one sample.
    const std::size_t firstFrame = 11 + 3 * 4096;
    ASSERT_EQ(stream.size(), 42 + firstFrame + 11 + 3);
    // Frame 0: number 0, block size field 4095.
    EXPECT_EQ(stream[46], 0x00);
    EXPECT_EQ(stream[47], 0x0F);
    // The block-size field holds the block size minus one, big-endian in bytes 47 and 48.
    EXPECT_EQ(stream[48], 0xFF);
    // Frame 1: number 1, block size field 0.
    const std::size_t second = 42 + firstFrame;
    EXPECT_EQ(
        Bytes(stream.begin() + static_cast<long>(second), stream.begin() + static_cast<long>(second) + 7),
        (Bytes{0xFF, 0xF8, 0x70, 0x00, 0x01, 0x00, 0x00}));
}

TEST(ResidualFlacEncoder, FullResidualSize)
{
    // 65536 samples fill 16 frames of 4096, giving 42 + 16 × (11 + 3 × 4096) = 196826 bytes.
    EXPECT_EQ(encode(std::vector<float>(65536, -0.3f)).size(), 196826u);
}

TEST(ResidualFlacEncoder, SampleConversion)
{
    const struct
    {
        float in;
        std::uint32_t bytes;
    } cases[] = {
        {1.0f, 0x7FFFFF},  {-1.0f, 0x800001}, {2.5f, 0x7FFFFF},  {-7.0f, 0x800001}, {0.5f, 0x400000},
        {-0.5f, 0xC00000}, {0.0f, 0x000000},  {-0.0f, 0x000000}, {1e-7f, 0x000001}, {-1e-7f, 0xFFFFFF},
    };
    for (const auto& c : cases)
    {
        const Bytes stream = encode({c.in});
        EXPECT_EQ(sampleBytesAt(stream, 51), c.bytes) << c.in;
    }
}

TEST(ResidualFlacEncoder, RefusesEmptyInputAndOutOfRangeRates)
{
    // No samples, rate 0, and a rate of 1048576 (2^20) each give an empty stream rather than a
    // partial one.
    EXPECT_TRUE(encode({}, 48000).empty());
    EXPECT_TRUE(encode({0.1f}, 0).empty());
    EXPECT_TRUE(encode({0.1f}, 1048576).empty());

    // 1048575 is the largest value a 20-bit STREAMINFO rate field holds; it is accepted and read
    // back unchanged.
    const Decoded d = decode(encode({0.1f}, 1048575));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.rate, 1048575u);
}

TEST(ResidualFlacDecoder, RoundTripsQuantisedSamples)
{
    std::mt19937 rng(7);
    // Values up to ±1.2 exercise clamping, and the sizes sit on both sides of the 4096-sample
    // frame boundary and reach 65536, one below the size the decoder refuses.
    std::uniform_real_distribution<float> dist(-1.2f, 1.2f);
    for (const std::size_t n : {1u, 4095u, 4096u, 4097u, 12345u, 65536u})
    {
        std::vector<float> samples(n);
        for (auto& s : samples)
            s = dist(rng);
        // The ends are pinned to ±1 so both full-scale codes appear in every stream.
        samples[0] = 1.0f;
        samples[n - 1] = -1.0f;

        const Decoded d = decode(encode(samples, 44100));
        ASSERT_TRUE(d.ok) << n << ": " << d.error;
        EXPECT_TRUE(d.error.empty());
        EXPECT_EQ(d.rate, 44100u);
        ASSERT_EQ(d.samples.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(d.samples[i], quantised(samples[i])) << n << " at " << i;
    }
}

TEST(ResidualFlacDecoder, ReadsExtremeCodes)
{
    Bytes stream = streamStart({.totalSamples = 3});
    appendFrame(stream, {.blockSize = 3, .samples = {-8388608, 8388607, -8388607}});
    const Decoded d = decode(stream);
    ASSERT_TRUE(d.ok) << d.error;
    // The most negative code, one below -8388607, is read as exactly -1 rather than slightly below
    // it.
    EXPECT_EQ(d.samples, (std::vector<float>{-1.0f, 1.0f, -1.0f}));
}

TEST(ResidualFlacDecoder, AcceptsOtherMetadataBlocksAndIgnoresTrailingBytes)
{
    Bytes before{'f', 'L', 'a', 'C'};
    // An unrelated type-1 block comes before STREAMINFO, and the two bytes after the last frame
    // must be ignored.
    appendOtherBlock(before, 1, 10, false);
    appendStreamInfo(before, {.last = true});
    appendFrame(before, {.samples = {4194304}});
    before.insert(before.end(), {0xDE, 0xAD});

    // Here STREAMINFO comes first but is not last; an empty type-4 block and a 3-byte type-1 block
    // marked last follow it.
    Bytes between = streamStart({.last = false});
    appendOtherBlock(between, 4, 0, false);
    appendOtherBlock(between, 1, 3, true);
    appendFrame(between, {.samples = {4194304}});

    for (const Bytes& stream : {before, between})
    {
        const Decoded d = decode(stream);
        ASSERT_TRUE(d.ok) << d.error;
        // 4194304 is 2^22, read back as 4194304 / 8388607.
        EXPECT_EQ(d.samples, std::vector<float>{4194304.0f / 8388607.0f});
    }
}

TEST(ResidualFlacDecoder, FrameNumberValueIsNotCompared)
{
    Bytes stream = streamStart();
    // The only frame is coded as number 128 instead of 0 and is still accepted, so only the coded
    // number's form is checked.
    appendFrame(stream, {.codedNumber = {0xC2, 0x80}}); // 128 in two bytes
    EXPECT_TRUE(decode(stream).ok);

    stream = streamStart();
    appendFrame(stream, {.codedNumber = {0xFE, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81}}); // seven bytes
    EXPECT_TRUE(decode(stream).ok);
}

// Every decoder message, each from a crafted stream; the outputs are reset on failure.
TEST(ResidualFlacDecoder, RefusesMalformedStreamsWithTheirMessage)
{
    // Builds a stream with one frame, with any STREAMINFO or frame field overridden from its valid
    // default.
    const auto withFrame = [](StreamInfoFields info, FrameFields frame)
    {
        Bytes s = streamStart(info);
        appendFrame(s, frame);
        return s;
    };
    const Bytes good = withFrame({}, {});

    Bytes badMarker = good;
    badMarker[0] = 'F';
    Bytes cutMetadata{'f', 'L', 'a', 'C'};
    // The block header declares 60 bytes, but the stream is cut at 50, so the block runs past the
    // input.
    appendStreamInfo(cutMetadata, {.blockLength = 60});
    cutMetadata.resize(50);
    // STREAMINFO is marked not last and is followed by a second STREAMINFO.
    Bytes duplicateInfo = streamStart({.last = false});
    appendStreamInfo(duplicateInfo, {});
    Bytes noStreamInfo{'f', 'L', 'a', 'C'};
    // Only a 40-byte type-1 block precedes the frame, so no STREAMINFO is ever read.
    appendOtherBlock(noStreamInfo, 1, 40, true);
    appendFrame(noStreamInfo, {});
    // Metadata ends and no frame follows.
    Bytes cutAfterMetadata = streamStart();
    Bytes wrongFrameStart = good;
    wrongFrameStart[43] = 0xF9;                                       // variable block size
    Bytes shortNumber = withFrame({}, {.codedNumber = {0xE0, 0x80}}); // three-byte lead, two bytes
    Bytes noRoomForHeaderEnd = streamStart();
    // The frame number takes seven bytes and only two bytes follow it, one short of the block-size
    // field plus the header CRC.
    noRoomForHeaderEnd.insert(noRoomForHeaderEnd.end(),
                              {0xFF, 0xF8, 0x70, 0x00, 0xFE, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0x00});
    Bytes headerCrc = good;
    // Byte 49 is the header CRC-8.
    headerCrc[49] ^= 0x01;
    Bytes sampleCrc = good;
    // Byte 52 lies inside the sample, which only the frame CRC-16 covers.
    sampleCrc[52] ^= 0x10;
    Bytes cutInFrame = withFrame({.totalSamples = 3}, {.blockSize = 3, .samples = {1, 2, 3}});
    // Dropping the last byte cuts the frame's CRC-16 in half.
    cutInFrame.pop_back();
    Bytes noSubframeByte = streamStart();
    // A full header with a two-byte frame number and its correct CRC-8, but nothing where the
    // subframe byte belongs.
    noSubframeByte.insert(noSubframeByte.end(), {0xFF, 0xF8, 0x70, 0x00, 0xC2, 0x80, 0x00, 0x00});
    noSubframeByte.push_back(referenceCrc8(std::span(noSubframeByte).subspan(42)));

    // The "41 bytes" case is one short of the 42-byte marker and STREAMINFO, so it is not
    // recognised as a stream at all.
    const struct
    {
        const char* what;
        Bytes stream;
        const char* message;
    } cases[] = {
        {"41 bytes", Bytes(good.begin(), good.begin() + 41), "Residual is not a FLAC stream"},
        {"wrong marker", badMarker, "Residual is not a FLAC stream"},
        {"block beyond input", cutMetadata, "Truncated FLAC metadata"},
        {"STREAMINFO of 35 bytes", withFrame({.blockLength = 35}, {}), "Invalid FLAC STREAMINFO"},
        {"second STREAMINFO", duplicateInfo, "Invalid FLAC STREAMINFO"},
        {"two channels", withFrame({.channels = 2}, {}), "Residual FLAC must be mono 24-bit PCM"},
        {"16 bits", withFrame({.bitsPerSample = 16}, {}), "Residual FLAC must be mono 24-bit PCM"},
        {"rate 0", withFrame({.sampleRate = 0}, {}), "Residual FLAC must be mono 24-bit PCM"},
        {"no STREAMINFO", noStreamInfo, "Invalid or oversized residual FLAC"},
        {"zero samples", withFrame({.totalSamples = 0}, {}), "Invalid or oversized residual FLAC"},
        {"65537 samples", withFrame({.totalSamples = 65537}, {}), "Invalid or oversized residual FLAC"},
        {"cut after metadata", cutAfterMetadata, "Unsupported residual FLAC frame header"},
        {"variable block size", wrongFrameStart, "Unsupported residual FLAC frame header"},
        {"frame number lead 10xxxxxx", withFrame({}, {.codedNumber = {0x80}}),
         "Truncated residual FLAC frame number"},
        {"frame number continuation", shortNumber, "Truncated residual FLAC frame number"},
        {"no block size after number", noRoomForHeaderEnd, "Truncated residual FLAC frame number"},
        {"header CRC", headerCrc, "Residual FLAC header CRC mismatch"},
        {"fixed subframe", withFrame({}, {.subframe = 0x10}), "Residual FLAC is not a verbatim subframe"},
        {"missing subframe byte", noSubframeByte, "Residual FLAC is not a verbatim subframe"},
        {"block larger than expected", withFrame({.totalSamples = 1}, {.blockSize = 2, .samples = {1, 2}}),
         "Truncated residual FLAC frame"},
        {"cut inside frame", cutInFrame, "Truncated residual FLAC frame"},
        {"sample bit flipped", sampleCrc, "Residual FLAC frame CRC mismatch"},
    };
    // The unmodified stream must decode, so each failure below comes only from its single change.
    ASSERT_TRUE(decode(good).ok);
    for (const auto& c : cases)
    {
        const Decoded d = decode(c.stream);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_EQ(d.error, c.message) << c.what;
        EXPECT_TRUE(d.samples.empty()) << c.what;
        EXPECT_EQ(d.rate, 0u) << c.what;
    }
}

// Any single bit flipped in a frame header is caught by one of the header checks; any bit
// flipped in the samples by the frame CRC.
TEST(ResidualFlacDecoder, EveryFlippedBitIsDetected)
{
    // Two samples give a 59-byte stream: frame header bytes 42 to 50, samples at 51 to 56, and the
    // CRC-16 at 57 and 58.
    const Bytes good = encode({0.3f, -0.6f});
    for (std::size_t byte = 42; byte < good.size(); ++byte)
        for (int bit = 0; bit < 8; ++bit)
        {
            Bytes stream = good;
            stream[byte] ^= static_cast<std::uint8_t>(1u << bit);
            const Decoded d = decode(stream);
            EXPECT_FALSE(d.ok) << "byte " << byte << " bit " << bit;
            // Flips in the sample bytes must be reported by the frame CRC; flips elsewhere may
            // trip any of the header checks, so only failure is required there.
            if (byte >= 51 && byte < 57)
            {
                EXPECT_EQ(d.error, "Residual FLAC frame CRC mismatch") << byte;
            }
        }
}

TEST(ResidualFlacDecoder, ErrorPointerIsOptional)
{
    std::vector<float> samples;
    std::uint32_t rate = 1;
    // No error pointer is passed; ten bytes are too short to be a stream, and the rate is still
    // reset to 0.
    EXPECT_FALSE(decodeResidualFlac(Bytes(10, 0), samples, rate));
    EXPECT_EQ(rate, 0u);
    // The same vector, left empty by the failure, receives the one decoded sample.
    EXPECT_TRUE(decodeResidualFlac(encode({0.5f}), samples, rate));
    EXPECT_EQ(samples.size(), 1u);
}
