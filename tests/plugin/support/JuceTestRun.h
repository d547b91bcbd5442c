#pragma once

// Runs the test binary's tests with JUCE's message manager and the rest of its global state
// alive for the whole run.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace gravlox::test
{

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
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

} // namespace gravlox::test
