// gravlox-render and the presets a user saved from the editor: listed after the factory
// presets, rendered by name, factory names first, damaged files reported and left in place.
#include "cli/CliRunner.h"
#include "cli/ExpectedFiles.h"
#include "model/ParameterCatalogue.h"
#include "presets/FactoryPresets.h"
#include "presets/UserPresetStore.h"
#include "state/PatchReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::testing
{
namespace
{

namespace fs = std::filesystem;

// Each test points XDG_DATA_HOME into its own temporary folder, so it starts with no user presets
// and the store saves them under data/Gravlox/Presets.
class CliUserPresets : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        // The same folder the program names in its error for a damaged preset, as the last test
        // checks.
        presets = folder / "data" / "Gravlox" / "Presets";
    }

    // A short sound, so the renders stay quick.
    static std::unique_ptr<PatchState> shortPatch(float tune)
    {
        auto patch = std::make_unique<PatchState>(PatchState::makeDefault());
        patch->parameters[parameterIndex(ParameterId::SynthTune)] = tune;
        patch->parameters[parameterIndex(ParameterId::SynthLength)] = 0.02f;
        return patch;
    }

    void save(const std::string& name, const PatchState& patch)
    {
        std::string error;
        // Fails the test with the store's error text when saving fails.
        ASSERT_TRUE(UserPresetStore(presets).save(name, patch, false, &error)) << error;
    }

    // Reads the four float stems in stemFileNames order; a missing file reads as empty.
    std::array<std::vector<std::uint8_t>, 4> writtenStems(const std::string& subfolder) const
    {
        std::array<std::vector<std::uint8_t>, 4> files;
        const auto names = stemFileNames(WaveEncoding::Float32);
        for (std::size_t i = 0; i < names.size(); ++i)
            files[i] = readBytes(folder / subfolder / names[i]);
        return files;
    }

    TemporaryFolder folder;
    fs::path presets;
};

// The listing gains a blank line, a "User" heading and one line per .gravlox file; the text file
// is left out and the damaged file is shown with its reason instead of being removed.
TEST_F(CliUserPresets, ListingShowsUserPresetsUnderTheirHeadingAfterTheFactoryOnes)
{
    CliResult result = runCli({"--list-presets"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(splitLines(result.out).size(), factoryPresetCount()); // no folder yet: no heading

    save("zz Sub", *shortPatch(0.5f));
    save("My Kick", *shortPatch(0.3f));
    writeText(presets / "Broken.gravlox", "{\"schemaVersion\":3");
    writeText(presets / "readme.txt", "not a preset");

    result = runCli({"--list-presets"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = splitLines(result.out);
    // Five extra lines: the blank line, the heading and three presets.
    ASSERT_EQ(lines.size(), factoryPresetCount() + 5);
    EXPECT_EQ(lines[factoryPresetCount() - 1], "140\tZarur Edazuzo\tLast Light");
    const std::vector<std::string> user(lines.begin() + static_cast<std::ptrdiff_t>(factoryPresetCount()),
                                        lines.end());
    EXPECT_EQ(user,
              (std::vector<std::string>{"", "User", "Broken\tunavailable: Invalid or missing sound engine ID",
                                        "My Kick", "zz Sub"}));
    EXPECT_TRUE(fs::exists(presets / "Broken.gravlox"));
}

TEST_F(CliUserPresets, AUserPresetRendersAsItsPatchAndFactoryNamesComeFirst)
{
    const auto mine = shortPatch(0.3f);
    save("My Kick", *mine);
    // Renders by this name and by number 1 must match below, showing the factory preset is chosen.
    save("Clean 01", *shortPatch(0.9f)); // shadowed by the factory preset of that name

    CliResult result = runCli({"--preset", "My Kick", "--out", "mine"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto stored = std::make_unique<PatchState>();
    std::string error;
    ASSERT_TRUE(UserPresetStore(presets).load("My Kick", *stored, &error)) << error;
    // The stored patch is loaded back so the expected stems use the parameters as saved.
    EXPECT_EQ(stored->parameters, mine->parameters);
    EXPECT_EQ(writtenStems("mine"), expectedStemFiles(*defaultRequest(*stored), WaveEncoding::Float32));

    result = runCli({"--preset", "Clean 01", "--out", "byName", "--duration", "0.1"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    result = runCli({"--preset", "1", "--out", "byNumber", "--duration", "0.1"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(writtenStems("byName"), writtenStems("byNumber"));
}

// A file that is not JSON makes rendering by its name fail with status 1; the message names the
// preset, the reason and the presets folder, no output folder is made and the file stays.
TEST_F(CliUserPresets, ADamagedUserPresetIsReportedAndKept)
{
    fs::create_directories(presets);
    writeText(presets / "Broken.gravlox", "not json at all");
    const CliResult result = runCli({"--preset", "Broken", "--out", "out"}, folder.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "gravlox-render: The user preset \"Broken\" cannot be used: Invalid or missing patch "
              "schemaVersion (in '" +
                  presets.string() + "')\n");
    EXPECT_FALSE(fs::exists(folder / "out"));
    EXPECT_TRUE(fs::exists(presets / "Broken.gravlox"));
}

} // namespace
} // namespace ostrel::testing
