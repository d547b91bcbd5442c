// Two runs with --overwrite into one folder at the same moment: the folder ends with one run's
// whole set, never stems of both.
#include "cli/CliRunner.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::testing
{
namespace
{

namespace fs = std::filesystem;

// These are the four float stems of one set; setIn reads them in this order, so two sets compare
// element by element.
constexpr std::array<const char*, 4> kStems = {"gravlox-main-32f.wav", "gravlox-clean-sub-32f.wav",
                                               "gravlox-character-32f.wav", "gravlox-transient-32f.wav"};
constexpr int kRounds = 100;

std::vector<std::string> arguments(const char* preset, const fs::path& folder)
{
    // The low rate and short duration keep each of the 200 shared-folder runs quick.
    return {"--preset", preset, "--out", folder.string(), "--overwrite", "--rate", "8000", "--duration", "0.2"};
}

std::array<std::vector<std::uint8_t>, 4> setIn(const fs::path& folder)
{
    std::array<std::vector<std::uint8_t>, 4> set;
    for (std::size_t i = 0; i < kStems.size(); ++i)
        set[i] = readBytes(folder / kStems[i]);
    return set;
}

TEST(CliRace, TwoRunsWithOverwriteLeaveOneWholeSet)
{
    const TemporaryFolder temporary;
    const char* presets[] = {"Clean 01", "Trap 01"};
    std::array<std::array<std::vector<std::uint8_t>, 4>, 2> reference;
    // Each preset is first rendered alone, giving the two whole sets that a shared-folder round
    // may leave.
    for (int run = 0; run < 2; ++run)
    {
        const fs::path alone = temporary / ("alone-" + std::to_string(run));
        const CliResult result = runCli(arguments(presets[run], alone), temporary.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        reference[static_cast<std::size_t>(run)] = setIn(alone);
    }
    // The first stems must differ, or a mixed set could not be told apart from a whole one.
    ASSERT_NE(reference[0][0], reference[1][0]);

    const fs::path shared = temporary / "shared";
    int waitedRuns = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        std::array<CliResult, 2> results;
        // The second run starts on its own thread while this thread runs the first, so both write
        // into the shared folder at once.
        std::thread other([&] { results[1] = runCli(arguments(presets[1], shared), temporary.path()); });
        results[0] = runCli(arguments(presets[0], shared), temporary.path());
        other.join();

        for (const CliResult& result : results)
        {
            ASSERT_EQ(result.exitCode, 0) << result.err;
            // A run that waited for the other must still succeed; waits are only counted and
            // printed.
            if (result.err.find("waited for another run writing into") != std::string::npos)
                ++waitedRuns;
        }
        const auto set = setIn(shared);
        // After both runs finish, the folder must equal one reference set in all four stems.
        ASSERT_TRUE(set == reference[0] || set == reference[1]) << "round " << round << " mixed two sets";
    }
    std::printf("%d of %d runs waited for the other\n", waitedRuns, 2 * kRounds);
}

} // namespace
} // namespace ostrel::testing
