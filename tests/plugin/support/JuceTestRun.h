#pragma once

// Runs the test binary's tests with JUCE's message manager and the rest of its global state
// alive for the whole run.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <thread>

namespace gravlox::test
{

// The framework's threads are detached: stopping one waits for its function to return, not for
// the thread to be gone. LeakSanitizer's check at exit stops every thread, and one still on its
// way out makes it crash ("Tracer caught signal 11"), so sanitizer runs wait for those first.
inline void waitForEndingThreads()
{
#if defined(__SANITIZE_ADDRESS__)
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < giveUp)
    {
        std::error_code error;
        const std::filesystem::directory_iterator tasks("/proc/self/task", error);
        if (error || std::distance(tasks, std::filesystem::directory_iterator{}) <= 1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
#endif
}

inline int runJuceTests(int argc, char** argv)
{
    // Without DISPLAY the framework connects to ":0", which may be another test's private X
    // server that goes away mid-run ("X connection to :0.0 broken"). A display that cannot
    // exist keeps such runs headless, also when the build lists the tests. Editor tests run
    // under their own server and keep its DISPLAY.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        setenv("DISPLAY", ":65535", 1);

    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    waitForEndingThreads();
    return result;
}

} // namespace gravlox::test
