/*
 * Builds a 64-tap windowed-sinc interpolation filter split into four polyphase branches, and for
 * each input reports the largest of the sample's own magnitude and the four interpolated
 * magnitudes around it. design() must run before any processing; reset() only clears the input
 * history. The history stores each input in two slots 16 apart, so the latest 16 inputs can always
 * be read backwards from one pointer without wrapping. processBlock() works in chunks of up to 64
 * samples: it computes four outputs at a time from a local copy of history plus chunk, then pushes
 * those inputs so the history matches what process() would have left.
 */
#include "dsp/TruePeakEstimator.h"

#include "dsp/BlackmanHarris.h"

#include <algorithm>

namespace ostrel
{

void TruePeakEstimator::design() noexcept
{
    float sum = 0.0f;
    for (std::size_t n = 0; n < kTaps; ++n)
    {
        // The centre of the 64 taps lies between taps 31 and 32. The factor 0.24 is 0.96 / 4, the
        // cut-off measured against the 4x rate; tap 0 sits at x = -7.56.
        const float x = (static_cast<float>(n) - 31.5f) * 0.24f;
        const float piX = 3.1415927f * x;
        // 0.24 is the limit of 0.24 sin(pi x) / (pi x) as x goes to 0.
        const float sinc = std::fabs(x) < 1e-7f ? 0.24f : 0.24f * std::sin(piX) / piX;
        coefficients[n] = sinc * blackmanHarrisWindow(windowAngle(n, kTaps));
        sum += coefficients[n];
    }
    // Unit sum over all 64 taps gives unit DC gain at the 4x rate, so each phase alone sums to
    // roughly a quarter; the 4.0f factor on the phase sums restores unit gain.
    normalizeToUnitSum(coefficients.data(), kTaps, sum);
    // Each coefficient is broadcast so that one multiply applies tap j of phase p to four
    // neighbouring samples at once.
    for (std::size_t n = 0; n < kTaps; ++n)
        coefficientLanes[n] = broadcastFloat4(coefficients[n]);
}

void TruePeakEstimator::reset() noexcept
{
    // Both copies of each input are cleared, so either half reads as silence.
    history.fill(0.0f);
    position = 0;
}

void TruePeakEstimator::processBlock(const float* x, std::size_t count, float* peaks) noexcept
{
    constexpr std::size_t kOld = kTapsPerPhase - 1; // earlier inputs the first sums reach back to
    // Bounds the stack array `line`; longer inputs are handled in several passes of this loop.
    constexpr std::size_t kChunk = 64;
    while (count > 0)
    {
        const std::size_t chunk = count < kChunk ? count : kChunk;
        // Rounds down to a multiple of 4: a chunk of 10 computes 8 in lanes and the last 2 through
        // process().
        const std::size_t grouped = chunk - chunk % 4;
        if (grouped > 0)
        {
            // The 15 newest inputs so far, oldest first, then the chunk: tap j of sample n reads
            // line[15 + n - j].
            std::array<float, kOld + kChunk> line;
            // `position` is the next slot to be written, so position + 15 is the second copy of
            // the latest input; with position 0 it reads index 15.
            const float* newest = history.data() + position + (kTapsPerPhase - 1);
            for (std::size_t i = 0; i < kOld; ++i)
                line[i] = newest[-static_cast<std::ptrdiff_t>(kOld - 1 - i)];
            std::copy(x, x + chunk, line.begin() + kOld);

            for (std::size_t n = 0; n < grouped; n += 4)
            {
                Float4 sums[kPhases] = {};
                for (std::size_t j = 0; j < kTapsPerPhase; ++j)
                {
                    // Lane i holds line[15 + n + i - j], which is tap j's input for sample n + i;
                    // with j = 15 this reaches line[n].
                    const Float4 in = loadFloat4(line.data() + (kOld + n - j));
                    for (std::size_t p = 0; p < kPhases; ++p)
                        sums[p] = sums[p] + coefficientLanes[kPhases * j + p] * in;
                }
                float phaseSums[kPhases][4];
                for (std::size_t p = 0; p < kPhases; ++p)
                    storeFloat4(phaseSums[p], sums[p]);
                for (std::size_t i = 0; i < 4; ++i)
                {
                    // The peak starts at the sample itself, so a sample louder than every
                    // interpolated point reports its own magnitude.
                    float peak = std::fabs(x[n + i]);
                    for (std::size_t p = 0; p < kPhases; ++p)
                    {
                        const float magnitude = std::fabs(4.0f * phaseSums[p][i]);
                        peak = magnitude > peak ? magnitude : peak;
                    }
                    peaks[n + i] = peak;
                }
            }
            // The sums above came from `line`, not the history, so the grouped inputs are pushed
            // only now. This keeps the history in step for the leftover samples and the next
            // chunk.
            for (std::size_t n = 0; n < grouped; ++n)
                push(x[n]);
        }
        // process() pushes each leftover sample itself, so these must not be pushed again.
        for (std::size_t n = grouped; n < chunk; ++n)
            peaks[n] = process(x[n]);
        x += chunk;
        peaks += chunk;
        count -= chunk;
    }
}

} // namespace ostrel
