#pragma once

#include "model/PatchState.h"

namespace ostrel
{

// Every fixed-capacity field within capacity, every number finite and in the
// engine's range, and a sound engine this build contains. Pure; allocation-free.
bool validatePatchState(const PatchState& patch) noexcept;

// The same rules for the realtime subset (no schema, engine, provenance or name).
bool validateRealtimePatchState(const RealtimePatchState& state) noexcept;

// The same rules for the curves and the pattern of an edit.
bool validatePatchEdit(const PatchEdit& edit) noexcept;

} // namespace ostrel
