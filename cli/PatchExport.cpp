/*
 * Turns one patch into its export files and writes them as a single all-or-nothing set.
 * exportPatch builds the plan from the options and refuses any path that would be replaced without
 * overwrite. It then fills an OutputFileSet: writeStems renders the hit offline, trims every stem
 * to one shared audible length and encodes each as WAV, and writePattern encodes the played
 * pattern once as MIDI. Nothing reaches its final name before commit(). plannedFiles lists the
 * same names without rendering anything.
 */
#include "PatchExport.h"

#include "OutputFiles.h"
#include "export/ExportPlan.h"
#include "export/PatternMidiEncoder.h"
#include "export/StemClipNote.h"
#include "export/StemTrim.h"
#include "export/WaveEncoder.h"
#include "synth/OfflineRender.h"

#include <array>
#include <memory>
#include <span>

namespace ostrel::cli
{
namespace
{

// Stores the message only when the caller gave an error slot, and always returns false so that
// callers can write `return fail(...)`.
bool fail(std::string* error, std::string message)
{
    if (error != nullptr)
        *error = std::move(message);
    return false;
}

ExportChoice exportChoice(const Options& options)
{
    return {options.writeStems, options.writeMidi, options.render.encoding};
}

bool writeStems(const PatchState& patch, const Options& options, const ExportPlan& plan,
                const std::filesystem::path& folder, OutputFileSet& files, std::string& notice,
                std::string* error)
{
    const RenderSettings& settings = options.render;
    auto request = std::make_unique<OfflineRenderRequest>();
    request->patch = patch;
    request->sampleRate = settings.sampleRate;
    // An unset durationSeconds falls back to the plan's hitSeconds, so the render lasts exactly
    // one hit unless a length was asked for.
    request->durationSeconds = settings.durationSeconds.value_or(plan.hitSeconds);
    request->note = settings.note;
    request->velocity = settings.velocity;
    request->accent = settings.accent;
    request->quality = settings.quality;

    RenderedStems stems;
    std::string renderError;
    if (!renderOffline(*request, stems, &renderError))
        return fail(error, "cannot render the hit: " + renderError);

    // The set ends 10 ms after its last audible sample: all four stems cut to one length.
    const std::span<const float> all[] = {stems.main, stems.cleanSub, stems.character, stems.transient};
    // The length is measured over all four stems at once, so every stem below is cut to the same
    // frame count.
    const std::size_t frames = audibleFrameCount(all, stems.sampleRate);

    std::array<bool, 4> clipped{};
    for (const ExportFile& file : plan.files)
    {
        if (!file.stem)
            continue;
        const std::span<const float> samples = std::span<const float>(stems.stem(*file.stem)).first(frames);
        // The array is indexed by the stem value. Float32 output never counts as clipped, and
        // stems absent from the plan stay false.
        clipped[*file.stem] = settings.encoding != WaveEncoding::Float32 && clipsInPcm24(samples);
        const std::filesystem::path path = folder / file.name();
        const std::vector<std::uint8_t> bytes =
            encodeStereoWave(samples, stems.sampleRate, settings.encoding);
        // An empty byte vector is how the encoder reports failure.
        if (bytes.empty())
            return fail(error, "cannot encode " + path.string() + " as WAV");
        if (!files.add(path, bytes, error))
            return false;
    }
    notice = pcm24ClipNote(clipped);
    return true;
}

bool writePattern(const PatchState& patch, const Options& options, const ExportPlan& plan,
                  const std::filesystem::path& folder, OutputFileSet& files, std::string* error)
{
    // Encoded once and shared by every non-stem entry of the plan; the entries with a stem are the
    // WAVs that writeStems adds.
    const std::vector<std::uint8_t> bytes =
        encodePatternMidi(patternAsPlayed(patch.pattern, patch.parameters), options.render.tempo);
    for (const ExportFile& file : plan.files)
    {
        if (!file.stem && !files.add(folder / file.name(), bytes, error))
            return false;
    }
    return true;
}

} // namespace

// Uses only the options' choice, not planExport with a patch, so the names can be listed before
// any patch is loaded.
std::vector<std::filesystem::path> plannedFiles(const Options& options, const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> paths;
    for (const ExportFile& file : exportFiles(exportChoice(options)))
        paths.push_back(folder / file.name());
    return paths;
}

bool exportPatch(const PatchState& patch, const Options& options, const std::filesystem::path& folder,
                 std::vector<std::filesystem::path>& written, std::string& notice, std::string* error)
{
    const ExportPlan plan = planExport(patch, exportChoice(options));
    for (const ExportFile& file : plan.files)
    {
        // Checked before anything is rendered, so a refusal costs no render time.
        if (!checkWritable(folder / file.name(), options.overwrite, error))
            return false;
    }
    notice.clear();
    // The stems and the MIDI file are one set: all of them are written, or none.
    OutputFileSet files(options.overwrite);
    if (options.writeStems && !writeStems(patch, options, plan, folder, files, notice, error))
        return false;
    if (options.writeMidi && !writePattern(patch, options, plan, folder, files, error))
        return false;
    // Only commit appends to `written`, so a render or encode failure leaves it as the caller
    // passed it.
    if (!files.commit(written, error))
        return false;
    if (files.waitedForAnotherRun())
    {
        const std::string waitedNote = "waited for another run writing into " + folder.string() +
                                       "; this set replaced its files whole";
        // The wait note follows any clip note, joined with "; ".
        notice = notice.empty() ? waitedNote : notice + "; " + waitedNote;
    }
    return true;
}

} // namespace ostrel::cli
