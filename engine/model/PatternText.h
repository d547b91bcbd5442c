#pragma once

#include "model/PatchState.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel
{

// The pattern as text a person can read and a clipboard can carry between instances:
//
//   Gravlox pattern v1
//   length 16
//   step 1 on accent
//   step 5 on pitch=+12 repeats=3 slide
//
// A header, the length, then one line per step that differs from a fresh step, with the fields
// that differ. Numbers are written in their shortest exact form, so text read back gives the same
// steps bit for bit.
std::string patternToText(const PatternState& pattern, int length);

// A pattern read back from such text. Text is outside input: anything but a well-formed pattern
// with every field in its range is refused with a sentence naming the line, and then `steps`
// and `length` are left alone. Blank lines and spaces around words are allowed.
struct PatternText
{
    std::array<PatternStep, kPatternStepCapacity> steps{};
    int length = 16;
};
bool patternFromText(std::string_view text, PatternText& out, std::string* error);

// Text longer than this is refused unread; a full pattern is about 6 KiB.
inline constexpr std::size_t kMaxPatternTextBytes = 64 * 1024;

} // namespace ostrel
