/*
 * Checks the project's FLAC encoder and SHA-256 against the reference command-line tools. Each
 * encoded stream must pass flac -t. It is then decoded to raw big-endian signed 24-bit samples and
 * compared sample by sample with the expected quantised value. When metaflac is installed, the
 * header fields are checked too. The hash test compares digests of random buffers with sha256sum,
 * and each test is skipped when its tool is missing.
 */
#include "state/ResidualFlac.h"
#include "state/Sha256.h"

#include "ExternalTools.h"

#include "support/MissingTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ostrel;
using namespace external_tools;

namespace
{

std::int32_t expectedCode(float x)
{
    // Clamps to [-1, 1], scales by 8388607 and rounds half away from zero: 1.0 gives 8388607, -1.0
    // gives -8388607, and 0.5 gives 4194303.5, which rounds to 4194304.
    return static_cast<std::int32_t>(std::lround(std::clamp(static_cast<double>(x), -1.0, 1.0) * 8388607.0));
}

std::vector<float> randomSamples(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> samples(n);
    for (auto& s : samples)
        s = dist(rng);
    return samples;
}

} // namespace

// Streams we write pass the reference tool's own test and decode to the same 24-bit samples.
TEST(FlacInterop, ReferenceToolDecodesOurStreams)
{
    const std::string flac = findTool("flac");
    if (flac.empty())
        GRAVLOX_MISSING_TOOL("the 'flac' command is not installed (Debian package 'flac')");

    TempDir dir;
    const struct
    {
        std::size_t samples;
        std::uint32_t rate;
    } cases[] = {{1, 48000}, {4096, 44100}, {4097, 96000}, {10000, 8000}, {65536, 768000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.samples) + " samples at " + std::to_string(c.rate) + " Hz");
        // Seeding with the sample count makes every case repeatable.
        std::vector<float> samples = randomSamples(c.samples, static_cast<std::uint32_t>(c.samples));
        // Forcing the first and last samples to full scale makes every case cover both extremes.
        samples[0] = -1.0f;
        samples[c.samples - 1] = 1.0f;
        const auto stream = encodeResidualFlac(samples, c.rate);
        const std::string in = dir.file("in.flac");
        const std::string raw = dir.file("out.raw");
        writeFile(in, stream.data(), stream.size());

        const auto test = run(flac + " -t -s " + quoted(in));
        EXPECT_EQ(test.exitCode, 0) << test.output;

        const auto decoded = run(flac + " -d -s -f --force-raw-format --endian=big --sign=signed -o " +
                                 quoted(raw) + " " + quoted(in));
        ASSERT_EQ(decoded.exitCode, 0) << decoded.output;
        const std::string bytes = readFile(raw);
        // Raw output has no header, so the file must be exactly three bytes per sample.
        ASSERT_EQ(bytes.size(), 3 * c.samples);
        for (std::size_t i = 0; i < c.samples; ++i)
        {
            const auto b = [&](std::size_t k)
            { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3 * i + k])); };
            std::uint32_t code = (b(0) << 16) | (b(1) << 8) | b(2);
            // Sign extension example: bytes 80 00 01 give 0x800001, whose top bit is set, so it
            // becomes 0xFF800001, which is -8388607.
            const auto value = static_cast<std::int32_t>(code & 0x800000u ? code | 0xFF000000u : code);
            ASSERT_EQ(value, expectedCode(samples[i])) << "sample " << i;
        }

        const std::string metaflac = findTool("metaflac");
        if (!metaflac.empty())
        {
            const auto info =
                run(metaflac + " --show-sample-rate --show-channels --show-bps --show-total-samples " +
                    quoted(in));
            // metaflac prints one value per line, in the order the options were given.
            EXPECT_EQ(info.output, std::to_string(c.rate) + "\n1\n24\n" + std::to_string(c.samples) + "\n");
        }
    }
}

TEST(Sha256Interop, AgreesWithSha256sum)
{
    const std::string tool = findTool("sha256sum");
    if (tool.empty())
        GRAVLOX_MISSING_TOOL("the 'sha256sum' command is not installed (Debian package 'coreutils')");

    TempDir dir;
    std::mt19937 rng(99);
    // The sizes 55 and 56 sit on either side of the point where the padding byte and the 8-byte
    // length stop fitting in the last 64-byte block. The others probe the neighbouring block
    // edges, plus the empty input.
    for (const std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u, 196826u})
    {
        std::vector<std::uint8_t> bytes(size);
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(rng());
        const std::string path = dir.file("data.bin");
        writeFile(path, bytes.data(), bytes.size());

        const auto result = run(tool + " " + quoted(path));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::string ours;
        for (const auto byte : sha256(bytes))
        {
            ours += "0123456789abcdef"[byte >> 4];
            ours += "0123456789abcdef"[byte & 15];
        }
        // sha256sum prints the digest and then the file name, so only the first 64 characters are
        // compared.
        EXPECT_EQ(result.output.substr(0, 64), ours) << size << " bytes";
    }
}
