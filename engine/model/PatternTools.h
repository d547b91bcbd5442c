#pragma once

#include "model/PatchState.h"

#include <cstdint>

namespace ostrel
{

// Whole-pattern edits of the SEQUENCE page. Each works on the first `length` steps (the steps
// that play; 0 is treated as 1, above 64 as 64) and leaves the steps after them alone.

// Every step back to a fresh, silent step.
void clearPattern(PatternState& pattern, int length) noexcept;

// Moves every step `by` places later (negative: earlier); a step pushed past either end comes
// back at the other end.
void rotatePattern(PatternState& pattern, int length, int by) noexcept;

// The last step first and the first last.
void reversePattern(PatternState& pattern, int length) noexcept;

// Copies the first `length` steps right after them, as far as the 64 steps go, and returns the
// length that then holds both copies (at most 64).
int duplicatePattern(PatternState& pattern, int length) noexcept;

// Settings of a random pattern: the share of steps that play and the share of those accented,
// both 0..1.
struct RandomPatternSettings
{
    std::uint64_t seed = 1;
    float density = 0.5f;
    float accent = 0.25f;
};

// Turns each step on with the probability `density` and accents a playing step with the
// probability `accent`; the other fields stay. The same settings always give the same pattern.
void randomizePattern(PatternState& pattern, int length, const RandomPatternSettings& settings) noexcept;

} // namespace ostrel
