#pragma once

#include "model/PatchState.h"

#include <cstdint>

namespace gravlox
{

// The parts of the current patch that the editor edits, without the residual recording that
// makes a whole patch about 260 KiB: the two curves and the pattern as it plays (length, rate
// and swing from the sequencer parameters).
struct EditableParts
{
    ostrel::Curve pitchCurve;
    ostrel::Curve amplitudeCurve;
    ostrel::PatternState pattern;
    std::uint64_t revision = 0; // the state revision they were read at
};

} // namespace gravlox
