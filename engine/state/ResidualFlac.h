#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ostrel
{

// The residual is stored as one fixed subset of FLAC: mono, 24-bit, verbatim subframes,
// frames of 4096 samples, no MD5.
inline constexpr std::uint32_t kFlacMaxSampleRate = 1048575; // largest 20-bit rate
inline constexpr std::size_t kFlacBlockSize = 4096;
inline constexpr std::size_t kFlacHeaderBytes = 42; // marker, STREAMINFO block header and body
inline constexpr std::uint64_t kResidualFlacMaxSamples = 65536;

// The stream for the samples at the rate; empty for no samples or a rate outside 1..1048575.
std::vector<std::uint8_t> encodeResidualFlac(std::span<const float> samples, std::uint32_t sampleRate);

// Decodes a stream of the subset above (at most 65536 samples). On failure the samples are
// emptied, the rate is 0 and the error (when given) holds the reason.
bool decodeResidualFlac(std::span<const std::uint8_t> stream, std::vector<float>& samples,
                        std::uint32_t& sampleRate, std::string* error = nullptr);

} // namespace ostrel
