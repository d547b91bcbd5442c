#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ostrel
{

// Sample format of an exported WAV file. Any value other than Float32 encodes as Pcm24.
enum class WaveEncoding : std::uint8_t
{
    Pcm24 = 0,
    Float32 = 1,
};

// The bytes of a complete two-channel RIFF/WAVE file with every mono sample written to both
// channels. Float32 writes finite samples as they are, beyond full scale too, and non-finite ones
// as 0; Pcm24 clips to full scale. Empty when sampleRate is 0, when the rate's byte rate does not
// fit the header, or when the sample count is 2^28 or more.
std::vector<std::uint8_t> encodeStereoWave(std::span<const float> samples, std::uint32_t sampleRate,
                                           WaveEncoding encoding);

// Whether Pcm24 would clip these samples: some lie beyond full scale (infinities included).
bool clipsInPcm24(std::span<const float> samples) noexcept;

} // namespace ostrel
