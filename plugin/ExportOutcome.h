#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gravlox
{

// What an export gave, as the export page shows it.
struct ExportOutcome
{
    bool succeeded = false;
    juce::String statusText;
    juce::StringArray files; // full paths in writing order; empty unless succeeded
    juce::String chipTitle;  // the drag chip's title for `files`
};

// What starting an export did at once: the status text to show now, and whether a worker runs
// whose outcome follows.
struct ExportStart
{
    bool started = false;
    juce::String statusText;
};

using ExportCallback = std::function<void(const ExportOutcome&)>;

} // namespace gravlox
