#pragma once

#include <cstddef>

namespace ostrel
{

// Biased, normalised tanh saturator with first-order antiderivative anti-aliasing (ADAA):
// f(u) = (tanh(drive (u + offset)) - dcTerm) / normalizer, output = (F(x) - F(x1)) / (x - x1).
struct AdaaSaturator
{
    float drive = 0.0f;      // at least 0.01
    float offset = 0.0f;     // bias * 0.18
    float dcTerm = 0.0f;     // tanh(drive * bias * 0.18): the bias's DC, removed
    float normalizer = 0.0f; // max(tanh(drive), 0.001): input 1 gives 1 at bias 0
    float lastDrive = 0.0f;  // arguments the four values above were derived from
    float lastBias = 0.0f;
    float previousInput = 0.0f;
    double cachedIntegral = 0.0; // F(previousInput)
    bool hasCachedIntegral = false;

    // Clears the input history; the derived drive and bias values are kept.
    void reset() noexcept;

    // Never returns a non-finite value (0 instead).
    float process(float x, float newDrive, float bias) noexcept;

    // process() over `count` samples in place, bit for bit. The antiderivatives of the run are
    // independent of one another, so they are evaluated side by side rather than one per sample.
    void processBlock(float* x, std::size_t count, float newDrive, float bias) noexcept;

  private:
    static constexpr std::size_t kRun = 32;  // samples whose antiderivatives are evaluated together
    static constexpr std::size_t kGroup = 8; // a run is padded to whole groups of this many

    void processRun(float* x, std::size_t count) noexcept;
    void updateShape(float newDrive, float bias) noexcept;
    double antiderivative(float u) const noexcept;
};

} // namespace ostrel
