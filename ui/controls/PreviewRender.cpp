/*
 * Produces the editor's preview of a patch. renderPreview first fixes the render length with
 * previewDurationSeconds, then renders that span offline at a clamped sample rate. From the
 * rendered output it takes the peak, and it computes a pitch trace from the patch's pitch curve
 * rather than from the audio.
 */
#include "ui/controls/PreviewRender.h"

#include "synth/CurveEvaluation.h"
#include "synth/OfflineRender.h"
#include "synth/ParameterMapping.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace gravlox
{

double previewDurationSeconds(const ostrel::PatchState& patch) noexcept
{
    const auto& p = patch.parameters;
    const double length =
        ostrel::mapping::lengthSeconds(ostrel::mapping::value(p, ostrel::ParameterId::SynthLength));
    const auto& amplitude = patch.amplitudeCurve;
    // Clamping the count to the capacity keeps a damaged count from indexing past points. An empty
    // curve is treated as ending at 1, the full length.
    const std::size_t count = std::min<std::size_t>(amplitude.count, ostrel::Curve::kCapacity);
    const double end = count == 0 ? 1.0 : amplitude.points[count - 1].time;
    // Curve times are fractions of the length. Example: a last point at 0.8 with a 0.5 s length
    // gives 0.4 + 0.15 = 0.55 s.
    const double seconds = end * length + 0.15;
    // Written so that NaN (from a damaged curve) falls to the floor rather than through.
    return seconds > kMinPreviewSeconds ? std::min(seconds, kMaxPreviewSeconds) : kMinPreviewSeconds;
}

std::vector<float> previewPitchTrace(const ostrel::PatchState& patch, double durationSeconds)
{
    using ostrel::ParameterId;
    namespace mapping = ostrel::mapping;
    const auto& p = patch.parameters;
    const float depth = mapping::pitchCurveDepth(mapping::value(p, ParameterId::SynthPunch));
    // Tune moves in half-semitone steps from MIDI note 24.
    const float base = 24.0f + std::round(96.0f * mapping::value(p, ParameterId::SynthTune)) / 2.0f +
                       mapping::fineSemitones(mapping::value(p, ParameterId::SynthFine));
    const double length = mapping::lengthSeconds(mapping::value(p, ParameterId::SynthLength));

    std::vector<float> trace(kPitchTracePoints);
    for (int m = 0; m < kPitchTracePoints; ++m)
    {
        // The samples run from 0 up to durationSeconds inclusive, which is why the step divides by
        // points minus one. The curve is read at t / length because its times are fractions of the
        // length.
        const double t = m * durationSeconds / (kPitchTracePoints - 1);
        const float u = ostrel::evaluateCurve(patch.pitchCurve, static_cast<float>(t / length), 0.0f);
        // This is the MIDI-to-Hz rule around note 69 at 440 Hz; for example, a pitch of 57 gives
        // 220 Hz.
        trace[static_cast<std::size_t>(m)] = 440.0f * std::exp2((u * depth + base - 69.0f) / 12.0f);
    }
    return trace;
}

bool renderPreview(const ostrel::PatchState& patch, double sampleRate, PreviewResult& result)
{
    const double duration = previewDurationSeconds(patch);
    auto request = std::make_unique<ostrel::OfflineRenderRequest>();
    request->patch = patch;
    // The rate is clamped to 22.05–96 kHz whatever the host runs at, and the clamped rate is the
    // one reported in the result.
    request->sampleRate = std::clamp(sampleRate, kMinPreviewSampleRate, kMaxPreviewSampleRate);
    request->durationSeconds = duration;
    request->quality = ostrel::Quality::Preview;

    ostrel::RenderedStems stems;
    // `result` is written only after this check, so a refused render leaves it exactly as it was.
    if (!ostrel::renderOffline(*request, stems, nullptr))
        return false;

    result.samples = std::move(stems.main);
    result.durationSeconds = duration;
    result.sampleRate = request->sampleRate;
    // The peak is reset before the scan so that an empty render reports 0.
    result.peak = 0.0f;
    for (float sample : result.samples)
        result.peak = std::max(result.peak, std::abs(sample));
    result.pitchHz = previewPitchTrace(patch, duration);
    return true;
}

} // namespace gravlox
