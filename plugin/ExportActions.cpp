/*
 * Starts the two kinds of export and does their work. The start functions refuse while a project
 * state is retained. On the message thread they capture everything the job needs: a render
 * request, or the pattern and tempo, plus the folder path. launch then runs the job on the
 * processor's ExportJobs worker. A finished outcome travels back through the message queue to
 * `onDone`, unless the jobs were cancelled or the receiver is gone. exportStems renders, trims,
 * encodes and writes four files as one set, and exportPattern writes a single MIDI file.
 */
#include "plugin/ExportActions.h"

#include "export/ExportPlan.h"
#include "export/PatternMidiEncoder.h"
#include "export/StemClipNote.h"
#include "export/StemTrim.h"
#include "plugin/ExportFolder.h"
#include "plugin/ExportStatusText.h"
#include "plugin/GravloxProcessor.h"
#include "plugin/Utf8Text.h"

#include <algorithm>
#include <array>

namespace gravlox
{
namespace
{

// "<what><folder>: <why>." with the folder's path shortened for the status line.
juce::String writeFailure(const char* what, const std::filesystem::path& folder, int errorCode)
{
    // For example, ("Could not write the MIDI file to ", folder, code) gives "Could not write the
    // MIDI file to <shortened folder>: <reason>.".
    return what + toJuce(shortenedPath(folder)) + ": " + toJuce(writeFailureReason(errorCode)) + ".";
}

// Only the status text is set; every other field keeps its default from ExportOutcome.
ExportOutcome failure(const juce::String& statusText)
{
    ExportOutcome outcome;
    outcome.statusText = statusText;
    return outcome;
}

// Hands the outcome to the message thread; it reaches `onDone` only if the receiver still exists.
void deliver(juce::Component::SafePointer<juce::Component> receiver, ExportCallback onDone,
             ExportOutcome outcome)
{
    // The receiver is checked when the queued call runs, not when it is queued, because the
    // component can be deleted between the job's end and the message's dispatch.
    juce::MessageManager::callAsync(
        [receiver, onDone = std::move(onDone), outcome = std::move(outcome)]
        {
            if (receiver != nullptr)
                onDone(outcome);
        });
}

ExportStart launch(GravloxProcessor& processor, const juce::String& progressText,
                   std::function<ExportOutcome(const std::atomic<bool>&)> work, juce::Component& receiver,
                   ExportCallback onDone)
{
    // The SafePointer turns null once the component is deleted, which is what deliver tests.
    juce::Component::SafePointer<juce::Component> target(&receiver);
    const bool started = processor.exportJobs().launch(
        [work = std::move(work), target, onDone = std::move(onDone)](const std::atomic<bool>& cancelled)
        {
            ExportOutcome outcome = work(cancelled);
            // Once cancelAndWait has set the flag, the outcome is dropped instead of being queued
            // to a message thread that may already be shutting down.
            if (!cancelled.load())
                deliver(target, onDone, std::move(outcome));
        });
    if (!started)
        return {false, "Could not start the export worker."};
    return {true, progressText};
}

} // namespace

std::unique_ptr<ostrel::OfflineRenderRequest> audioExportRequest(const GravloxProcessor& processor)
{
    auto request = std::make_unique<ostrel::OfflineRenderRequest>();
    request->patch = processor.snapshotForExport();
    // The sample rate is clamped to the export range. A processor not yet prepared that reports 0
    // renders at 44100, and one that reports 384000 renders at 192000.
    request->sampleRate = std::clamp(processor.getSampleRate(), 44100.0, 192000.0);
    request->durationSeconds = ostrel::exportHitSeconds(request->patch);
    request->note = ostrel::kReferenceNote;
    request->velocity = 1.0f;
    request->quality = ostrel::Quality::Ultra;
    return request;
}

ExportOutcome exportStems(ostrel::OfflineRenderRequest& request, ostrel::WaveEncoding encoding,
                          const std::filesystem::path& folder, const std::atomic<bool>& cancelled)
{
    // The request holds a pointer to the jobs' cancel flag. That flag is a member of ExportJobs,
    // which outlives every job it runs.
    request.cancel = &cancelled;
    ostrel::RenderedStems stems;
    std::string error;
    if (!ostrel::renderOffline(request, stems, &error))
        return failure("Export failed: " + toJuce(error));

    std::string folderStatus;
    // The folder is created and opened only after a successful render, so a failed or cancelled
    // render leaves no folder behind.
    const auto exportFolder = ExportFolder::open(folder, &folderStatus);
    if (!exportFolder)
        return failure(toJuce(folderStatus));

    // The four files are one set: written whole and named with one shared number, or not at all.
    const auto files = ostrel::exportFiles({.stems = true, .encoding = encoding});
    std::vector<std::vector<std::uint8_t>> encoded;
    std::vector<ExportFolder::NewFile> set;
    // The set ends 10 ms after its last audible sample: all four stems cut to one length.
    const std::span<const float> all[] = {stems.main, stems.cleanSub, stems.character, stems.transient};
    // A single frame count is computed over all four stems, so every file has the same length and
    // the stems stay aligned.
    const std::size_t frames = ostrel::audibleFrameCount(all, stems.sampleRate);
    std::array<bool, 4> clipped{};
    for (const ostrel::ExportFile& file : files)
    {
        if (cancelled.load())
            return failure("Export cancelled.");
        // Each file picks its stem by index, and `encoded` grows in the same order as `files`,
        // which the pairing loop below relies on.
        const auto samples = std::span<const float>(stems.stem(*file.stem)).first(frames);
        encoded.push_back(ostrel::encodeStereoWave(samples, stems.sampleRate, encoding));
        // An encoder that returns no bytes ends the export before anything has been written.
        if (encoded.back().empty())
            return failure("Could not write all audio stems.");
        // Clipping is checked only for PCM output; Float32 files keep samples beyond full scale,
        // so they are never flagged.
        clipped[*file.stem] = encoding != ostrel::WaveEncoding::Float32 && ostrel::clipsInPcm24(samples);
    }
    // Each NewFile only views its name and bytes, so `files` and `encoded` must stay unchanged
    // until writeNewSet returns.
    for (std::size_t i = 0; i < files.size(); ++i)
        set.push_back({files[i].base, files[i].suffix, encoded[i]});

    int errorCode = 0;
    const auto written = exportFolder->writeNewSet(set, &errorCode);
    // writeNewSet removes every file it created on failure, which is why the message can say that
    // nothing was kept.
    if (!written)
        return failure(writeFailure("Could not write all audio stems to ", folder, errorCode) +
                       " Nothing of this export was kept.");

    ExportOutcome outcome;
    for (const auto& path : *written)
        outcome.files.add(toJuce(path.string()));

    // An empty note means that no stem clipped, and the plain status text is used.
    const std::string clipNote = ostrel::pcm24ClipNote(clipped);
    outcome.succeeded = true;
    outcome.statusText =
        clipNote.empty() ? juce::String("Four stems rendered.") : "Four stems rendered; " + toJuce(clipNote);
    outcome.chipTitle = "Four phase-aligned stems";
    return outcome;
}

ExportOutcome exportPattern(const ostrel::PatternState& pattern, double bpm,
                            const std::filesystem::path& folder)
{
    // The MIDI bytes are encoded before the folder is opened, so the folder is touched only when
    // there is something to write.
    const std::vector<std::uint8_t> bytes = ostrel::encodePatternMidi(pattern, bpm);
    std::string folderStatus;
    const auto exportFolder = ExportFolder::open(folder, &folderStatus);
    if (!exportFolder)
        return failure(toJuce(folderStatus));
    // Requesting the pattern alone yields one file entry, which is the only file of this set.
    const ostrel::ExportFile file = ostrel::exportFiles({.stems = false, .pattern = true}).front();
    const ExportFolder::NewFile set[] = {{file.base, file.suffix, bytes}};
    int errorCode = 0;
    const auto written = exportFolder->writeNewSet(set, &errorCode);
    if (!written)
        return failure(writeFailure("Could not write the MIDI file to ", folder, errorCode));

    ExportOutcome outcome;
    outcome.succeeded = true;
    outcome.statusText = "MIDI pattern exported.";
    outcome.files.add(toJuce(written->front().string()));
    outcome.chipTitle = "The 64-step pattern as MIDI";
    return outcome;
}

ExportStart startAudioExport(GravloxProcessor& processor, ostrel::WaveEncoding encoding,
                             juce::Component& receiver, ExportCallback onDone)
{
    if (processor.soundStatus().stateRetained)
        return {false, "Recover the retained project state before exporting audio."};
    // The unique_ptr becomes a shared_ptr because the job is stored in a std::function, which
    // needs a copyable lambda. The snapshot is taken here on the message thread, not on the
    // worker.
    std::shared_ptr<ostrel::OfflineRenderRequest> request = audioExportRequest(processor);
    // Only the path is resolved here; the folder is created and opened on the worker.
    const std::filesystem::path folder = exportFolderPath();
    return launch(
        processor, "Rendering four phase-aligned stems...",
        [request, encoding, folder](const std::atomic<bool>& cancelled)
        { return exportStems(*request, encoding, folder, cancelled); },
        receiver, std::move(onDone));
}

ExportStart startMidiExport(GravloxProcessor& processor, juce::Component& receiver, ExportCallback onDone)
{
    if (processor.soundStatus().stateRetained)
        return {false, "Recover the retained project state before exporting MIDI."};
    // The pattern and tempo are copied now, so the worker never touches the processor.
    const ostrel::PatternState pattern = processor.editableParts().pattern;
    const double bpm = processor.currentTempo();
    const std::filesystem::path folder = exportFolderPath();
    return launch(
        processor, "Preparing the current pattern...",
        [pattern, bpm, folder](const std::atomic<bool>&) { return exportPattern(pattern, bpm, folder); },
        receiver, std::move(onDone));
}

} // namespace gravlox
