#pragma once

#include <cstdint>
#include <string>

// What the editor shows about the current sound, read from the processor by value.
struct PluginSoundStatus
{
    std::uint64_t revision = 0;   // the processor's state revision; a recovery confirmation carries it
    std::string engineId;         // the current patch's engine; the baseline engine while a state is retained
    std::string engineName;       // the baseline engine's display name
    std::string requiredEngineId; // while retained: the engine the unread state names, if any
    std::string message;          // text for the status line; may be empty
    bool provenanceUnverified = false;
    bool stateRetained = false; // an unread host state is kept and the output is muted
    bool settingsUnreadable = false; // the standalone started with Init: its saved sound was unreadable
};
