/*
 * Checks the polyphase oversampler against its design targets: the factor and tap count chosen per
 * quality, the delay and DC gain of the interpolate-then-decimate pair, image rejection, and the
 * state kept across reset. Each base-rate sample goes through a fixed call order: pushLowRate,
 * then interpolate and pushHighRate for each phase in turn, then decimate. A plain deque-based
 * reference filter repeats that order, and its output must match the oversampler bit for bit. This
 * holds even when a different gain is applied to each phase between the two filters.
 */
#include "DspTestSupport.h"

#include "dsp/PolyphaseOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace
{

using namespace ostrel;

// Pairs each quality with the factor that prepare must select, plus a label for failure messages.
struct QualityCase
{
    Quality quality;
    std::uint32_t factor;
    const char* name;
};

constexpr QualityCase kQualities[] = {
    {Quality::Preview, 2, "Preview x2"},
    {Quality::Standard, 4, "Standard x4"},
    {Quality::Ultra, 8, "Ultra x8"},
};

// One base-rate sample through interpolate -> push -> decimate with nothing in between.
float passThrough(PolyphaseOversampler& oversampler, float x)
{
    oversampler.pushLowRate(x);
    for (unsigned phase = 0; phase < oversampler.factor; ++phase)
        oversampler.pushHighRate(oversampler.interpolate(phase));
    // Yields one output per input, so response index n lines up with input sample n.
    return oversampler.decimate();
}

TEST(PolyphaseOversampler, QualitySetsFactorAndTaps)
{
    PolyphaseOversampler fresh;
    // Before prepare the oversampler already has factor 4 and 96 taps (24 per phase), the same as
    // Standard.
    EXPECT_EQ(fresh.factor, 4u);
    EXPECT_EQ(fresh.taps, 96u);
    for (const auto& c : kQualities)
    {
        PolyphaseOversampler oversampler;
        oversampler.prepare(c.quality);
        EXPECT_EQ(oversampler.factor, c.factor) << c.name;
        // Every quality keeps 24 taps per phase, giving 48, 96 and 192 taps.
        EXPECT_EQ(oversampler.taps, 24u * c.factor) << c.name;
    }
    PolyphaseOversampler unknown;
    // A value outside the three listed qualities falls back to factor 8.
    unknown.prepare(static_cast<Quality>(7));
    EXPECT_EQ(unknown.factor, 8u);
}

TEST(PolyphaseOversampler, ImpulseIsCentredTwentyThreeSamplesLaterWithUnitDcGain)
{
    for (const auto& c : kQualities)
    {
        PolyphaseOversampler oversampler;
        oversampler.prepare(c.quality);
        // 64 outputs hold the peak at 23 plus the 23 samples on each side that the symmetry check
        // reads.
        std::vector<float> response(64);
        for (std::size_t n = 0; n < response.size(); ++n)
            response[n] = passThrough(oversampler, n == 0 ? 1.0f : 0.0f);

        double sum = 0.0;
        double moment = 0.0;
        std::size_t peak = 0;
        for (std::size_t n = 0; n < response.size(); ++n)
        {
            sum += response[n];
            moment += static_cast<double>(n) * response[n];
            if (std::fabs(response[n]) > std::fabs(response[peak]))
                peak = n;
        }
        // This is the centre of mass of the impulse response. Because sum is close to 1, it is the
        // group delay in base-rate samples.
        const double centre = moment / sum;
        dsp_test::reportMeasured(std::string(c.name) + " group delay", centre, "base-rate samples");
        EXPECT_NEAR(sum, 1.0, 1e-5) << c.name;
        // The filter pair delays by taps - 1 high-rate samples from the first phase; decimate() reads
        // the chain after the last phase, factor - 1 high-rate samples later, so the base-rate
        // output is centred exactly 23 samples after the input.
        EXPECT_NEAR(centre, 23.0, 1e-3) << c.name;
        EXPECT_EQ(peak, 23u) << c.name;
        // Mirror symmetry over indices 0..46 shows the response is linear-phase around the peak.
        for (std::size_t k = 1; k <= 23; ++k)
            EXPECT_NEAR(response[23 - k], response[23 + k], 1e-6) << c.name << " at +-" << k;
    }
}

TEST(PolyphaseOversampler, EveryPhaseOfAConstantIsOne)
{
    for (const auto& c : kQualities)
    {
        PolyphaseOversampler oversampler;
        oversampler.prepare(c.quality);
        float y = 0.0f;
        // The reference holds 24 input samples and taps high-rate outputs, which is also 24
        // base-rate periods. After 80 steps both histories contain only ones.
        for (int n = 0; n < 80; ++n)
            y = passThrough(oversampler, 1.0f);
        EXPECT_NEAR(y, 1.0f, 1e-5f) << c.name;
        // Each phase's sub-filter is checked on its own, so the tolerance is looser than for the
        // full decimated output.
        for (unsigned phase = 0; phase < oversampler.factor; ++phase)
            EXPECT_NEAR(oversampler.interpolate(phase), 1.0f, 2e-3f) << c.name << " phase " << phase;
    }
}

TEST(PolyphaseOversampler, FilterRejectsImagesAndKeepsThePassband)
{
    for (const auto& c : kQualities)
    {
        PolyphaseOversampler oversampler;
        oversampler.prepare(c.quality);
        // Dividing by factor maps a base-rate fraction onto the high-rate design. For Ultra x8,
        // 0.44 becomes 0.055.
        const auto magnitudeAt = [&](double baseRateFraction)
        {
            return dsp_test::toDb(dsp_test::firMagnitude(oversampler.coefficients.data(), oversampler.taps,
                                                         baseRateFraction / c.factor));
        };
        // Scans from the given point up to the high-rate Nyquist (0.5 * factor in base-rate units)
        // in 0.0005 steps and keeps the loudest dB. It starts at -400 so that any real value
        // replaces it.
        const auto worstAbove = [&](double from)
        {
            double worst = -400.0;
            for (double f = from; f <= 0.5 * c.factor; f += 0.0005)
                worst = std::max(worst, magnitudeAt(f));
            return worst;
        };
        const double aboveMirror = worstAbove(0.56);
        // The reading from 0.5 fs is reported but not asserted, since the -6 dB cut-off at 0.44
        // leaves the transition band running past it.
        const double aboveNyquist = worstAbove(0.5);
        const double aboveSixTenths = worstAbove(0.6);
        const double at44 = magnitudeAt(0.44);
        const double at20 = magnitudeAt(0.2);
        dsp_test::reportMeasured(std::string(c.name) + " stop band from 0.5 fs", -aboveNyquist,
                                 "dB rejection");
        dsp_test::reportMeasured(std::string(c.name) + " stop band from 0.56 fs", -aboveMirror,
                                 "dB rejection");
        dsp_test::reportMeasured(std::string(c.name) + " stop band from 0.6 fs", -aboveSixTenths,
                                 "dB rejection");
        dsp_test::reportMeasured(std::string(c.name) + " gain at 0.44 fs", at44, "dB");
        dsp_test::reportMeasured(std::string(c.name) + " gain at 0.2 fs", at20, "dB");
        EXPECT_NEAR(at44, -6.0, 1.0) << c.name; // the cut-off sits at 0.44 of the base rate
        EXPECT_GT(at20, -0.5) << c.name;
        EXPECT_LT(aboveMirror, -50.0) << c.name; // images of content below 0.44 fs
        EXPECT_LT(aboveSixTenths, -95.0) << c.name;
    }
}

// Straightforward polyphase filtering over plain sample queues, summed in the same order.
struct ReferenceOversampler
{
    const PolyphaseOversampler& design;
    // Holds 24 base-rate inputs, one per tap of a single phase.
    std::deque<float> inputs = std::deque<float>(24, 0.0f); // front is newest
    std::deque<float> outputs;

    // The output history spans the full decimation filter, taps high-rate samples, and starts at
    // zero.
    explicit ReferenceOversampler(const PolyphaseOversampler& d) : design(d), outputs(d.taps, 0.0f) {}

    float process(float x, const std::vector<float>& stageGains)
    {
        inputs.push_front(x);
        inputs.pop_back();
        // Phase k uses coefficients k, k + factor, ..., k + 23 * factor. Scaling by factor makes
        // up for the gain lost when one input feeds factor outputs.
        for (unsigned k = 0; k < design.factor; ++k)
        {
            float sum = 0.0f;
            for (std::size_t j = 0; j < 24; ++j)
                sum += design.coefficients[k + j * design.factor] * inputs[j];
            // The multiply order here matters because the comparison is bit-exact.
            outputs.push_front(static_cast<float>(design.factor) * sum * stageGains[k]);
            outputs.pop_back();
        }
        float y = 0.0f;
        // Index 0 is the newest output, so coefficient i weights the sample pushed i high-rate
        // steps ago.
        for (std::size_t i = 0; i < design.taps; ++i)
            y += design.coefficients[i] * outputs[i];
        return y;
    }
};

TEST(PolyphaseOversampler, MatchesPlainFilteringBitForBit)
{
    // A fixed seed keeps the input sequence the same on every run.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (const auto& c : kQualities)
    {
        PolyphaseOversampler oversampler;
        oversampler.prepare(c.quality);
        ReferenceOversampler reference(oversampler);
        // Gains are 1.0, 1.25, 1.5 and so on, one per phase.
        std::vector<float> stageGains(c.factor); // a different gain per phase tells the phases apart
        for (std::size_t k = 0; k < c.factor; ++k)
            stageGains[k] = 1.0f + 0.25f * static_cast<float>(k);
        for (int n = 0; n < 1000; ++n)
        {
            const float x = sample(random);
            oversampler.pushLowRate(x);
            for (unsigned k = 0; k < oversampler.factor; ++k)
                oversampler.pushHighRate(oversampler.interpolate(k) * stageGains[k]);
            // ASSERT_EQ on floats passes only if both paths do their arithmetic in the same order.
            ASSERT_EQ(oversampler.decimate(), reference.process(x, stageGains)) << c.name << " sample " << n;
        }
    }
}

TEST(PolyphaseOversampler, ResetClearsHistoryButKeepsTheFilter)
{
    PolyphaseOversampler oversampler;
    oversampler.prepare(Quality::Preview);
    // A copy taken before use, so any change to the design would show after reset.
    const auto coefficients = oversampler.coefficients;
    for (int n = 0; n < 50; ++n)
        passThrough(oversampler, 0.9f);
    oversampler.reset();
    EXPECT_EQ(oversampler.coefficients, coefficients);
    // An exact zero shows that no trace of the 0.9 history survived in either filter chain.
    EXPECT_EQ(passThrough(oversampler, 0.0f), 0.0f);
    // One push after reset leaves the write index at 1.
    EXPECT_EQ(oversampler.inputPosition, 1u);
}

} // namespace
