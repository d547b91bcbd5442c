#pragma once

#include "model/PatchState.h"

#include <vector>

namespace gravlox
{

// One finished preview render: the hit's main output and its pitch over time.
struct PreviewResult
{
    std::vector<float> samples; // main output, one channel
    std::vector<float> pitchHz; // kPitchTracePoints frequencies, evenly spaced over the render
    double durationSeconds = 0.0;
    double sampleRate = 0.0;
    float peak = 0.0f; // largest |sample|; 0 when there are none
};

inline constexpr int kPitchTracePoints = 160;
inline constexpr double kMinPreviewSeconds = 0.35;
inline constexpr double kMaxPreviewSeconds = 3.2;
inline constexpr double kMinPreviewSampleRate = 22050.0;
inline constexpr double kMaxPreviewSampleRate = 96000.0;

// The amplitude curve's end in seconds plus a short tail, within 0.35..3.2 s.
double previewDurationSeconds(const ostrel::PatchState& patch) noexcept;

// The pitch of the hit's oscillator over `durationSeconds`, from the pitch curve, tune, fine and
// punch (keytracking ignored): kPitchTracePoints values in Hz.
std::vector<float> previewPitchTrace(const ostrel::PatchState& patch, double durationSeconds);

// The preview worker's whole job: renders one accented hit on C1 at preview quality and
// derives the result. False, with `result` unchanged, when the renderer refuses the patch.
bool renderPreview(const ostrel::PatchState& patch, double sampleRate, PreviewResult& result);

} // namespace gravlox
