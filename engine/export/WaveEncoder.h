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
// channels. Empty when sampleRate is 0, when the rate's byte rate does not fit the header, or
// when the sample count is 2^28 or more.
std::vector<std::uint8_t> encodeStereoWave(std::span<const float> samples, std::uint32_t sampleRate,
                                           WaveEncoding encoding);

} // namespace ostrel
