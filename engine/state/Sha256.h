#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ostrel
{

using Sha256Digest = std::array<std::uint8_t, 32>;

// The standard SHA-256 digest (FIPS 180-4) of the bytes.
Sha256Digest sha256(std::span<const std::uint8_t> bytes) noexcept;

} // namespace ostrel
