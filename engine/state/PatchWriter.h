#pragma once

#include "model/PatchState.h"

#include <string>
#include <string_view>

namespace ostrel
{

// The patch as the one-line schema-3 JSON document saved in the host's project. Writes what
// it is given (no validation); parameters are clamped to [0, 1] and the residual hash is
// recomputed from the FLAC bytes. Identical patches give identical bytes under any locale.
std::string serializeState(const PatchState& patch);

// Appends the text as JSON string content: \t \n \r \" \\ escaped, other bytes below 0x20
// dropped, everything else (UTF-8 included) byte for byte.
void escapeJson(std::string_view text, std::string& out);

// Appends the curve as [[time,value,tension,keytrack,phaseLock],...].
void writeCurve(const Curve& curve, std::string& out);

// Appends the float as printf's "%.9g" writes it in the C locale (round-trips every float).
void writeFloat(float value, std::string& out);

} // namespace ostrel
