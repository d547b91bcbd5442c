#include "model/PatternTools.h"

#include <algorithm>
#include <cstddef>

namespace ostrel
{
namespace
{

std::size_t playedSteps(int length) noexcept
{
    return static_cast<std::size_t>(std::clamp(length, 1, static_cast<int>(kPatternStepCapacity)));
}

// SplitMix64: one well-mixed 64-bit number per position of the sequence `seed` starts.
std::uint64_t splitMix(std::uint64_t seed, std::uint64_t position) noexcept
{
    std::uint64_t z = seed + (position + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A number in [0, 1) from the upper 24 bits, exact in single precision.
float unitDraw(std::uint64_t seed, std::uint64_t position) noexcept
{
    return static_cast<float>(splitMix(seed, position) >> 40) * 0x1.0p-24f;
}

} // namespace

void clearPattern(PatternState& pattern, int length) noexcept
{
    const auto n = playedSteps(length);
    std::fill_n(pattern.steps.begin(), n, PatternStep{});
}

void rotatePattern(PatternState& pattern, int length, int by) noexcept
{
    const auto n = static_cast<int>(playedSteps(length));
    const int shift = ((by % n) + n) % n;
    // A later position for every step is the same as the last `shift` steps coming first.
    std::rotate(pattern.steps.begin(), pattern.steps.begin() + (n - shift), pattern.steps.begin() + n);
}

void reversePattern(PatternState& pattern, int length) noexcept
{
    std::reverse(pattern.steps.begin(),
                 pattern.steps.begin() + static_cast<std::ptrdiff_t>(playedSteps(length)));
}

int duplicatePattern(PatternState& pattern, int length) noexcept
{
    const auto n = playedSteps(length);
    const auto copied = std::min(n, kPatternStepCapacity - n);
    std::copy_n(pattern.steps.begin(), copied, pattern.steps.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int>(n + copied);
}

void randomizePattern(PatternState& pattern, int length, const RandomPatternSettings& settings) noexcept
{
    const auto n = playedSteps(length);
    for (std::size_t i = 0; i < n; ++i)
    {
        auto& step = pattern.steps[i];
        // Two draws per step, so the accents do not follow from which steps play.
        const bool plays = unitDraw(settings.seed, 2 * i) < settings.density;
        step.active = plays ? 1 : 0;
        step.accent = plays && unitDraw(settings.seed, 2 * i + 1) < settings.accent;
    }
}

} // namespace ostrel
