#pragma once

#include <optional>
#include <string_view>

namespace ostrel
{

struct ParameterDescriptor;

// Reads a value the way its text is shown ("49 Hz", "G1", "-3 dB", "1/16", "62 %", "16 steps")
// back into the row's normalised value, clamped to [0, 1]. Units may be left out or given in a
// related scale ("500 ms" for a value in seconds, "1.2 k" or "1.2 kHz" for Hz); labels compare
// without regard to case. Text that names no value gives nothing.
std::optional<float> parseValueText(const ParameterDescriptor& row, std::string_view text);

// The first number in `text` with the letters that follow it, lower-cased ("-3.5 dB" gives
// -3.5 and "db"); nothing when there is no number. Shared with the editor's own knobs.
struct NumberWithUnit
{
    double number = 0.0;
    std::string_view unitStart; // the rest of the text after the number, leading spaces skipped
};
std::optional<NumberWithUnit> readNumber(std::string_view text);

// How many of a value's base unit a unit word stands for: "ms" 0.001, "k"/"khz" 1000, and 1 for
// anything else (including no unit).
double unitScale(std::string_view unit);

} // namespace ostrel
