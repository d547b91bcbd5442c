/*
 * Writes a 44-byte RIFF/WAVE header followed by every mono sample duplicated to left and right,
 * little-endian, as 32-bit IEEE float or 24-bit PCM. A separate check tells whether the 24-bit
 * form would clip.
 */
#include "export/WaveEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace ostrel
{
namespace
{

constexpr std::size_t kHeaderBytes = 44;
// Below 2^28 samples, data bytes stay under 2^28 * 8 = 2^31, so the data size and the RIFF size
// (data + 36) fit their 32-bit fields.
constexpr std::size_t kMaxSampleCount = std::size_t{1} << 28;
constexpr std::uint32_t kChannels = 2;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatIeeeFloat = 3;
constexpr float kPcm24FullScale = 8388607.0f; // 2^23 - 1: -2^23 is never produced

void appendTag(std::vector<std::uint8_t>& out, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

void appendLe16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFu));
}

// NaN would otherwise reach lroundf (unspecified result); infinities clip like any loud sample.
float nanAsSilence(float x) noexcept
{
    return std::isnan(x) ? 0.0f : x;
}

// Float keeps the stem's headroom: samples beyond full scale are written as rendered.
void appendFloatFrame(std::vector<std::uint8_t>& out, float x)
{
    // Float writes non-finite samples as 0, while the 24-bit path clips infinities to full scale.
    const float sample = std::isfinite(x) ? x : 0.0f;
    const auto bits = std::bit_cast<std::uint32_t>(sample);
    appendLe32(out, bits);
    appendLe32(out, bits);
}

void appendPcm24Frame(std::vector<std::uint8_t>& out, float x)
{
    const float safe = nanAsSilence(x);
    // Values at or below -1 give -8388607, so the format's minimum is never reached, and the upper
    // side is clipped at 1. For example, 0.5 * 8388607 = 4194303.5 rounds away from zero to
    // 4194304.
    const long value = safe < -1.0f ? -8388607L : std::lroundf(std::min(safe, 1.0f) * kPcm24FullScale);
    const auto code = static_cast<std::uint32_t>(value); // two's complement, low 24 bits written
    // Little-endian: -8388607 has the code 0xFF800001, whose low 24 bits are written as 01 00 80.
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(code & 0xFFu),
                                   static_cast<std::uint8_t>((code >> 8) & 0xFFu),
                                   static_cast<std::uint8_t>((code >> 16) & 0xFFu)};
    out.insert(out.end(), bytes, bytes + 3);
    out.insert(out.end(), bytes, bytes + 3);
}

} // namespace

bool clipsInPcm24(std::span<const float> samples) noexcept
{
    // NaN fails both comparisons, so it never counts as clipping; the 24-bit path writes NaN as
    // silence.
    return std::any_of(samples.begin(), samples.end(), [](float x) { return x > 1.0f || x < -1.0f; });
}

std::vector<std::uint8_t> encodeStereoWave(std::span<const float> samples, std::uint32_t sampleRate,
                                           WaveEncoding encoding)
{
    const bool isFloat = encoding == WaveEncoding::Float32;
    const std::uint32_t bytesPerSample = isFloat ? 4u : 3u;
    const std::uint32_t blockAlign = bytesPerSample * kChannels;

    if (sampleRate == 0 || samples.size() >= kMaxSampleCount)
        return {};
    // The byte rate is sampleRate * blockAlign and must fit its 32-bit field.
    if (sampleRate > std::numeric_limits<std::uint32_t>::max() / blockAlign)
        return {}; // the byte rate field would overflow

    const auto dataBytes = static_cast<std::uint32_t>(samples.size()) * blockAlign;

    std::vector<std::uint8_t> out;
    out.reserve(kHeaderBytes + dataBytes);

    appendTag(out, "RIFF");
    // The RIFF size counts every byte after its own 8-byte tag and size: the 36 remaining header
    // bytes plus the data.
    appendLe32(out, dataBytes + 36u);
    appendTag(out, "WAVE");
    appendTag(out, "fmt ");
    // A 16-byte fmt chunk, with no extension, for both formats.
    appendLe32(out, 16u);
    appendLe16(out, isFloat ? kFormatIeeeFloat : kFormatPcm);
    appendLe16(out, static_cast<std::uint16_t>(kChannels));
    appendLe32(out, sampleRate);
    // Stereo float at 48000 Hz gives 48000 * 8 = 384000 bytes per second.
    appendLe32(out, sampleRate * blockAlign);
    appendLe16(out, static_cast<std::uint16_t>(blockAlign));
    appendLe16(out, static_cast<std::uint16_t>(bytesPerSample * 8u));
    appendTag(out, "data");
    appendLe32(out, dataBytes);

    for (const float x : samples)
    {
        if (isFloat)
            appendFloatFrame(out, x);
        else
            appendPcm24Frame(out, x);
    }
    return out;
}

} // namespace ostrel
