#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ostrel
{

// The identity of one sound engine; a build plays only the engines it has a contract for.
struct SoundContract
{
    std::string_view id;
    std::string_view displayName;
    std::span<const std::uint32_t> schemas; // patch schema versions the reader accepts for it
};

inline constexpr std::uint32_t kBaselineSchemas[] = {1, 2, 3};

inline constexpr SoundContract kContracts[] = {
    {"gravlox-engine-baseline-v1", "Sound v1", kBaselineSchemas},
};

// Exact byte-for-byte match of the whole identifier, or null.
const SoundContract* findSoundContract(std::string_view id) noexcept;
const SoundContract& baselineSoundContract() noexcept;

} // namespace ostrel
