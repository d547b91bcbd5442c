// The engine's fast maths must not be heard: every factory preset and the default patch, rendered
// at Standard and Ultra, against the same engine built with the library's maths functions. The main
// output and each stem stay below -90 dB re their peak in difference, and integrated loudness moves
// by less than 0.05 LU.
#include "NullTestRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// Each render is two seconds: 96000 samples at 48 kHz, which gives the loudness measure 17 full
// blocks.
constexpr double kSeconds = 2.0;

// Integrated loudness (ITU-R BS.1770: K-weighting, 400 ms blocks every 100 ms, absolute gate at
// -70 LUFS, relative gate 10 LU below) of one channel at 48 kHz; -inf when every block is gated.
double integratedLoudness(const std::vector<float>& signal)
{
    // Transposed direct form II section: z1 and z2 carry the state from sample to sample, so each
    // instance filters one stream and starts from silence.
    struct Biquad
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
        double process(double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    // The shelf runs first and the high pass filters its output; the square of the result is the
    // per-sample power that the blocks average.
    Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    Biquad highPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    std::vector<double> squared(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        const double y = highPass.process(shelf.process(signal[i]));
        squared[i] = y * y;
    }
    constexpr std::size_t kBlock = 19200;
    constexpr std::size_t kHop = 4800;
    std::vector<double> blockPower;
    // Only whole blocks count and a shorter tail is dropped: 96000 samples give (96000 - 19200) /
    // 4800 + 1 = 17 blocks, while a signal shorter than 19200 samples gives none and so -inf.
    for (std::size_t start = 0; start + kBlock <= squared.size(); start += kHop)
    {
        double sum = 0.0;
        for (std::size_t i = start; i < start + kBlock; ++i)
            sum += squared[i];
        blockPower.push_back(sum / kBlock);
    }
    const auto loudness = [](double power) { return -0.691 + 10.0 * std::log10(power); };
    // Mean power of the blocks louder than gate. Blocks of zero power are skipped before the
    // logarithm, and 0 comes back when none pass, which the caller reads as fully gated.
    const auto gatedMean = [&](double gate)
    {
        double sum = 0.0;
        std::size_t count = 0;
        for (const double p : blockPower)
            if (p > 0.0 && loudness(p) > gate)
            {
                sum += p;
                ++count;
            }
        return count == 0 ? 0.0 : sum / static_cast<double>(count);
    };
    const double absoluteGated = gatedMean(-70.0);
    if (absoluteGated == 0.0)
        return -INFINITY;
    // The relative gate sits 10 LU under the loudness of the absolute-gated mean. The loudest
    // block is always above it, so this second mean is never 0.
    return loudness(gatedMean(loudness(absoluteGated) - 10.0));
}

class ExactMathNull : public testing::TestWithParam<std::size_t>
{
};

TEST_P(ExactMathNull, FastMathIsInaudible)
{
    const std::size_t patch = GetParam();
    for (const int quality : {1, 2})
    {
        const null_test::Stems fast = null_test::renderWithFastMath(patch, quality, kSeconds);
        const null_test::Stems exact = null_test::renderWithExactMath(patch, quality, kSeconds);
        const std::string label = null_test::patchName(patch) + (quality == 1 ? ", Standard" : ", Ultra");
        // An exact render that failed comes back empty, and empty outputs would pass every later
        // check, so this stops the case.
        ASSERT_FALSE(exact.main.empty()) << label;
        const std::pair<const char*, const std::vector<float> null_test::Stems::*> outputs[] = {
            {"main", &null_test::Stems::main},
            {"clean sub", &null_test::Stems::cleanSub},
            {"character", &null_test::Stems::character},
            {"transient", &null_test::Stems::transient}};
        for (const auto& [name, member] : outputs)
        {
            const std::vector<float>& a = fast.*member;
            const std::vector<float>& b = exact.*member;
            ASSERT_EQ(a.size(), b.size()) << label << ' ' << name;
            double peak = 0.0;
            double difference = 0.0;
            for (std::size_t i = 0; i < a.size(); ++i)
            {
                peak = std::max(peak, std::fabs(static_cast<double>(b[i])));
                difference = std::max(difference, std::fabs(static_cast<double>(a[i]) - b[i]));
            }
            // A silent reference gives no ratio to take in dB, so the fast output must then match
            // it sample for sample.
            if (peak == 0.0)
            {
                EXPECT_EQ(difference, 0.0) << label << ' ' << name;
                continue;
            }
            // -400 stands for identical outputs, where log10 of 0 would give -inf. For example, a
            // peak of 0.5 and a largest difference of 1e-5 give 20 * log10(2e-5), about -94 dB,
            // which passes.
            const double differenceDb = difference > 0.0 ? 20.0 * std::log10(difference / peak) : -400.0;
            std::printf("[ measured ] %s %s: difference %.1f dB re peak\n", label.c_str(), name, differenceDb);
            EXPECT_LT(differenceDb, -90.0) << label << ' ' << name;
            const double loudnessA = integratedLoudness(a);
            const double loudnessB = integratedLoudness(b);
            // When every block of the reference is gated its loudness is -inf, so the fast render
            // must be fully gated too, rather than within 0.05 LU of it.
            if (std::isfinite(loudnessB))
                EXPECT_LT(std::fabs(loudnessA - loudnessB), 0.05) << label << ' ' << name;
            else
                EXPECT_FALSE(std::isfinite(loudnessA)) << label << ' ' << name;
        }
    }
}

// Range excludes its end, so indices run from 0 to patchCount() - 1, and the last one is the
// default patch.
INSTANTIATE_TEST_SUITE_P(EveryFactoryPresetAndTheDefault, ExactMathNull,
                         testing::Range(std::size_t{0}, null_test::patchCount()));

} // namespace
