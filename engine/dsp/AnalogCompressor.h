#pragma once

#include "dsp/AdaaSaturator.h"
#include "dsp/CompressorMode.h"
#include "dsp/OnePole.h"

#include <cstddef>

namespace ostrel
{

// Feed-forward ("Punch"), feedback with program-dependent release ("Glue") or saturated ("Smash")
// compressor with a high-passed detector, soft knee and gain smoothing in dB.
struct AnalogCompressor
{
    double sampleRate = 48000.0;
    CompressorMode mode = CompressorMode::Punch;
    float thresholdDb = 0.0f; // -60..0
    float ratio = 1.0f;       // 1..30
    float kneeDb = 0.0f;      // 0..24
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float slowReleaseCoefficient = 0.0f; // four times the release time (Glue above 6 dB)
    float makeupGain = 1.0f;             // linear
    float envelope = 0.0f;               // detector level
    float gainReductionDb = 0.0f;        // smoothed
    float lastOutput = 0.0f;             // Glue's detector input
    OnePole sidechainFilter;             // high-pass
    AdaaSaturator preSaturator;
    AdaaSaturator postSaturator;

    // Stores the (oversampled) rate, sets the detector high-pass to 70 Hz and clears the state.
    void prepare(double newSampleRate) noexcept;

    // Clears envelope, gain reduction, last output, filter state and saturators; keeps coefficients.
    void reset() noexcept;

    // Clamps and stores the settings; never clears state.
    void configure(CompressorMode newMode, float newThresholdDb, float newRatio, float attackMs,
                   float releaseMs, float newKneeDb, float sidechainHz, float makeupDb) noexcept;

    // useSidechain keys the detector from sidechainSample instead of the signal.
    float process(float x, float sidechainSample, bool useSidechain) noexcept;

    // process() over `count` samples, bit for bit. Unless the detector feeds back (Glue without
    // sidechain), the logarithms and gains of the run are evaluated side by side.
    void processBlock(const float* in, float* out, std::size_t count, float sidechainSample,
                      bool useSidechain) noexcept;

  private:
    static constexpr std::size_t kRun = 32;  // samples per run
    static constexpr std::size_t kGroup = 8; // a run is padded to whole groups of this many

    float detectorInput(float x, float sidechainSample, bool useSidechain) const noexcept;
    // The detector's and the gain's recursions; their state is passed in, so that a run can keep
    // it in locals.
    float followEnvelope(float detector, OnePole& filter, float& level) const noexcept;
    float levelOverThresholdDb(float level) const noexcept;
    float smoothGainReduction(float over, float& reductionDb) const noexcept;
    void processRun(const float* in, float* out, std::size_t count, float sidechainSample,
                    bool useSidechain) noexcept;

    float slope = 0.0f; // 1 - 1 / ratio
};

} // namespace ostrel
