#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ostrel
{

// Below this level (-120 dBFS) a sample counts as silence when a set of stems is trimmed.
inline constexpr float kTrimThreshold = 1.0e-6f;
// What a trimmed set keeps after its last audible sample, and all a silent set keeps.
inline constexpr double kTrimTailSeconds = 0.010;

// How many frames a set of stems keeps when its silent end is cut: up to and including the last
// sample above -120 dBFS in any of the stems, plus 10 ms, and never more than the longest stem
// holds. A set silent throughout keeps 10 ms. The stems are cut to this one length together,
// so they stay the same length and sample-aligned.
std::size_t audibleFrameCount(std::span<const std::span<const float>> stems, std::uint32_t sampleRate);

} // namespace ostrel
