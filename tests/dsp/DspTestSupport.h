#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace dsp_test
{

constexpr double kPi = 3.14159265358979323846;

inline double toDb(double gain)
{
    return 20.0 * std::log10(gain);
}

// Prints a measured figure so it shows up in the test log.
inline void reportMeasured(const std::string& what, double value, const char* unit)
{
    std::printf("[ measured ] %s: %.3f %s\n", what.c_str(), value, unit);
}

// Steady-state gain of a per-sample process at `frequency`: a sine of `amplitude` is fed for
// `settleSamples`, then the output is projected onto sine and cosine over whole cycles.
template <typename Process>
double sineGain(Process&& process, double sampleRate, double frequency, std::size_t settleSamples,
                double amplitude = 0.5, std::size_t minimumCycles = 40)
{
    const double cycleSamples = sampleRate / frequency;
    std::size_t cycles = minimumCycles;
    while (static_cast<double>(cycles) * cycleSamples < 4096.0)
        cycles *= 2;
    const auto measureSamples =
        static_cast<std::size_t>(std::llround(static_cast<double>(cycles) * cycleSamples));
    double sinSum = 0.0;
    double cosSum = 0.0;
    for (std::size_t n = 0; n < settleSamples + measureSamples; ++n)
    {
        const double phase = 2.0 * kPi * frequency * static_cast<double>(n) / sampleRate;
        const float y = process(static_cast<float>(amplitude * std::sin(phase)));
        if (n >= settleSamples)
        {
            sinSum += y * std::sin(phase);
            cosSum += y * std::cos(phase);
        }
    }
    const double outputAmplitude = 2.0 * std::hypot(sinSum, cosSum) / static_cast<double>(measureSamples);
    return outputAmplitude / amplitude;
}

// Magnitude of an FIR's frequency response at `cyclesPerSample` (0..0.5).
inline double firMagnitude(const float* h, std::size_t length, double cyclesPerSample)
{
    double re = 0.0;
    double im = 0.0;
    for (std::size_t n = 0; n < length; ++n)
    {
        const double w = 2.0 * kPi * cyclesPerSample * static_cast<double>(n);
        re += h[n] * std::cos(w);
        im -= h[n] * std::sin(w);
    }
    return std::hypot(re, im);
}

// Energy of `signal` (Blackman-Harris windowed) in the DFT bins whose frequency lies in [lowHz, highHz].
inline double bandEnergy(const std::vector<float>& signal, double sampleRate, double lowHz, double highHz)
{
    const std::size_t n = signal.size();
    std::vector<double> windowed(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(n);
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        windowed[i] = signal[i] * w;
    }
    const auto firstBin = static_cast<std::size_t>(std::ceil(lowHz * static_cast<double>(n) / sampleRate));
    const auto lastBin = static_cast<std::size_t>(std::floor(highHz * static_cast<double>(n) / sampleRate));
    double energy = 0.0;
    for (std::size_t k = firstBin; k <= lastBin && k <= n / 2; ++k)
    {
        double re = 0.0;
        double im = 0.0;
        const double step = 2.0 * kPi * static_cast<double>(k) / static_cast<double>(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            re += windowed[i] * std::cos(step * static_cast<double>(i));
            im -= windowed[i] * std::sin(step * static_cast<double>(i));
        }
        energy += re * re + im * im;
    }
    return energy;
}

} // namespace dsp_test
