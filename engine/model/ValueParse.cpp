/*
 * Turns typed value text back into a catalogue row's normalised value. parseValueText lower-cases
 * and trims the text, then matches a label, reads a note name, or takes the first number through
 * readNumber and rescales it by the row's kind and unit. normalisedIn then maps the shown number
 * onto the row's minimum..maximum and clamps it.
 */
#include "model/ValueParse.h"

#include "model/ParameterCatalogue.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace ostrel
{
namespace
{

// Lower-cases every byte, then drops spaces and tabs at both ends; all-blank text gives an empty
// string.
std::string lowerTrimmed(std::string_view text)
{
    std::string out;
    for (const char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto first = out.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = out.find_last_not_of(" \t");
    return out.substr(first, last - first + 1);
}

// The unit's letters at the start of `rest`: "ms", "db", "%", "khz".
std::string unitWord(std::string_view rest)
{
    // Stops at the first byte that is neither a letter nor '%', so "khz)" gives "khz".
    std::string word;
    for (const char c : rest)
    {
        if (std::isalpha(static_cast<unsigned char>(c)) == 0 && c != '%')
            break;
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word;
}

// Maps a shown number to 0..1 over the row's minimum..maximum, so a row of 20..200 reads 110 as
// 0.5; a zero or NaN span gives 0.
float normalisedIn(const ParameterDescriptor& row, double shown)
{
    const double span = static_cast<double>(row.maximum) - static_cast<double>(row.minimum);
    if (!(span != 0.0))
        return 0.0f;
    return clampNormalized(static_cast<float>((shown - static_cast<double>(row.minimum)) / span));
}

// A choice index as the row's normalised value.
float indexValue(const ParameterDescriptor& row, long index)
{
    if (row.steps <= 1)
        return 0.0f;
    // The index is clamped to 0..steps-1 and spread evenly, so with 5 steps index 2 gives 0.5 and
    // index 9 gives 1.
    const long last = static_cast<long>(row.steps) - 1;
    return static_cast<float>(std::clamp(index, 0L, last)) / static_cast<float>(last);
}

// "G1", "c#2", "Bb0", "F#-1": a note in this instrument's numbering (MIDI 36 is C1).
std::optional<double> noteNumber(std::string_view text)
{
    static constexpr int kPitchClass[] = {9, 11, 0, 2, 4, 5, 7}; // a .. g
    if (text.empty() || text[0] < 'a' || text[0] > 'g')
        return std::nullopt;
    int pitch = kPitchClass[text[0] - 'a'];
    std::size_t at = 1;
    // After lower-casing, a 'b' right after the letter reads as a flat.
    if (at < text.size() && (text[at] == '#' || text[at] == 'b'))
        pitch += text[at++] == '#' ? 1 : -1;
    int octave = 0;
    // from_chars takes a leading minus, so "f#-1" gives octave -1 and note (-1 + 2) × 12 + 6 = 18,
    // while "c1" gives 36.
    const auto result = std::from_chars(text.data() + at, text.data() + text.size(), octave);
    if (result.ec != std::errc{})
        return std::nullopt;
    double note = (octave + 2) * 12 + pitch;
    // A "+50" anywhere after the octave, as in the " +50c" that noteText writes, adds a half
    // semitone.
    if (std::string_view(result.ptr, static_cast<std::size_t>(text.data() + text.size() - result.ptr))
            .find("+50") != std::string_view::npos)
        note += 0.5;
    return note;
}

} // namespace

// Skips to the first digit or '.', and counts a '-' right before it as the sign. For example,
// "gain -3.5 db" gives -3.5 with the rest "db". from_chars reads only the unsigned digits, so the
// sign is applied at the end.
std::optional<NumberWithUnit> readNumber(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) == 0 && text[at] != '.')
        ++at;
    if (at == text.size())
        return std::nullopt;
    bool negative = false;
    std::size_t start = at;
    if (start > 0 && (text[start - 1] == '-' || text[start - 1] == '+'))
        negative = text[start - 1] == '-';
    double number = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), number);
    if (result.ec != std::errc{} || !std::isfinite(number))
        return std::nullopt;
    auto rest = text.substr(static_cast<std::size_t>(result.ptr - text.data()));
    // Only spaces are skipped here; tabs stay in the rest.
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    return NumberWithUnit{negative ? -number : number, rest};
}

double unitScale(std::string_view unit)
{
    const std::string word = unitWord(unit);
    if (word == "ms")
        return 0.001;
    if (word == "k" || word == "khz")
        return 1000.0;
    return 1.0;
}

std::optional<float> parseValueText(const ParameterDescriptor& row, std::string_view text)
{
    const std::string typed = lowerTrimmed(text);
    if (typed.empty())
        return std::nullopt;

    // Labels are compared whole after the same lower-casing and trimming, and the first match
    // wins.
    if (row.text == ValueText::Label)
    {
        for (std::size_t i = 0; i < row.labels.size(); ++i)
            if (lowerTrimmed(row.labels[i]) == typed)
                return indexValue(row, static_cast<long>(i));
        return std::nullopt;
    }

    // A note name is tried first; text that is not one, such as "49 hz", falls through to the
    // frequency case below.
    if (row.text == ValueText::Note)
        if (const auto note = noteNumber(typed))
            return normalisedIn(row, *note);

    const auto read = readNumber(typed);
    if (!read)
        return std::nullopt;
    double number = read->number;

    switch (row.text)
    {
    case ValueText::Count:
        // The count is shifted by the row's minimum before rounding, so with minimum 1, "16 steps"
        // is index 15.
        return indexValue(row, std::lround(number - static_cast<double>(row.minimum)));
    case ValueText::Note:
    {
        const double hz = number * unitScale(read->unitStart);
        if (!(hz > 0.0))
            return std::nullopt;
        // Converts Hz to a MIDI note: "0.88 k" is 880 Hz, and 69 + 12 × log2(2) = 81.
        return normalisedIn(row, 69.0 + 12.0 * std::log2(hz / 440.0));
    }
    case ValueText::Number:
    {
        // A value shown in seconds read from milliseconds, or the other way round.
        const double typedScale = unitScale(read->unitStart);
        const double rowScale = unitScale(lowerTrimmed(row.unit));
        // For example, "0.5 s" on a millisecond row gives 500, "500 ms" on a seconds row gives
        // 0.5, and "1.2 khz" on a Hz row gives 1200.
        if (unitWord(read->unitStart) == "s" && rowScale == 0.001)
            number *= 1000.0;
        else if (typedScale != 1.0 || rowScale != 1.0)
            number *= typedScale / rowScale;
        return normalisedIn(row, number);
    }
    // Percent rows take the number as shown, so "62 %" on a 0..100 row gives 0.62; label rows have
    // already returned above.
    case ValueText::Percent:
    case ValueText::Label:
        break;
    }
    return normalisedIn(row, number);
}

} // namespace ostrel
