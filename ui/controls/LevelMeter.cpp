#include "ui/controls/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace gravlox
{
namespace
{

constexpr float kRangeDb = 60.0f;
constexpr float kFallPerTick = 0.035f;
constexpr float kPeakFallPerTick = 0.02f;
constexpr int kHoldTicks = 16;

} // namespace

void LevelMeter::takePeak(float linearPeak) noexcept
{
    float above = 0.0f; // dB above the meter's floor
    if (linearPeak > 0.0f)
        above = std::max(20.0f * std::log10(linearPeak), -kRangeDb) + kRangeDb;
    // NaN fails every comparison above and is clamped to the floor here.
    const float target = above > 0.0f ? std::min(above / kRangeDb, 1.0f) : 0.0f;
    level = std::max(level - kFallPerTick, target);

    if (peakHold <= level)
    {
        peakHold = level;
        holdCounter = kHoldTicks;
        return;
    }
    const bool holdOver = holdCounter < 1;
    // The count stops at 0 rather than running down for ever: only "below 1" matters.
    holdCounter = std::max(holdCounter - 1, 0);
    if (holdOver)
        peakHold = std::max(peakHold - kPeakFallPerTick, level);
}

void LevelMeter::paint(juce::Graphics&) {}

} // namespace gravlox
