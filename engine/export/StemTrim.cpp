/*
 * Computes one shared length for a set of stems, so that all of them can be cut together at the
 * end of the latest audible sample in any stem plus a short tail.
 */
#include "export/StemTrim.h"

#include <algorithm>
#include <cmath>

namespace ostrel
{

std::size_t audibleFrameCount(std::span<const std::span<const float>> stems, std::uint32_t sampleRate)
{
    std::size_t frames = 0;
    std::size_t audibleEnd = 0; // one past the last sample above the threshold
    for (const std::span<const float> stem : stems)
    {
        frames = std::max(frames, stem.size());
        // Each stem is scanned backwards only down to the end already found, since an earlier
        // sample could not move that end later.
        for (std::size_t i = stem.size(); i > audibleEnd; --i)
        {
            if (std::fabs(stem[i - 1]) > kTrimThreshold)
            {
                audibleEnd = i;
                break;
            }
        }
    }
    // At 48000 Hz the tail is 480 frames; the result never exceeds the longest stem.
    const auto tail = static_cast<std::size_t>(std::lround(kTrimTailSeconds * sampleRate));
    return std::min(frames, audibleEnd + tail);
}

} // namespace ostrel
