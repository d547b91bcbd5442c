#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// Skips a test whose outside tool is missing, or fails it where every tool must be present
// (GRAVLOX_REQUIRE_TOOLS set and not empty, as the CI script sets it): a missing package
// there must not quietly turn an interoperability check into a pass.
#define GRAVLOX_MISSING_TOOL(message)                                                                  \
    do                                                                                                 \
    {                                                                                                  \
        const char* gravloxRequireTools = std::getenv("GRAVLOX_REQUIRE_TOOLS");                        \
        if (gravloxRequireTools != nullptr && *gravloxRequireTools != '\0')                            \
            GTEST_FAIL() << message;                                                                   \
        GTEST_SKIP() << message;                                                                       \
    } while (false)
