#pragma once

// One render of a factory preset (or the default patch), built twice: once with the engine's own
// fast maths (renderWithFastMath) and once from a copy of the engine compiled with
// GRAVLOX_EXACT_MATH in another namespace (renderWithExactMath), so one test can compare them.

#include <cstddef>
#include <string>
#include <vector>

namespace null_test
{

struct Stems
{
    std::vector<float> main;
    std::vector<float> cleanSub;
    std::vector<float> character;
    std::vector<float> transient;
};

// The factory presets in their order, then the default patch.
std::size_t patchCount();
std::string patchName(std::size_t patch);

// One accented note-36 hit at 48 kHz; quality 1 is Standard, 2 Ultra.
Stems renderWithFastMath(std::size_t patch, int quality, double seconds);
Stems renderWithExactMath(std::size_t patch, int quality, double seconds);

} // namespace null_test
