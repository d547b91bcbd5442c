// gravlox-render: the command-line front end of the offline renderer and the export encoders.
#include "BatchRender.h"
#include "HelpText.h"
#include "Options.h"
#include "OutputFiles.h"
#include "PatchExport.h"
#include "PatchSource.h"
#include "presets/FactoryPresets.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace ostrel;
using namespace ostrel::cli;

// 1 is returned for failures while running, 2 only for command-line errors found by
// parseCommandLine.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int reportFailure(const std::string& message)
{
    std::fprintf(stderr, "gravlox-render: %s\n", message.c_str());
    return kExitFailure;
}

// The factory presets, then the user's under a "User" heading (left out when there are none).
int listPresets()
{
    for (std::size_t index = 0; index < factoryPresetCount(); ++index)
    {
        const std::string category(factoryPresetCategory(index));
        // Factory rows are tab-separated: the 1-based number, the category, then the name.
        std::printf("%zu\t%s\t%s\n", presetNumber(index), category.c_str(), factoryPresetName(index).c_str());
    }
    std::vector<UserPresetEntry> userPresets;
    std::string error;
    // A failure here returns 1 after the factory list has already been printed.
    if (!listUserPresets(userPresets, &error))
        return reportFailure(error);
    if (!userPresets.empty())
        std::printf("\nUser\n");
    for (const UserPresetEntry& preset : userPresets)
    {
        if (preset.available)
            std::printf("%s\n", preset.name.c_str());
        else
            std::printf("%s\tunavailable: %s\n", preset.name.c_str(), preset.problem.c_str());
    }
    return 0;
}

bool loadPatch(const Options& options, PatchState& patch, std::string* error)
{
    if (options.mode == Mode::RenderState)
        return loadStateFile(options.stateFile, patch, error);
    return loadPreset(options.preset, patch, error);
}

int renderOnePatch(const Options& options)
{
    std::string error;
    const auto patch = std::make_unique<PatchState>();
    // The short-circuit creates the output folder only after the patch has loaded; both steps
    // report through the same `error`.
    if (!loadPatch(options, *patch, &error) || !createOutputFolder(options.outputFolder, &error))
        return reportFailure(error);

    std::vector<std::filesystem::path> written;
    std::string notice;
    const bool exported = exportPatch(*patch, options, options.outputFolder, written, notice, &error);
    // Written paths are printed even when the export failed, because `written` holds whatever
    // commit managed to move.
    for (const std::filesystem::path& file : written)
        std::printf("%s\n", file.c_str());
    // The notice goes to stderr whether or not the export succeeded.
    if (!notice.empty())
        std::fprintf(stderr, "gravlox-render: %s\n", notice.c_str());
    return exported ? 0 : reportFailure(error);
}

int run(const Options& options)
{
    switch (options.mode)
    {
    case Mode::Help:
        std::fputs(std::string(helpText()).c_str(), stdout);
        return 0;
    case Mode::ListPresets:
        return listPresets();
    case Mode::RenderPreset:
    case Mode::RenderState:
        return renderOnePatch(options);
    case Mode::RenderAllPresets:
    {
        std::string error;
        if (!renderAllPresets(options, &error))
            return reportFailure(error);
        std::printf("Rendered %zu presets into %s\n", factoryPresetCount(), options.outputFolder.c_str());
        return 0;
    }
    }
    // Reached only when mode holds a value outside the listed cases.
    return kExitFailure;
}

} // namespace

int main(int argc, char** argv)
{
    // argv[0], the program name, is skipped.
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!parseCommandLine(arguments, options, &error))
    {
        std::fprintf(stderr, "gravlox-render: %s\nTry 'gravlox-render --help'.\n", error.c_str());
        return kExitUsage;
    }
    return run(options);
}
