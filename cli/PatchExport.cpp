#include "PatchExport.h"

#include "OutputFiles.h"
#include "export/PatternMidiEncoder.h"
#include "export/StemClipNote.h"
#include "export/WaveEncoder.h"
#include "model/ParameterCatalogue.h"
#include "synth/OfflineRender.h"

#include <memory>

namespace ostrel::cli
{
namespace
{

bool fail(std::string* error, std::string message)
{
    if (error != nullptr)
        *error = std::move(message);
    return false;
}

float parameter(const PatchState& patch, ParameterId id)
{
    return patch.parameters[parameterIndex(id)];
}

bool writeStems(const PatchState& patch, const Options& options, const std::filesystem::path& folder,
                OutputFileSet& files, std::string& notice, std::string* error)
{
    const RenderSettings& settings = options.render;
    auto request = std::make_unique<OfflineRenderRequest>();
    request->patch = patch;
    request->sampleRate = settings.sampleRate;
    request->durationSeconds = settings.durationSeconds.value_or(defaultDurationSeconds(patch));
    request->note = settings.note;
    request->velocity = settings.velocity;
    request->accent = settings.accent;
    request->quality = settings.quality;

    RenderedStems stems;
    std::string renderError;
    if (!renderOffline(*request, stems, &renderError))
        return fail(error, "cannot render the hit: " + renderError);

    const std::vector<float>* const samples[] = {&stems.main, &stems.cleanSub, &stems.character,
                                                 &stems.transient};
    std::array<bool, 4> clipped{};
    for (std::size_t stem = 0; stem < kStemNames.size(); ++stem)
    {
        clipped[stem] = settings.encoding != WaveEncoding::Float32 && clipsInPcm24(*samples[stem]);
        const std::filesystem::path file = folder / stemFileName(kStemNames[stem], settings.encoding);
        const std::vector<std::uint8_t> bytes =
            encodeStereoWave(*samples[stem], stems.sampleRate, settings.encoding);
        if (bytes.empty())
            return fail(error, "cannot encode " + file.string() + " as WAV");
        if (!files.add(file, bytes, error))
            return false;
    }
    notice = pcm24ClipNote(clipped);
    return true;
}

bool writePattern(const PatchState& patch, const Options& options, const std::filesystem::path& folder,
                  OutputFileSet& files, std::string* error)
{
    const std::filesystem::path file = folder / patternFileName();
    const std::vector<std::uint8_t> bytes = encodePatternMidi(patternAsPlayed(patch), options.render.tempo);
    return files.add(file, bytes, error);
}

} // namespace

double defaultDurationSeconds(const PatchState& patch)
{
    return 0.25 + 11.75 * static_cast<double>(clampNormalized(parameter(patch, ParameterId::SynthLength)));
}

PatternState patternAsPlayed(const PatchState& patch)
{
    return ostrel::patternAsPlayed(patch.pattern, patch.parameters);
}

std::vector<std::filesystem::path> plannedFiles(const Options& options, const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    if (options.writeStems)
    {
        for (std::string_view stem : kStemNames)
            files.push_back(folder / stemFileName(stem, options.render.encoding));
    }
    if (options.writeMidi)
        files.push_back(folder / patternFileName());
    return files;
}

bool exportPatch(const PatchState& patch, const Options& options, const std::filesystem::path& folder,
                 std::vector<std::filesystem::path>& written, std::string& notice, std::string* error)
{
    for (const std::filesystem::path& file : plannedFiles(options, folder))
    {
        if (!checkWritable(file, options.overwrite, error))
            return false;
    }
    notice.clear();
    // The stems and the MIDI file are one set: all of them are written, or none.
    OutputFileSet files(options.overwrite);
    if (options.writeStems && !writeStems(patch, options, folder, files, notice, error))
        return false;
    if (options.writeMidi && !writePattern(patch, options, folder, files, error))
        return false;
    return files.commit(written, error);
}

} // namespace ostrel::cli
