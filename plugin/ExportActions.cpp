#include "plugin/ExportActions.h"

#include "export/PatternMidiEncoder.h"
#include "export/StemClipNote.h"
#include "model/ParameterCatalogue.h"
#include "plugin/ExportFolder.h"
#include "plugin/GravloxProcessor.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace gravlox
{
namespace
{

constexpr std::array<std::string_view, 4> kStemNames{"main", "clean-sub", "character", "transient"};

juce::String toJuce(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

ExportOutcome failure(const juce::String& statusText)
{
    ExportOutcome outcome;
    outcome.statusText = statusText;
    return outcome;
}

std::string_view stemSuffix(ostrel::WaveEncoding encoding)
{
    return encoding == ostrel::WaveEncoding::Float32 ? "-32f.wav" : "-24bit.wav";
}

double hitSeconds(const ostrel::PatchState& patch)
{
    const float length = patch.parameters[ostrel::parameterIndex(ostrel::ParameterId::SynthLength)];
    return 0.25 + 11.75 * static_cast<double>(ostrel::clampNormalized(length));
}

// Hands the outcome to the message thread; it reaches `onDone` only if the receiver still exists.
void deliver(juce::Component::SafePointer<juce::Component> receiver, ExportCallback onDone,
             ExportOutcome outcome)
{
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
    juce::Component::SafePointer<juce::Component> target(&receiver);
    const bool started = processor.exportJobs().launch(
        [work = std::move(work), target, onDone = std::move(onDone)](const std::atomic<bool>& cancelled)
        {
            ExportOutcome outcome = work(cancelled);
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
    request->sampleRate = std::clamp(processor.getSampleRate(), 44100.0, 192000.0);
    request->durationSeconds = hitSeconds(request->patch);
    request->note = 36;
    request->velocity = 1.0f;
    request->quality = ostrel::Quality::Ultra;
    return request;
}

ExportOutcome exportStems(ostrel::OfflineRenderRequest& request, ostrel::WaveEncoding encoding,
                          const std::filesystem::path& folder, const std::atomic<bool>& cancelled)
{
    request.cancel = &cancelled;
    ostrel::RenderedStems stems;
    std::string error;
    if (!ostrel::renderOffline(request, stems, &error))
        return failure("Export failed: " + toJuce(error));

    std::string folderStatus;
    const auto exportFolder = ExportFolder::open(folder, &folderStatus);
    if (!exportFolder)
        return failure(toJuce(folderStatus));

    const std::vector<float>* const samples[] = {&stems.main, &stems.cleanSub, &stems.character,
                                                 &stems.transient};
    ExportOutcome outcome;
    std::array<bool, 4> clipped{};
    for (std::size_t stem = 0; stem < kStemNames.size(); ++stem)
    {
        if (cancelled.load())
            return failure("Export cancelled.");
        const auto bytes = ostrel::encodeStereoWave(*samples[stem], stems.sampleRate, encoding);
        const auto written = bytes.empty()
                                 ? std::nullopt
                                 : exportFolder->writeNewFile("gravlox-" + std::string(kStemNames[stem]),
                                                              stemSuffix(encoding), bytes, nullptr);
        if (!written)
            return failure("Could not write all audio stems.");
        outcome.files.add(toJuce(written->string()));
        clipped[stem] = encoding != ostrel::WaveEncoding::Float32 && ostrel::clipsInPcm24(*samples[stem]);
    }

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
    const std::vector<std::uint8_t> bytes = ostrel::encodePatternMidi(pattern, bpm);
    std::string folderStatus;
    const auto exportFolder = ExportFolder::open(folder, &folderStatus);
    if (!exportFolder)
        return failure(toJuce(folderStatus));
    const auto written = exportFolder->writeNewFile("gravlox-pattern", ".mid", bytes, nullptr);
    if (!written)
        return failure("Could not write the MIDI file.");

    ExportOutcome outcome;
    outcome.succeeded = true;
    outcome.statusText = "MIDI pattern exported.";
    outcome.files.add(toJuce(written->string()));
    outcome.chipTitle = "The 64-step pattern as MIDI";
    return outcome;
}

ExportStart startAudioExport(GravloxProcessor& processor, ostrel::WaveEncoding encoding,
                             juce::Component& receiver, ExportCallback onDone)
{
    if (processor.soundStatus().stateRetained)
        return {false, "Recover the retained project state before exporting audio."};
    std::shared_ptr<ostrel::OfflineRenderRequest> request = audioExportRequest(processor);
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
    const ostrel::PatternState pattern = processor.editableParts().pattern;
    const double bpm = processor.currentTempo();
    const std::filesystem::path folder = exportFolderPath();
    return launch(
        processor, "Preparing the current pattern...",
        [pattern, bpm, folder](const std::atomic<bool>&) { return exportPattern(pattern, bpm, folder); },
        receiver, std::move(onDone));
}

} // namespace gravlox
