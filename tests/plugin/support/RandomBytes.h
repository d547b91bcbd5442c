#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace gravlox::test
{

// Random bytes, the same for the same seed.
inline std::string randomBytes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(rng() & 0xFF);
    return bytes;
}

} // namespace gravlox::test
