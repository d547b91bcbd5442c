#pragma once

// What the processor's audio thread has applied, for tests. Read it on the thread that
// runs processBlock, or while no block is running.
#include "plugin/GravloxProcessor.h"

#include <cstdint>

struct GravloxProcessorTestAccess
{
    static const ostrel::Engine& engine(const GravloxProcessor& p) noexcept { return p.engine; }
    static std::uint32_t appliedGeneration(const GravloxProcessor& p) noexcept { return p.appliedGeneration; }
};
