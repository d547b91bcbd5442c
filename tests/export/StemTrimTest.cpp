/*
 * Checks audibleFrameCount, which scans several stems for the last frame louder than -120 dBFS in
 * any of them. It keeps that frame plus a tail of rate/100 frames, never more than the render
 * length.
 */
#include "export/StemTrim.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel
{
namespace
{

// 1 kHz: the 10 ms tail is 10 frames.
constexpr std::uint32_t kRate = 1000;

// Builds a silent buffer with one non-zero sample; at must be below frames, since operator[] is
// unchecked.
std::vector<float> withSampleAt(std::size_t frames, std::size_t at, float value)
{
    std::vector<float> samples(frames, 0.0f);
    samples[at] = value;
    return samples;
}

TEST(StemTrim, TheSetKeepsItsLastAudibleSampleInAnyStemPlusTenMilliseconds)
{
    struct Case
    {
        const char* name;
        std::vector<float> a;
        std::vector<float> b;
        std::size_t kept;
    };
    // kept is the last audible index + 1 + 10, capped at the length: a sample at 40 gives 51, one
    // at 95 gives 106, capped to 100. All-silence keeps just the 10-frame tail.
    const Case cases[] = {
        {"silent throughout keeps the tail", std::vector<float>(100, 0.0f), std::vector<float>(100, 0.0f), 10},
        {"the later stem decides", withSampleAt(100, 20, 0.5f), withSampleAt(100, 40, -0.5f), 51},
        {"-120 dBFS itself is silence", withSampleAt(100, 60, 1.0e-6f), withSampleAt(100, 5, 0.5f), 16},
        {"just above it is not", withSampleAt(100, 60, -1.1e-6f), std::vector<float>(100, 0.0f), 71},
        {"never longer than the render", withSampleAt(100, 95, 1.0f), std::vector<float>(100, 0.0f), 100},
        {"a render shorter than the tail", std::vector<float>(4, 0.0f), std::vector<float>(4, 0.0f), 4},
        {"no samples at all", {}, {}, 0},
    };
    for (const Case& c : cases)
    {
        const std::span<const float> stems[] = {c.a, c.b};
        // Only the stems' order in the array differs between stems; whichever holds the later
        // audible sample decides the count.
        EXPECT_EQ(audibleFrameCount(stems, kRate), c.kept) << c.name;
    }
}

TEST(StemTrim, TheTailFollowsTheSampleRate)
{
    const auto samples = withSampleAt(48000, 999, 0.25f);
    const std::span<const float> stems[] = {samples};
    // At 48 kHz the tail is 480 frames, so the sample at index 999 keeps 1000 frames plus 480.
    EXPECT_EQ(audibleFrameCount(stems, 48000), 1000u + 480u);
}

} // namespace
} // namespace ostrel
