/*
 * Tests encodeStereoWave, which writes a span of mono floats as a WAV file with a 44-byte header
 * whose two channels carry each sample twice, in 24-bit PCM or 32-bit float. It also tests
 * clipsInPcm24, which reports whether 24-bit output would clip. Helpers read the header
 * little-endian at fixed offsets and compare the data chunk byte for byte. A zero rate, a rate
 * whose byte rate overflows, and an oversized input must each yield an empty vector rather than a
 * file.
 */
#include "export/WaveEncoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace ostrel
{
namespace
{

// Reads a little-endian 32-bit field. Each byte is widened to uint32 before shifting, so the shift
// by 24 stays in unsigned range.
std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    // Both bytes promote to int before the shift, so the high byte survives until the cast to 16
    // bits.
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// Returns the four bytes at offset as text, for comparing chunk identifiers; offset + 4 must not
// pass the end.
std::string tagAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4)};
}

// Takes everything after the fixed 44-byte header as sample data. This holds because the header
// test pins the file size at 44 plus the data size.
std::vector<std::uint8_t> dataBytes(const std::vector<std::uint8_t>& file)
{
    return {file.begin() + 44, file.end()};
}

struct HeaderCase
{
    WaveEncoding encoding;
    std::uint32_t sampleRate;
    std::uint16_t formatTag;
    std::uint32_t byteRate;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
};

TEST(WaveEncoder, HeaderDescribesEncodingRateAndLength)
{
    // byteRate is rate * blockAlign, and blockAlign is 2 channels times bytes per sample: 48000 *
    // 6 = 288000 for 24-bit, 48000 * 8 = 384000 for float. Format tag 1 is integer PCM and 3 is
    // IEEE float, as the WAV format defines.
    const std::array cases = {
        HeaderCase{WaveEncoding::Pcm24, 48000, 1, 288000, 6, 24},
        HeaderCase{WaveEncoding::Float32, 48000, 3, 384000, 8, 32},
        HeaderCase{WaveEncoding::Pcm24, 44100, 1, 264600, 6, 24},
        HeaderCase{WaveEncoding::Float32, 192000, 3, 1536000, 8, 32},
        HeaderCase{static_cast<WaveEncoding>(7), 48000, 1, 288000, 6, 24}, // unknown values mean Pcm24
    };
    const std::vector<float> fiveSamples(5, 0.25f);

    for (const HeaderCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rate " << c.sampleRate << " bits " << c.bitsPerSample);
        // Both an empty span and five samples are encoded, so the size fields are checked with
        // zero and with non-zero data length.
        for (const std::size_t count : {std::size_t{0}, std::size_t{5}})
        {
            const auto file = encodeStereoWave(std::span(fiveSamples).first(count), c.sampleRate, c.encoding);
            // Each input sample becomes one stereo frame, so five samples at blockAlign 6 give 30
            // data bytes.
            const std::uint32_t dataSize = static_cast<std::uint32_t>(count) * c.blockAlign;

            ASSERT_EQ(file.size(), 44u + dataSize);
            EXPECT_EQ(tagAt(file, 0), "RIFF");
            // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes
            // plus the data.
            EXPECT_EQ(le32(file, 4), dataSize + 36u);
            EXPECT_EQ(tagAt(file, 8), "WAVE");
            EXPECT_EQ(tagAt(file, 12), "fmt ");
            // Every case expects the 16-byte fmt chunk, with 2 channels at offset 22.
            EXPECT_EQ(le32(file, 16), 16u);
            EXPECT_EQ(le16(file, 20), c.formatTag);
            EXPECT_EQ(le16(file, 22), 2u);
            EXPECT_EQ(le32(file, 24), c.sampleRate);
            EXPECT_EQ(le32(file, 28), c.byteRate);
            EXPECT_EQ(le16(file, 32), c.blockAlign);
            EXPECT_EQ(le16(file, 34), c.bitsPerSample);
            EXPECT_EQ(tagAt(file, 36), "data");
            EXPECT_EQ(le32(file, 40), dataSize);
        }
    }
}

struct ConversionCase
{
    float input;
    std::vector<std::uint8_t> sampleBytes; // one channel
};

// Encodes one sample and expects its bytes twice, left then right, since the encoder writes the
// mono input to both channels.
void expectBothChannels(WaveEncoding encoding, const ConversionCase& c)
{
    SCOPED_TRACE(testing::Message() << "input " << c.input);
    const float input[] = {c.input};
    const auto file = encodeStereoWave(input, 48000, encoding);
    std::vector<std::uint8_t> frame = c.sampleBytes;
    frame.insert(frame.end(), c.sampleBytes.begin(), c.sampleBytes.end());
    EXPECT_EQ(dataBytes(file), frame);
}

TEST(WaveEncoder, Pcm24RoundsToNearestAndClipsSymmetrically)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Samples scale by 8388607 and round to nearest. Anything at or beyond full scale, infinities
    // included, lands on plus or minus 8388607, and NaN becomes zero.
    const std::array<ConversionCase, 12> cases = {{
        {1.0f, {0xFF, 0xFF, 0x7F}},
        {-1.0f, {0x01, 0x00, 0x80}}, // -8388607: the code -8388608 is never produced
        {2.0f, {0xFF, 0xFF, 0x7F}},
        {-3.0f, {0x01, 0x00, 0x80}},
        {0.5f, {0x00, 0x00, 0x40}},  // 4194303.5 rounds away from zero
        {-0.5f, {0x00, 0x00, 0xC0}}, // -4194304
        {0.0f, {0x00, 0x00, 0x00}},
        {1.0f / 8388607.0f, {0x01, 0x00, 0x00}},
        {-1.0f / 8388607.0f, {0xFF, 0xFF, 0xFF}},
        {inf, {0xFF, 0xFF, 0x7F}},
        {-inf, {0x01, 0x00, 0x80}},
        {std::numeric_limits<float>::quiet_NaN(), {0x00, 0x00, 0x00}},
    }};
    for (const ConversionCase& c : cases)
        expectBothChannels(WaveEncoding::Pcm24, c);
}

TEST(WaveEncoder, Float32KeepsFiniteSamplesBeyondFullScaleAndSilencesNonFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Finite values pass through unchanged, including -0.0, values far beyond full scale and tiny
    // ones. Both infinities and NaN are written as all-zero bytes.
    const std::array<ConversionCase, 11> cases = {{
        {1.5f, {0x00, 0x00, 0xC0, 0x3F}},
        {-7.0f, {0x00, 0x00, 0xE0, 0xC0}},
        {3.39f, {0xC3, 0xF5, 0x58, 0x40}},
        {1.0f, {0x00, 0x00, 0x80, 0x3F}},
        {-0.25f, {0x00, 0x00, 0x80, 0xBE}},
        {0.1f, {0xCD, 0xCC, 0xCC, 0x3D}},
        {-0.0f, {0x00, 0x00, 0x00, 0x80}},
        {1e-30f, {0x60, 0x42, 0xA2, 0x0D}},
        {inf, {0x00, 0x00, 0x00, 0x00}},
        {-inf, {0x00, 0x00, 0x00, 0x00}},
        {std::numeric_limits<float>::quiet_NaN(), {0x00, 0x00, 0x00, 0x00}},
    }};
    for (const ConversionCase& c : cases)
        expectBothChannels(WaveEncoding::Float32, c);
}

TEST(WaveEncoder, ClipsInPcm24ExactlyWhenASampleLiesBeyondFullScale)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        std::vector<float> samples;
        bool clips;
    };
    // Clipping means a magnitude strictly above 1.0: exactly plus or minus 1.0 does not clip, the
    // next float up does, infinities do, and NaN does not.
    const std::array<Case, 8> cases = {{
        {{}, false},
        {{0.0f, 1.0f, -1.0f, 0.999f}, false},
        {{0.5f, 1.0000001f}, true},
        {{-1.0000001f, 0.0f}, true},
        {{0.2f, 0.3f, 3.39f}, true},
        {{std::numeric_limits<float>::quiet_NaN()}, false}, // written as silence
        {{inf}, true},
        {{-inf}, true},
    }};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases.data()));
        EXPECT_EQ(clipsInPcm24(c.samples), c.clips);
    }
}

TEST(WaveEncoder, FramesFollowInputOrderLeftThenRight)
{
    const float input[] = {0.5f, -0.25f, 1.0f};
    const auto file = encodeStereoWave(input, 8000, WaveEncoding::Pcm24);
    // Output frames keep input order, and each frame repeats its sample on both channels.
    const std::vector<std::uint8_t> expected = {
        0x00, 0x00, 0x40, 0x00, 0x00, 0x40, // 0.5
        0x00, 0x00, 0xE0, 0x00, 0x00, 0xE0, // -0.25 -> -2097152
        0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x7F, // 1.0
    };
    EXPECT_EQ(dataBytes(file), expected);
}

TEST(WaveEncoder, RejectsZeroRateAndRatesWhoseByteRateOverflows)
{
    const float input[] = {0.5f};
    EXPECT_TRUE(encodeStereoWave(input, 0, WaveEncoding::Float32).empty());
    // A zero rate is refused even with no samples, so the empty-input path still checks the rate.
    EXPECT_TRUE(encodeStereoWave({}, 0, WaveEncoding::Pcm24).empty());

    // The byte rate is rate * 8 (float) or rate * 6 (24-bit) and must fit its 32-bit field.
    const std::uint32_t maxFloatRate = std::numeric_limits<std::uint32_t>::max() / 8;
    const std::uint32_t maxPcmRate = std::numeric_limits<std::uint32_t>::max() / 6;
    // One float frame is 8 bytes, so a valid file is 44 + 8 = 52 bytes, and 24-bit gives 44 + 6 =
    // 50. One step above each maximum rate overflows the byte-rate field and yields no file.
    EXPECT_EQ(encodeStereoWave(input, maxFloatRate, WaveEncoding::Float32).size(), 52u);
    EXPECT_TRUE(encodeStereoWave(input, maxFloatRate + 1, WaveEncoding::Float32).empty());
    EXPECT_EQ(encodeStereoWave(input, maxPcmRate, WaveEncoding::Pcm24).size(), 50u);
    EXPECT_TRUE(encodeStereoWave(input, maxPcmRate + 1, WaveEncoding::Pcm24).empty());
}

TEST(WaveEncoder, RejectsSampleCountsFromTwoToThe28)
{
    // calloc maps the zero pages lazily, and the encoder rejects the size before reading any sample.
    constexpr std::size_t count = std::size_t{1} << 28;
    const std::unique_ptr<float, decltype(&std::free)> samples(
        static_cast<float*>(std::calloc(count, sizeof(float))), &std::free);
    // A failed allocation stops the test here instead of building spans over a null pointer.
    ASSERT_NE(samples, nullptr);
    EXPECT_TRUE(
        encodeStereoWave(std::span<const float>(samples.get(), count), 48000, WaveEncoding::Pcm24).empty());
    EXPECT_TRUE(
        encodeStereoWave(std::span<const float>(samples.get(), count), 48000, WaveEncoding::Float32).empty());
}

} // namespace
} // namespace ostrel
