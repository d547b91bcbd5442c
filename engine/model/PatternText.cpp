/*
 * Converts a pattern to line-based text and back. The writer emits a header line, a length line
 * and one "step" line for each step that differs from a default PatternStep. Within a step line it
 * lists only the fields whose bits differ from the default. The reader trims CR, skips blank lines
 * and requires the header first. After the header, length and step lines may come in any order,
 * each at most once. Errors are readable sentences, prefixed with the line number where one
 * applies, and out is written only when the whole text parses.
 */
#include "model/PatternText.h"

#include "model/PatternFields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel
{
namespace
{

// The reader checks the three words of this header separately, so a different third word is
// reported as a newer version.
constexpr std::string_view kHeader = "Gravlox pattern v1";

// The written name of each StepField.
constexpr std::array<std::string_view, kStepFieldCount> kFieldNames{
    "pitch", "velocity", "length", "chance", "timing", "decay", "drive", "repeats"};

bool isLock(StepField field) noexcept
{
    // Only the two lock fields may be written as "off", which stands for -1.
    return field == StepField::DecayLock || field == StepField::DriveLock;
}

std::string numberText(float value)
{
    // Without a format argument, to_chars writes the shortest text that reads back as the same
    // float, so 0.8f becomes "0.8". Thirty-two characters is enough for any float.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string fieldText(StepField field, float value)
{
    // Only a lock of exactly -1 is written as "off"; any other negative lock is written as a
    // number.
    if (isLock(field) && value == -1.0f)
        return "off";
    // Positive pitch and timing get an explicit "+" so the sign is always visible. For example,
    // pitch 7 becomes "+7", while 0 has no sign.
    if (field == StepField::Pitch || field == StepField::Timing)
        return std::string(value > 0.0f ? "+" : "") + numberText(value);
    return numberText(value);
}

std::vector<std::string_view> words(std::string_view line)
{
    // Runs of spaces and tabs count as a single separator and empty words are never produced, so "
    // a\tb " gives "a" and "b".
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<int> wholeNumber(std::string_view text)
{
    // The leading "+" is removed because from_chars does not accept one. The whole text must be
    // consumed, so "3x", "3.0" and a lone "+" are all rejected.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<float> finiteNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // This also rejects inf and nan, which from_chars can parse, and values that overflow a float.
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string quoted(std::string_view text)
{
    // Echoed input is cut to 24 characters with "..." so that one long word cannot swamp the
    // message.
    constexpr std::size_t kShown = 24;
    std::string out = "\"";
    out += text.substr(0, kShown);
    out += text.size() > kShown ? "...\"" : "\"";
    return out;
}

std::string rangeText(const FieldRange& range)
{
    return numberText(range.minimum) + " to " + numberText(range.maximum);
}

// Reads one "name=value" word into `step`; an error sentence, or nothing when it was good.
std::optional<std::string> readField(std::string_view word, PatternStep& step,
                                     std::array<bool, kStepFieldCount>& seen)
{
    const auto equals = word.find('=');
    const auto name = word.substr(0, equals);
    std::size_t f = 0;
    while (f < kFieldNames.size() && kFieldNames[f] != name)
        ++f;
    // A word with no "=" leaves the name as the whole word, which matches no field, so both cases
    // share one message.
    if (equals == std::string_view::npos || f == kFieldNames.size())
        return quoted(word) + " is not a step field";
    // The seen flags are per step line, so each field may appear at most once on a line.
    if (seen[f])
        return std::string("the ").append(name).append(" is given twice");
    seen[f] = true;

    const auto field = static_cast<StepField>(f);
    const auto& range = stepFieldRange(field);
    const auto valueText = word.substr(equals + 1);
    float value = 0.0f;
    // "off" is accepted only for locks; for any other field it fails as "not a number".
    if (isLock(field) && valueText == "off")
        value = -1.0f;
    else if (range.whole)
    {
        // Whole fields must be written as integers: "repeats=2.0" is rejected, and the range check
        // runs on the converted value.
        const auto whole = wholeNumber(valueText);
        if (!whole || !range.contains(static_cast<float>(*whole)))
            return std::string("the ").append(name).append(" must be a whole number from ") +
                   rangeText(range);
        value = static_cast<float>(*whole);
    }
    else
    {
        const auto number = finiteNumber(valueText);
        if (!number)
            return quoted(valueText) + " is not a number";
        // The range is inclusive, so "length=4" passes but "length=0.005" is below 0.01 and fails.
        if (!range.contains(*number))
            return std::string("the ").append(name).append(" ").append(valueText).append(" is outside ") +
                   rangeText(range);
        value = *number;
    }
    // The value has already been checked, so the rounding in setStepField leaves whole values
    // unchanged.
    setStepField(step, field, value);
    return std::nullopt;
}

// Reads a "step N on|off ..." line; an error sentence, or nothing when it was good.
std::optional<std::string> readStep(const std::vector<std::string_view>& w, PatternText& pattern,
                                    std::array<bool, kPatternStepCapacity>& stepsSeen)
{
    const auto number = w.size() > 1 ? wholeNumber(w[1]) : std::nullopt;
    if (!number || *number < 1 || *number > static_cast<int>(kPatternStepCapacity))
        return "a step number must be one of 1 to 64";
    const auto index = static_cast<std::size_t>(*number - 1);
    // A duplicate step number is caught even when the first line for it was otherwise valid.
    if (stepsSeen[index])
        return std::string("step ") + std::to_string(*number) + " is given twice";
    stepsSeen[index] = true;
    if (w.size() < 3 || (w[2] != "on" && w[2] != "off"))
        return std::string("step ") + std::to_string(*number) + " must be \"on\" or \"off\"";

    // The step starts from a default PatternStep, so every field the line omits takes its default,
    // which mirrors the writer leaving defaults out.
    PatternStep step;
    step.active = w[2] == "on" ? 1 : 0;
    std::array<bool, kStepFieldCount> seen{};
    bool accentSeen = false;
    bool slideSeen = false;
    // Words after on/off may be "accent", "slide" or name=value fields, in any order.
    for (std::size_t i = 3; i < w.size(); ++i)
    {
        if (w[i] == "accent" || w[i] == "slide")
        {
            auto& flagSeen = w[i] == "accent" ? accentSeen : slideSeen;
            if (flagSeen)
                return std::string("the ").append(w[i]).append(" is given twice");
            flagSeen = true;
            (w[i] == "accent" ? step.accent : step.slide) = true;
        }
        else if (auto problem = readField(w[i], step, seen))
            return problem;
    }
    pattern.steps[index] = step;
    return std::nullopt;
}

} // namespace

std::string patternToText(const PatternState& pattern, int length)
{
    std::string text(kHeader);
    // The length is clamped to 1..64: 0 is written as 1 and 100 as 64. It comes from the argument,
    // not from pattern.length.
    text += std::string("\nlength ") +
            std::to_string(std::clamp(length, 1, static_cast<int>(kPatternStepCapacity))) + "\n";
    const PatternStep fresh;
    for (std::size_t i = 0; i < kPatternStepCapacity; ++i)
    {
        const auto& step = pattern.steps[i];
        // Steps equal to a default step are skipped entirely, and the reader restores them as
        // defaults.
        if (step == fresh)
            continue;
        // Any active value other than 1 is written as "off", so it reads back as 0.
        text += std::string("step ") + std::to_string(i + 1) + (step.active == 1 ? " on" : " off");
        for (std::size_t f = 0; f < kStepFieldCount; ++f)
        {
            const auto field = static_cast<StepField>(f);
            const float value = stepFieldValue(step, field);
            // By bits, so that -0 is written too.
            if (std::bit_cast<std::uint32_t>(value) !=
                std::bit_cast<std::uint32_t>(stepFieldValue(fresh, field)))
                text.append(" ").append(kFieldNames[f]).append("=") += fieldText(field, value);
        }
        if (step.accent)
            text += " accent";
        if (step.slide)
            text += " slide";
        text += "\n";
    }
    return text;
}

bool patternFromText(std::string_view text, PatternText& out, std::string* error)
{
    // Stores the message when error is non-null and always returns false, so each failure is a
    // single return.
    const auto fail = [error](std::string message)
    {
        if (error != nullptr)
            *error = std::move(message);
        return false;
    };
    // The size limit is checked before any parsing.
    if (text.size() > kMaxPatternTextBytes)
        return fail("The text is too long to be a pattern.");

    PatternText pattern;
    std::array<bool, kPatternStepCapacity> stepsSeen{};
    bool headerSeen = false;
    bool lengthSeen = false;
    int lineNumber = 0;
    std::size_t start = 0;
    // The "<=" condition reads a final line that has no newline. A trailing newline produces one
    // extra empty line, which is skipped.
    while (start <= text.size())
    {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // CRLF line endings are accepted by dropping the CR before splitting into words.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto w = words(line);
        if (w.empty())
            continue;

        const auto lineError = [&](const std::string& what)
        { return fail(std::string("Line ") + std::to_string(lineNumber) + ": " + what + "."); };
        if (!headerSeen)
        {
            // The first non-blank line must be the header. Only a wrong third word, such as "v2",
            // is reported as a newer version.
            if (w.size() != 3 || w[0] != "Gravlox" || w[1] != "pattern")
                return fail(std::string("This is not a Gravlox pattern: the text must start with \"")
                                .append(kHeader)
                                .append("\"."));
            if (w[2] != "v1")
                return fail(std::string("This pattern was written by a newer version (") + quoted(w[2]) +
                            ").");
            headerSeen = true;
        }
        else if (w[0] == "length")
        {
            const auto length = w.size() == 2 ? wholeNumber(w[1]) : std::nullopt;
            // A repeated length line is reported as a duplicate even if its value is also invalid.
            if (lengthSeen)
                return lineError("the length is given twice");
            if (!length || *length < 1 || *length > static_cast<int>(kPatternStepCapacity))
                return lineError("the length must be a whole number from 1 to 64");
            pattern.length = *length;
            lengthSeen = true;
        }
        else if (w[0] == "step")
        {
            if (auto problem = readStep(w, pattern, stepsSeen))
                return lineError(*problem);
        }
        else
            return lineError(quoted(w[0]) + " is neither a length nor a step");
    }
    // Text that is empty or all blank never reaches the header check, so it gets its own message.
    if (!headerSeen)
        return fail("The text is empty: there is no pattern to paste.");
    if (!lengthSeen)
        return fail("The pattern has no length line.");
    // out is assigned only here, so a failed parse leaves it unchanged.
    out = pattern;
    return true;
}

} // namespace ostrel
