/*
 * Formats a catalogue row's normalised value as text according to its kind: percent, number, note
 * with pitch, count or label. formatValue replaces NaN with 0, clamps to [0, 1] and maps the value
 * onto the row's range in single precision, then hands it to one helper for the row's text kind.
 * The key overload looks up the row and falls back to a bare percentage, and choiceLabels formats
 * every step of a discrete row.
 */
#include "model/ValueText.h"

#include "model/ParameterCatalogue.h"

#include <array>
#include <charconv>
#include <cmath>

namespace ostrel
{
namespace
{

float displayValue(float value)
{
    return std::isnan(value) ? 0.0f : clampNormalized(value);
}

// minimum + v * (maximum - minimum) in single precision, as the engine maps it.
float shownNumber(const ParameterDescriptor& row, float v)
{
    return row.minimum + v * (row.maximum - row.minimum);
}

// Fixed notation with `decimals` places, or with 0 the general notation with up to six
// significant digits (printf's %.6g), independent of the C locale.
std::string number(double value, int decimals)
{
    // to_chars ignores the locale, so the decimal point is always '.'.
    std::array<char, 64> buffer{};
    const auto result = decimals > 0
                            ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals)
                            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::general, 6);
    return std::string(buffer.data(), result.ptr);
}

std::string percentText(const ParameterDescriptor& row, float v)
{
    // On a 0..100 row, v = 0.625 shows 62.5, which rounds to "62".
    const long rounded = std::lrint(static_cast<double>(shownNumber(row, v))); // ties to even
    return std::to_string(rounded) + std::string(row.unit);
}

std::string numberText(const ParameterDescriptor& row, float v)
{
    const float value = shownNumber(row, v);
    // A '+' is added only for values above zero and only when the row asks for it; negatives carry
    // their own sign.
    std::string text = row.plusSign && value > 0.0f ? "+" : "";
    return text + number(static_cast<double>(value), row.decimals) + std::string(row.unit);
}

// The note to the nearest half semitone (halves away from zero), in this instrument's octave
// numbering (MIDI note 36 is C1), then the pitch of the unrounded note.
std::string noteText(const ParameterDescriptor& row, float v)
{
    static constexpr std::array<const char*, 12> kNoteNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                            "F#", "G",  "G#", "A",  "A#", "B"};
    const float midiNote = shownNumber(row, v);
    // Rounds to halves first, then floors, so note 30.3 becomes 30.5 and is shown as "F#0 +50c",
    // while the Hz is still computed from 30.3.
    const double halfStep = std::round(2.0 * static_cast<double>(midiNote)) / 2.0;
    const double noteNumber = std::floor(halfStep);
    const int note = static_cast<int>(noteNumber);
    // floor keeps octaves right below note 0, so note -1 falls in octave -3.
    const int octave = static_cast<int>(std::floor(noteNumber / 12.0)) - 2;
    const double hz = 440.0 * std::pow(2.0, (static_cast<double>(midiNote) - 69.0) / 12.0);

    std::string text = kNoteNames[static_cast<std::size_t>(((note % 12) + 12) % 12)];
    text += std::to_string(octave);
    if (halfStep - noteNumber > 0.25)
        text += " +50c";
    // Two spaces go before the pitch; parseValueText finds the "+50" in this text when it is typed
    // back.
    return text + "  " + number(hz, row.decimals) + std::string(row.unit);
}

std::string countText(const ParameterDescriptor& row, float v)
{
    const int count = static_cast<int>(row.minimum) + choiceIndex(row, v);
    return std::to_string(count) + std::string(row.unit);
}

std::string labelText(const ParameterDescriptor& row, float v)
{
    return std::string(row.labels[static_cast<std::size_t>(choiceIndex(row, v))]);
}

} // namespace

std::string formatValue(const ParameterDescriptor& row, float value)
{
    const float v = displayValue(value);
    switch (row.text)
    {
    case ValueText::Percent:
        return percentText(row, v);
    case ValueText::Number:
        return numberText(row, v);
    case ValueText::Note:
        return noteText(row, v);
    case ValueText::Count:
        return countText(row, v);
    case ValueText::Label:
        return labelText(row, v);
    }
    // Reached only for a ValueText outside the listed kinds, which gives empty text.
    return {};
}

std::string formatValue(std::string_view key, float value)
{
    if (const auto* row = findParameter(key))
        return formatValue(*row, value);
    // For an unknown key, 0.456 shows as "46%".
    return std::to_string(std::lrint(static_cast<double>(displayValue(value) * 100.0f))) + "%";
}

std::vector<std::string> choiceLabels(std::string_view key)
{
    std::vector<std::string> labels;
    const auto* row = findParameter(key);
    // Non-discrete rows and unknown keys give an empty list.
    if (row == nullptr || !row->discrete)
        return labels;
    const int steps = row->steps;
    for (int j = 0; j < steps; ++j)
        labels.push_back(formatValue(*row, static_cast<float>(j) / static_cast<float>(steps - 1)));
    return labels;
}

} // namespace ostrel
