// Host automation over a held note: a host sends one value per block, and the engine must turn
// that into a smooth change, not a staircase that modulates the note at the block rate. For every
// continuous parameter and block size, the note's spectrum is measured at the fundamental plus
// and minus the block rate, in dB re the fundamental.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace ostrel
{
namespace
{

constexpr double kRate = 48000.0;
constexpr std::uint32_t kSettleFrames = 48000;  // the note reaches its sustain first
constexpr std::uint32_t kMeasureFrames = 48000; // 1 Hz bins
constexpr std::int16_t kNote = 42;              // about 70 Hz: no harmonic near a block-rate sideband

// Parameters that move the pitch sweep it only a little, so that the fundamental stays one line.
bool movesPitch(ParameterId id)
{
    return id == ParameterId::SynthTune || id == ParameterId::SynthFine || id == ParameterId::SynthKeytrack;
}

// Main output while `id` sweeps from `from` to `to` during the measured second, one value per
// block at its first sample, as the processor sends a host's automation.
std::vector<float> renderSweep(ParameterId id, float from, float to, std::uint32_t block)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare({kRate, block, Quality::Standard});
    PatchState patch = PatchState::makeDefault();
    patch.parameters[parameterIndex(ParameterId::SynthSustain)] = 1.0f;
    patch.parameters[parameterIndex(id)] = from;
    if (!engine->setState(patch, nullptr))
        std::abort();

    std::vector<float> out(kSettleFrames + kMeasureFrames);
    std::vector<float> right(block);
    const Event on = noteOn(0, kNote);
    for (std::uint32_t start = 0; start < out.size(); start += block)
    {
        const std::uint32_t n = std::min<std::uint32_t>(block, static_cast<std::uint32_t>(out.size()) - start);
        if (start >= kSettleFrames)
        {
            const float progress = static_cast<float>(start - kSettleFrames) / kMeasureFrames;
            engine->setParameter(id, from + (to - from) * progress, 0, n);
        }
        OutputBuses buses;
        buses.main = {out.data() + start, right.data(), n};
        engine->process(buses, start == 0 ? std::span<const Event>(&on, 1) : std::span<const Event>{}, {}, {});
    }
    return {out.begin() + kSettleFrames, out.end()};
}

std::vector<double> windowed(const std::vector<float>& x)
{
    std::vector<double> w(x.size());
    const double n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double theta = 2.0 * M_PI * static_cast<double>(i) / (n - 1.0);
        w[i] = (0.35875 - 0.48829 * std::cos(theta) + 0.14128 * std::cos(2.0 * theta) -
                0.01168 * std::cos(3.0 * theta)) *
               x[i];
    }
    return w;
}

// |X(k)| at bin k (1 Hz) of an already windowed signal (Goertzel).
double magnitudeAt(const std::vector<double>& x, double bin)
{
    const double omega = 2.0 * M_PI * bin / static_cast<double>(x.size());
    const double coefficient = 2.0 * std::cos(omega);
    double s1 = 0.0;
    double s2 = 0.0;
    for (const double v : x)
    {
        const double s0 = v + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(s1 * s1 + s2 * s2 - coefficient * s1 * s2, 0.0));
}

double largestNear(const std::vector<double>& x, double bin)
{
    double largest = 0.0;
    for (double k = bin - 2.0; k <= bin + 2.0; k += 1.0)
        if (k > 2.0)
            largest = std::max(largest, magnitudeAt(x, k));
    return largest;
}

// Sidebands at the fundamental plus and minus fs / period, in dB re the fundamental.
double sidebandsDb(const std::vector<float>& signal, std::uint32_t period)
{
    const std::vector<double> x = windowed(signal);
    double fundamentalBin = 60.0;
    double fundamental = 0.0;
    for (double k = 60.0; k <= 80.0; k += 1.0)
    {
        const double m = magnitudeAt(x, k);
        if (m > fundamental)
        {
            fundamental = m;
            fundamentalBin = k;
        }
    }
    const double blockRate = kRate / period;
    const double sideband =
        std::max(largestNear(x, fundamentalBin + blockRate), largestNear(x, fundamentalBin - blockRate));
    return 20.0 * std::log10(std::max(sideband, 1e-300) / fundamental);
}

TEST(AutomationSidebands, HostRampsLeaveNoStaircaseAtTheBlockRate)
{
    const std::uint32_t blocks[] = {64, 128, 256, 512, 1024};
    std::printf("%-22s", "parameter (dB re f0)");
    for (const std::uint32_t block : blocks)
        std::printf("%8u", block);
    std::printf("\n");
    for (const ParameterDescriptor& row : kDescriptors)
    {
        if (row.discrete)
            continue;
        const float from = movesPitch(row.id) ? 0.5f : 0.2f;
        const float to = movesPitch(row.id) ? 0.502f : 0.8f;
        std::printf("%-22.*s", static_cast<int>(row.key.size()), row.key.data());
        for (const std::uint32_t block : blocks)
        {
            const std::vector<float> out = renderSweep(row.id, from, to, block);
            const double db = sidebandsDb(out, block);
            std::printf("%8.1f", db);
            if (block == 512)
                std::printf(" (%6.1f)", sidebandsDb(out, kControlInterval));
            if (block == 512)
            {
                EXPECT_LT(db, -90.0) << row.key << " at " << block;
            }
            else if (block == 1024)
            {
                EXPECT_LT(db, -80.0) << row.key << " at " << block;
            }
        }
        std::printf("\n");
    }
}

} // namespace
} // namespace ostrel
