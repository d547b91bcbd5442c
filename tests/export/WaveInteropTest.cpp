// Every file the encoder writes must read back through independent readers (sox, and libsndfile's
// sndfile-info for float peaks) with the same rate, channels, bit depth, length and samples.
#include "export/ExternalTool.h"
#include "export/WaveEncoder.h"

#include "support/MissingTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

namespace ostrel
{
namespace
{

using testing::runCommand;
using testing::shellQuote;

class WaveInterop : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!testing::commandExists("sox") || !testing::commandExists("soxi"))
            GRAVLOX_MISSING_TOOL("sox/soxi not found; install the Debian package sox to run this test");
    }

    std::string writeWave(const std::string& name, const std::vector<float>& samples, std::uint32_t rate,
                          WaveEncoding encoding)
    {
        const auto bytes = encodeStereoWave(samples, rate, encoding);
        EXPECT_FALSE(bytes.empty());
        const auto path = scratch.file(name);
        EXPECT_TRUE(testing::writeFile(path, bytes));
        return path.string();
    }

    static std::string soxiField(const std::string& path, const std::string& option)
    {
        const auto result = runCommand("soxi " + option + " " + shellQuote(path));
        EXPECT_EQ(result.exitStatus, 0) << "soxi " << option << " failed on " << path;
        std::string value = result.output;
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        return value;
    }

    // The file's interleaved samples as sox decodes them, converted to raw values of type T.
    template <typename T>
    static std::vector<T> soxSamples(const std::string& path, const std::string& rawType)
    {
        const auto result = runCommand("sox " + shellQuote(path) + " -t " + rawType + " -");
        EXPECT_EQ(result.exitStatus, 0) << "sox failed to decode " << path;
        std::vector<T> values(result.output.size() / sizeof(T));
        std::memcpy(values.data(), result.output.data(), values.size() * sizeof(T));
        return values;
    }

    testing::ScratchDirectory scratch;
};

// A decaying sine quantised to multiples of 2^-23, so that sox's 32-bit integer pipeline
// carries every float sample exactly, followed by full scale and out-of-range values.
std::vector<float> testSignal()
{
    std::vector<float> samples;
    for (int i = 0; i < 1500; ++i)
    {
        const double x = 0.95 * std::sin(0.037 * i) * std::exp(-0.001 * i);
        samples.push_back(static_cast<float>(std::round(x * 8388608.0) / 8388608.0));
    }
    samples.insert(samples.end(), {1.0f, -1.0f, 1.5f, -2.0f, 0.0f, 0.5f, -0.5f});
    return samples;
}

std::vector<std::int32_t> pcm24Codes(const std::vector<std::uint8_t>& file)
{
    std::vector<std::int32_t> codes;
    for (std::size_t offset = 44; offset + 3 <= file.size(); offset += 3)
    {
        const std::uint32_t raw = file[offset] | file[offset + 1] << 8 | file[offset + 2] << 16;
        codes.push_back(static_cast<std::int32_t>(raw << 8) >> 8);
    }
    return codes;
}

TEST_F(WaveInterop, HeaderFieldsReadBackForEveryEncodingAndRate)
{
    const std::vector<float> samples(1234, 0.125f);
    for (const WaveEncoding encoding : {WaveEncoding::Pcm24, WaveEncoding::Float32})
    {
        for (const std::uint32_t rate : {8000u, 44100u, 48000u, 96000u, 192000u})
        {
            const bool isFloat = encoding == WaveEncoding::Float32;
            SCOPED_TRACE(::testing::Message() << "rate " << rate << (isFloat ? " float" : " pcm24"));
            const auto path = writeWave("header.wav", samples, rate, encoding);
            EXPECT_EQ(soxiField(path, "-r"), std::to_string(rate));
            EXPECT_EQ(soxiField(path, "-c"), "2");
            EXPECT_EQ(soxiField(path, "-b"), isFloat ? "32" : "24");
            EXPECT_EQ(soxiField(path, "-s"), "1234");
            EXPECT_EQ(soxiField(path, "-e"), isFloat ? "Floating Point PCM" : "Signed Integer PCM");
        }
    }
}

TEST_F(WaveInterop, EmptyFileReadsAsZeroLength)
{
    for (const WaveEncoding encoding : {WaveEncoding::Pcm24, WaveEncoding::Float32})
    {
        const auto path = writeWave("empty.wav", {}, 48000, encoding);
        EXPECT_EQ(soxiField(path, "-s"), "0");
        EXPECT_EQ(soxiField(path, "-c"), "2");
    }
}

TEST_F(WaveInterop, FloatSamplesReadBackEqualOnBothChannels)
{
    const std::vector<float> input = testSignal();
    const auto path = writeWave("float.wav", input, 48000, WaveEncoding::Float32);
    const auto decoded = soxSamples<float>(path, "f32");

    ASSERT_EQ(decoded.size(), input.size() * 2);
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        // sox decodes into fixed point, so it clips what lies beyond full scale (next test).
        const float expected = std::fmax(-1.0f, std::fmin(1.0f, input[i]));
        ASSERT_EQ(decoded[2 * i], expected) << "left, sample " << i;
        ASSERT_EQ(decoded[2 * i + 1], expected) << "right, sample " << i;
    }
}

// A loud stem, as the character path renders it: peaks of 2.5 must stay in the float file. sox
// clips on reading, and counts every sample it had to clip; sndfile-info reads the true peak.
TEST_F(WaveInterop, FloatStemBeyondFullScaleIsWrittenUnclipped)
{
    std::vector<float> stem;
    std::size_t beyondFullScale = 0;
    for (int i = 0; i < 4800; ++i)
    {
        const double x = 2.5 * std::sin(0.01 * i) * std::exp(-0.0002 * i);
        stem.push_back(static_cast<float>(std::round(x * 1048576.0) / 1048576.0));
        beyondFullScale += std::fabs(stem.back()) > 1.0f ? 1 : 0;
    }
    stem[157] = 2.5f; // the exact peak
    ASSERT_GT(beyondFullScale, 1000u);

    const auto floatPath = writeWave("loud-32f.wav", stem, 48000, WaveEncoding::Float32);
    const auto soxReport = runCommand("(sox " + shellQuote(floatPath) + " -n 2>&1)").output;
    EXPECT_NE(soxReport.find("input clipped " + std::to_string(2 * beyondFullScale) + " samples"),
              std::string::npos)
        << "both channels of every sample beyond full scale reach sox: " << soxReport;

    const auto pcmPath = writeWave("loud-24bit.wav", stem, 48000, WaveEncoding::Pcm24);
    const auto pcmReport = runCommand("(sox " + shellQuote(pcmPath) + " -n 2>&1)").output;
    EXPECT_EQ(pcmReport.find("clipped"), std::string::npos) << "24-bit is clipped in the file: " << pcmReport;

    if (!testing::commandExists("sndfile-info"))
        GRAVLOX_MISSING_TOOL("sndfile-info not found; install the Debian package sndfile-programs for the peak check");
    const auto info = runCommand("sndfile-info " + shellQuote(floatPath)).output;
    EXPECT_NE(info.find("Signal Max  : 2.5 "), std::string::npos) << info;
}

TEST_F(WaveInterop, Pcm24SamplesReadBackEqualOnBothChannels)
{
    const std::vector<float> input = testSignal();
    const auto path = writeWave("pcm24.wav", input, 44100, WaveEncoding::Pcm24);
    const auto written = pcm24Codes(encodeStereoWave(input, 44100, WaveEncoding::Pcm24));
    const auto decoded = soxSamples<std::int32_t>(path, "s32");

    ASSERT_EQ(written.size(), input.size() * 2);
    ASSERT_EQ(decoded.size(), written.size());
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        const std::int32_t left = decoded[2 * i];
        ASSERT_EQ(left, decoded[2 * i + 1]) << "channels differ at sample " << i;
        // sox widens 24-bit samples to 32 bits by shifting, so the codes must match exactly...
        ASSERT_EQ(left, written[2 * i] * 256) << "sample " << i;
        // ...and each code must stand for its input (rounded after a single-precision product).
        const float expected = std::fmax(-1.0f, std::fmin(1.0f, input[i]));
        ASSERT_NEAR(written[2 * i] / 8388607.0, expected, 1.0 / 8388607.0) << "sample " << i;
    }
}

} // namespace
} // namespace ostrel
