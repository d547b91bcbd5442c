/*
 * Derives an export plan in two independent halves: the list of files to write comes only from the
 * export choice, and the hit's length comes only from the patch's Length parameter.
 */
#include "export/ExportPlan.h"

#include "model/ParameterCatalogue.h"

namespace ostrel
{

ExportPlan planExport(const PatchState& patch, const ExportChoice& choice)
{
    return {exportHitSeconds(patch), exportFiles(choice)};
}

std::vector<ExportFile> exportFiles(const ExportChoice& choice)
{
    std::vector<ExportFile> files;
    if (choice.stems)
    {
        // Any encoding other than Float32 gets the 24-bit suffix, matching how the encoder treats
        // such values.
        const std::string suffix = choice.encoding == WaveEncoding::Float32 ? "-32f.wav" : "-24bit.wav";
        for (std::size_t stem = 0; stem < kStemNames.size(); ++stem)
            files.push_back({stem, "gravlox-" + std::string(kStemNames[stem]), suffix});
    }
    if (choice.pattern)
        files.push_back({std::nullopt, "gravlox-pattern", ".mid"});
    return files;
}

double exportHitSeconds(const PatchState& patch)
{
    const float length = patch.parameters[parameterIndex(ParameterId::SynthLength)];
    // Maps the clamped Length linearly onto 0.25 to 12 s; the default of 0.55 gives 0.25 + 11.75 *
    // 0.55 = 6.7125 s.
    return 0.25 + 11.75 * static_cast<double>(clampNormalized(length));
}

} // namespace ostrel
