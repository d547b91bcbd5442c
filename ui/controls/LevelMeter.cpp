#include "ui/controls/LevelMeter.h"

#include "ui/controls/Theme.h"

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

void LevelMeter::paint(juce::Graphics& g)
{
    constexpr float kCorner = 3.0f;
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());

    g.setColour(theme::sunk);
    g.fillRoundedRectangle(0.0f, 0.0f, width, height, kCorner);
    g.setColour(theme::line);
    g.drawRoundedRectangle(0.5f, 0.5f, std::max(width - 1.0f, 0.0f), std::max(height - 1.0f, 0.0f), kCorner,
                           1.0f);

    // The gradient spans the whole meter: a colour marks a level, whatever the bar's length.
    g.setGradientFill(juce::ColourGradient(theme::ready, 0.0f, 0.0f, theme::hot, width, 0.0f, false));
    g.fillRoundedRectangle(0.0f, 0.0f, std::max(level * width, 0.0f), height, kCorner);

    if (peakHold > 0.01f)
    {
        g.setColour(theme::ink);
        g.fillRect(peakHold * width - 1.0f, 0.0f, 2.0f, height);
    }
}

} // namespace gravlox
