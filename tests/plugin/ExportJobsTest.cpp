/*
 * Tests the job runner that launches work onto threads of its own. Each launched job runs off the
 * caller's thread and is handed a cancel flag that starts false. It counts as running until it
 * returns or throws. Destroying the runner sets the flag of each running job and blocks until that
 * job has returned. After cancelAndWait, launch refuses new work.
 */
#include "plugin/ExportJobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace gravlox
{
namespace
{

// Polls every millisecond and gives up after thirty seconds without failing itself, so the EXPECT
// that follows is what reports a condition that never came true.
void waitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ExportJobs, JobsRunOnTheirOwnThreadsAndFinishedOnesAreJoined)
{
    ExportJobs jobs;
    std::atomic<int> ran{0};
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(jobs.launch(
            [&](const std::atomic<bool>& cancelled)
            {
                EXPECT_NE(std::this_thread::get_id(), caller);
                EXPECT_FALSE(cancelled.load());
                ++ran;
            }));
    }
    // runningJobs reaching zero is the only sign that all three jobs have ended, so ran is read
    // only afterwards.
    waitUntil([&] { return jobs.runningJobs() == 0; });
    EXPECT_EQ(ran.load(), 3);

    // A job that throws ends quietly.
    ASSERT_TRUE(jobs.launch([](const std::atomic<bool>&) { throw std::runtime_error("lost"); }));
    waitUntil([&] { return jobs.runningJobs() == 0; });
    EXPECT_EQ(jobs.runningJobs(), 0u);
}

// The processor's destructor relies on this: running jobs are told to stop and waited for, and
// nothing new starts afterwards.
TEST(ExportJobs, DestructionCancelsAndWaitsForRunningJobs)
{
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> ended{false};
    {
        ExportJobs jobs;
        ASSERT_TRUE(jobs.launch(
            [&](const std::atomic<bool>& cancelled)
            {
                started = true;
                // The job spins until the destructor sets its flag.
                while (!cancelled.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sawCancel = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50)); // still winding down
                ended = true;
            }));
        // Waiting for started makes sure the job is counted as running before the scope's end
        // destroys the runner.
        waitUntil([&] { return started.load(); });
        EXPECT_EQ(jobs.runningJobs(), 1u);
    }
    EXPECT_TRUE(sawCancel.load());
    EXPECT_TRUE(ended.load()) << "the destructor returned before the job had ended";

    ExportJobs stopped;
    stopped.cancelAndWait();
    bool ran = false;
    // Once cancelAndWait has run, launch returns false and never calls the function it was given.
    EXPECT_FALSE(stopped.launch([&ran](const std::atomic<bool>&) { ran = true; }));
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace gravlox
