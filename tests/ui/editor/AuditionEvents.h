#pragma once

#include "plugin/GravloxProcessor.h"
#include "plugin/support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The audition events waiting in the processor's queue, taken out, as "on 36" / "off 36".
inline std::vector<std::string> takeAuditionEvents(GravloxProcessor& processor)
{
    std::vector<std::string> taken;
    ostrel::Event event;
    while (GravloxProcessorTestAccess::popAudition(processor, event))
        taken.push_back((event.kind == ostrel::EventKind::NoteOn ? "on " : "off ") +
                        std::to_string(event.note));
    return taken;
}

using Events = std::vector<std::string>;
