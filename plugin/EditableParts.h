#pragma once

#include "model/PatchState.h"

#include <cstdint>

namespace gravlox
{

// The parts of the current patch that the editor edits (model/PatchState.h: both curves and
// the pattern, here as it plays, with length, rate and swing from the sequencer parameters),
// without the residual recording that makes a whole patch about 260 KiB.
struct EditableParts : ostrel::PatchEdit
{
    std::uint64_t revision = 0; // the state revision they were read at
};

} // namespace gravlox
