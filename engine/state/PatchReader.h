#pragma once

#include "model/PatchState.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel
{

enum class StateRestoreStatus : std::uint8_t
{
    ok = 0,
    invalid = 1,           // malformed, out of range, failed hash or CRC, or failed validation
    unsupportedSchema = 2, // a readable schemaVersion other than 1, 2 or 3
    missingEngine = 3,     // a schema-3 document naming a sound engine this build lacks
};

struct StateRestoreResult
{
    StateRestoreStatus status = StateRestoreStatus::ok;
    std::string message;          // empty on success
    std::string requiredEngineId; // the document's engine when status is missingEngine
};

// Reads a saved-state document (schema 3, or 1 and 2 migrated to 3) into `patch`. The patch
// is assigned only when the result is ok; otherwise it is left exactly as it was.
StateRestoreResult restoreSavedState(std::string_view document, PatchState& patch);

} // namespace ostrel
