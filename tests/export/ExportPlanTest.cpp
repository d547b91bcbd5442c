#include "export/ExportPlan.h"
#include "model/ParameterCatalogue.h"

#include <gtest/gtest.h>

#include <memory>

namespace ostrel
{
namespace
{

// Each file as "base|suffix", with "@stem" for a stem, in the plan's order. A name that is taken
// is numbered between base and suffix ("gravlox-main2-32f.wav"), so the split matters too.
std::vector<std::string> describe(const std::vector<ExportFile>& files)
{
    std::vector<std::string> names;
    for (const ExportFile& file : files)
    {
        std::string name = file.base + "|" + file.suffix;
        if (file.stem)
            name.append("@").append(std::to_string(*file.stem));
        names.push_back(std::move(name));
    }
    return names;
}

TEST(ExportPlan, FilesFollowTheChoiceInTheRenderersOrder)
{
    struct Case
    {
        ExportChoice choice;
        std::vector<std::string> files;
    };
    const std::vector<std::string> floats = {"gravlox-main|-32f.wav@0", "gravlox-clean-sub|-32f.wav@1",
                                             "gravlox-character|-32f.wav@2", "gravlox-transient|-32f.wav@3"};
    const std::vector<std::string> pcm = {"gravlox-main|-24bit.wav@0", "gravlox-clean-sub|-24bit.wav@1",
                                          "gravlox-character|-24bit.wav@2", "gravlox-transient|-24bit.wav@3"};
    std::vector<std::string> pcmAndPattern = pcm;
    pcmAndPattern.push_back("gravlox-pattern|.mid");
    const Case cases[] = {
        {{.stems = true, .pattern = false, .encoding = WaveEncoding::Float32}, floats},
        {{.stems = true, .pattern = false, .encoding = WaveEncoding::Pcm24}, pcm},
        // The encoder writes any other value as 24-bit; the name must say what the file holds.
        {{.stems = true, .pattern = false, .encoding = static_cast<WaveEncoding>(7)}, pcm},
        {{.stems = true, .pattern = true, .encoding = WaveEncoding::Pcm24}, pcmAndPattern},
        {{.stems = false, .pattern = true, .encoding = WaveEncoding::Float32}, {"gravlox-pattern|.mid"}},
        {{.stems = false, .pattern = false, .encoding = WaveEncoding::Float32}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(exportFiles(c.choice)), c.files)
            << "stems " << c.choice.stems << ", pattern " << c.choice.pattern << ", encoding "
            << static_cast<int>(c.choice.encoding);
}

TEST(ExportPlan, HitLastsFromAQuarterSecondToTwelveSecondsWithTheLength)
{
    struct Case
    {
        float length;
        double seconds;
    };
    const Case cases[] = {
        {0.0f, 0.25},  {1.0f, 12.0}, {0.5f, 6.125}, {0.1f, 0.25 + 11.75 * static_cast<double>(0.1f)},
        {-0.5f, 0.25}, {3.0f, 12.0}, // outside the normalised range: held at the ends
    };
    auto patch = std::make_unique<PatchState>(PatchState::makeDefault());
    for (const Case& c : cases)
    {
        patch->parameters[parameterIndex(ParameterId::SynthLength)] = c.length;
        EXPECT_EQ(exportHitSeconds(*patch), c.seconds) << "Length " << c.length;
        const ExportPlan plan = planExport(*patch, {.stems = true, .pattern = true});
        EXPECT_EQ(plan.hitSeconds, c.seconds) << "Length " << c.length;
        EXPECT_EQ(plan.files.size(), 5u);
    }
}

} // namespace
} // namespace ostrel
