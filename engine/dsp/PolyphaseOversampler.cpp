#include "dsp/PolyphaseOversampler.h"

#include "dsp/BlackmanHarris.h"
#include "dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>

namespace ostrel
{

void PolyphaseOversampler::prepare(Quality quality) noexcept
{
    switch (quality)
    {
    case Quality::Preview:
        factor = 2;
        break;
    case Quality::Standard:
        factor = 4;
        break;
    case Quality::Ultra:
    default:
        factor = 8;
        break;
    }
    taps = kTapsPerPhase * factor;
    designFilter();
    reset();
}

void PolyphaseOversampler::designFilter() noexcept
{
    coefficients.fill(0.0f);
    if (taps < 2)
        return;
    // Twice the cut-off in cycles per high-rate sample: 0.44 of the base rate.
    const float w2 = 2.0f * (0.44f / static_cast<float>(factor));
    const float centre = 0.5f * static_cast<float>(taps - 1);
    float sum = 0.0f;
    for (std::size_t n = 0; n < taps; ++n)
    {
        const float x = (static_cast<float>(n) - centre) * w2;
        const float piX = 3.1415927f * x;
        const float sinc = std::fabs(x) < 1e-7f ? 1.0f : std::sin(piX) / piX;
        coefficients[n] = (sinc * w2) * blackmanHarrisWindow(windowAngle(n, taps));
        sum += coefficients[n];
    }
    normalizeToUnitSum(coefficients.data(), taps, sum);
    for (std::size_t n = 0; n < kMaxTaps; ++n)
        coefficientLanes[n] = broadcastFloat4(coefficients[n]);
}

void PolyphaseOversampler::reset() noexcept
{
    inputHistory.fill(0.0f);
    outputHistory.fill(0.0f);
    inputPosition = 0;
    outputPosition = 0;
}

namespace
{

constexpr std::size_t kTaps = PolyphaseOversampler::kTapsPerPhase;
constexpr std::size_t kOldGroups = kTaps - 1; // groups of earlier samples a decimation reaches back
constexpr std::size_t kDecimateChunk = 64;    // outputs per pass
constexpr std::size_t kLanes = 8;             // outputs summed side by side
constexpr std::size_t kUpsampleChunk = 64;    // inputs per pass

// Every phase of the newest input at once: each is the ordered sum of interpolate(), and the
// phases' sums are independent of one another. V groups of four phases.
template <std::size_t V>
void interpolatePhases(const float* coefficients, const float* newest, float* phases) noexcept
{
    constexpr std::size_t F = 4 * V;
    Float4 sums[V] = {};
    for (std::size_t j = 0; j < kTaps; ++j)
    {
        const Float4 x = broadcastFloat4(newest[-static_cast<std::ptrdiff_t>(j)]);
        for (std::size_t v = 0; v < V; ++v)
            sums[v] = sums[v] + loadFloat4(coefficients + j * F + 4 * v) * x;
    }
    const Float4 gain = broadcastFloat4(static_cast<float>(F));
    for (std::size_t v = 0; v < V; ++v)
        storeFloat4(phases + 4 * v, gain * sums[v]);
}

// The phases of four neighbouring inputs at once: lane i of phase p's sum is interpolate(p) after
// input n + i, each in tap order. `line` holds the 23 inputs before the pass, then the pass's own,
// so tap j of input n reads line[23 + n - j]. Neighbouring inputs share the loads and instructions.
template <std::size_t F>
void interpolateGroups(const Float4* coefficientLanes, const float* line, std::size_t groups,
                       float* highRate) noexcept
{
    for (std::size_t g = 0; g < groups; ++g)
    {
        Float4 sums[F] = {};
        for (std::size_t j = 0; j < kTaps; ++j)
        {
            const Float4 x = loadFloat4(line + (kOldGroups + 4 * g - j));
            for (std::size_t p = 0; p < F; ++p)
                sums[p] = sums[p] + coefficientLanes[j * F + p] * x;
        }
        const Float4 gain = broadcastFloat4(static_cast<float>(F));
        float phases[F][4];
        for (std::size_t p = 0; p < F; ++p)
            storeFloat4(phases[p], gain * sums[p]);
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t p = 0; p < F; ++p)
                highRate[(4 * g + i) * F + p] = phases[p][i];
    }
}

// Groups of F high-rate samples laid out as phase[d][g] (group g, position d in the group):
// the 23 groups before the pass, then one group per output.
using PhaseRows =
    std::array<std::array<float, kOldGroups + kDecimateChunk>, PolyphaseOversampler::kMaxFactor>;

// Output n sums taps i = 0, 1, ... of the samples counted back from the last one of its group
// (group 23 + n). Tap i = F m + r reads phase[F - 1 - r][23 + n - m], so neighbouring outputs
// read neighbouring elements: their sums share instructions while each keeps its own order.
template <std::size_t F>
void decimateGroups(const float* coefficients, const Float4* coefficientLanes, const PhaseRows& phase,
                    std::size_t count, float* out) noexcept
{
    constexpr std::size_t kVectors = kLanes / 4;
    std::size_t n0 = 0;
    for (; n0 + kLanes <= count; n0 += kLanes)
    {
        Float4 sums[kVectors] = {};
        for (std::size_t m = 0; m < kTaps; ++m)
        {
            for (std::size_t r = 0; r < F; ++r)
            {
                const Float4 c = coefficientLanes[m * F + r];
                const float* x = phase[F - 1 - r].data() + (kOldGroups + n0 - m);
                for (std::size_t v = 0; v < kVectors; ++v)
                    sums[v] = sums[v] + c * loadFloat4(x + 4 * v);
            }
        }
        for (std::size_t v = 0; v < kVectors; ++v)
            storeFloat4(out + n0 + 4 * v, sums[v]);
    }
    for (; n0 < count; ++n0)
    {
        float sum = 0.0f;
        for (std::size_t m = 0; m < kTaps; ++m)
            for (std::size_t r = 0; r < F; ++r)
                sum += coefficients[m * F + r] * phase[F - 1 - r][kOldGroups + n0 - m];
        out[n0] = sum;
    }
}

} // namespace

void PolyphaseOversampler::upsample(const float* lowRate, std::size_t count, float* highRate) noexcept
{
    const std::size_t f = factor;
    const bool grouped = taps == kTapsPerPhase * f && (f == 2 || f == 4 || f == 8);
    while (count > 0)
    {
        const std::size_t chunk = count < kUpsampleChunk ? count : kUpsampleChunk;
        std::size_t done = 0;
        if (grouped && chunk >= 4)
        {
            std::array<float, kOldGroups + kUpsampleChunk> line;
            // The 23 newest inputs so far, oldest first, then the chunk.
            const float* newest = inputHistory.data() + inputPosition + (kTapsPerPhase - 1);
            for (std::size_t g = 0; g < kOldGroups; ++g)
                line[g] = newest[-static_cast<std::ptrdiff_t>(kOldGroups - 1 - g)];
            std::copy(lowRate, lowRate + chunk, line.begin() + kOldGroups);
            const std::size_t groups = chunk / 4;
            if (f == 2)
                interpolateGroups<2>(coefficientLanes.data(), line.data(), groups, highRate);
            else if (f == 4)
                interpolateGroups<4>(coefficientLanes.data(), line.data(), groups, highRate);
            else
                interpolateGroups<8>(coefficientLanes.data(), line.data(), groups, highRate);
            done = 4 * groups;
            for (std::size_t n = 0; n < done; ++n)
                pushLowRate(lowRate[n]);
        }
        // The rest (and any unusual layout) one input at a time.
        for (std::size_t n = done; n < chunk; ++n)
        {
            pushLowRate(lowRate[n]);
            float* phases = highRate + n * f;
            const float* newest = inputHistory.data() + inputPosition + (kTapsPerPhase - 1);
            switch (f)
            {
            case 4:
                interpolatePhases<1>(coefficients.data(), newest, phases);
                break;
            case 8:
                interpolatePhases<2>(coefficients.data(), newest, phases);
                break;
            default:
                for (unsigned k = 0; k < f; ++k)
                    phases[k] = interpolate(k);
                break;
            }
        }
        lowRate += chunk;
        highRate += chunk * f;
        count -= chunk;
    }
}

void PolyphaseOversampler::decimateBlock(const float* highRate, std::size_t count, float* lowRate) noexcept
{
    const std::size_t f = factor;
    // Fewer outputs than lanes (a run of one sample while parameters glide) are not worth laying out.
    if (count < kLanes || taps != kTapsPerPhase * f || (f != 2 && f != 4 && f != 8))
    {
        for (std::size_t n = 0; n < count; ++n)
        {
            for (std::size_t d = 0; d < f; ++d)
                pushHighRate(highRate[n * f + d]);
            lowRate[n] = decimate();
        }
        return;
    }

    while (count > 0)
    {
        const std::size_t chunk = count < kDecimateChunk ? count : kDecimateChunk;
        PhaseRows phase;
        // The newest taps - factor pushed samples fill the first 23 groups, oldest first.
        const float* newest = outputHistory.data() + outputPosition + (taps - 1);
        for (std::size_t g = 0; g < kOldGroups; ++g)
            for (std::size_t d = 0; d < f; ++d)
                phase[d][g] = newest[-static_cast<std::ptrdiff_t>((kOldGroups - 1 - g) * f + (f - 1 - d))];
        for (std::size_t n = 0; n < chunk; ++n)
            for (std::size_t d = 0; d < f; ++d)
                phase[d][kOldGroups + n] = highRate[n * f + d];

        if (f == 2)
            decimateGroups<2>(coefficients.data(), coefficientLanes.data(), phase, chunk, lowRate);
        else if (f == 4)
            decimateGroups<4>(coefficients.data(), coefficientLanes.data(), phase, chunk, lowRate);
        else
            decimateGroups<8>(coefficients.data(), coefficientLanes.data(), phase, chunk, lowRate);

        for (std::size_t k = 0; k < chunk * f; ++k)
            pushHighRate(highRate[k]);
        highRate += chunk * f;
        lowRate += chunk;
        count -= chunk;
    }
}

} // namespace ostrel
