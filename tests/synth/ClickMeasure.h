#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ostrel
{

// How loud a change clicks: the peak, in dBFS, of a signal above 5 kHz (4th-order Butterworth
// high-pass) within [begin, end). The filter runs from the signal's start, so what came before
// the window settles it.
inline double highFrequencyPeakDb(const std::vector<float>& signal, std::size_t begin, std::size_t end,
                                  double sampleRate)
{
    constexpr double kCutoffHz = 5000.0;
    constexpr double kPi = 3.14159265358979323846;
    // The two sections of a 4th-order Butterworth: Q = 1 / (2 cos(pi/8)) and 1 / (2 cos(3 pi/8)).
    const double qs[2] = {0.54119610014619698, 1.3065629648763766};
    struct Section
    {
        double b0, b1, b2, a1, a2;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        double process(double x)
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    Section sections[2]{};
    const double w = 2.0 * kPi * kCutoffHz / sampleRate;
    for (int s = 0; s < 2; ++s)
    {
        const double alpha = std::sin(w) / (2.0 * qs[s]);
        const double a0 = 1.0 + alpha;
        const double c = std::cos(w);
        sections[s] = {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
                       (1.0 - alpha) / a0};
    }
    double peak = 0.0;
    end = std::min(end, signal.size());
    for (std::size_t i = 0; i < end; ++i)
    {
        const double y = sections[1].process(sections[0].process(signal[i]));
        if (i >= begin)
            peak = std::max(peak, std::fabs(y));
    }
    return peak > 0.0 ? 20.0 * std::log10(peak) : -300.0;
}

} // namespace ostrel
