#include "model/ValueText.h"

#include "model/ParameterCatalogue.h"

#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>

namespace ostrel
{
namespace
{

struct MappedRange
{
    std::string_view key;
    float min;
    float max;
    const char* suffix;
    int decimals;
    bool plusSign;
};

constexpr std::array<MappedRange, 11> kRanges{{
    {"synth.fine", -0.5f, 0.5f, " st", 2, true},
    {"synth.glide", 0.0f, 400.0f, " ms", 0, false},
    {"output.ceiling", -3.0f, -0.1f, " dB", 1, false},
    {"transient.tone", 1200.0f, 16000.0f, " Hz", 0, false},
    {"tone.presence", 2800.0f, 18000.0f, " Hz", 0, false},
    {"dynamics.attack", 0.1f, 45.0f, " ms", 1, false},
    {"dynamics.release", 20.0f, 900.0f, " ms", 0, false},
    {"dynamics.ratio", 1.2f, 20.0f, ":1", 1, false},
    {"dynamics.knee", 0.0f, 18.0f, " dB", 1, false},
    {"dynamics.makeup", -3.0f, 12.0f, " dB", 1, true},
    {"dynamics.sidechain_hp", 20.0f, 280.0f, " Hz", 0, false},
}};

struct FixedChoices
{
    std::string_view key;
    std::initializer_list<const char*> labels;
};

const std::array<FixedChoices, 8>& fixedChoices()
{
    static const std::array<FixedChoices, 8> lists{{
        {"synth.mode", {"Classic", "Modern", "Hybrid"}},
        {"synth.voice_mode", {"Mono Retrig", "Mono Legato", "Overlap"}},
        {"synth.scale",
         {"Off", "Major", "Minor", "Dorian", "Mixolydian", "Phrygian", "Lydian", "Locrian", "Blues",
          "Harmonic Minor", "Maj Pent", "Min Pent", "Melodic Minor"}},
        {"dynamics.mode", {"Punch", "Glue", "Smash"}},
        {"tape.speed", {"Slow", "Std", "Fast"}},
        {"sequencer.rate", {"1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T"}},
        {"sequencer.enabled", {"Off", "On"}},
        {"output.limiter", {"Off", "On"}},
    }};
    return lists;
}

const FixedChoices* findFixedChoices(std::string_view key)
{
    for (const auto& list : fixedChoices())
        if (list.key == key)
            return &list;
    return nullptr;
}

float displayValue(float value)
{
    return std::isnan(value) ? 0.0f : clampNormalized(value);
}

// Round to nearest, ties to even, of a single-precision product.
long roundNearest(float product)
{
    return std::lrint(static_cast<double>(product));
}

// Fixed notation with `decimals` places, or with 0 the general notation with up to six
// significant digits (printf's %.6g), independent of the C locale.
std::string number(double value, int decimals)
{
    std::array<char, 64> buffer{};
    const auto result = decimals > 0
                            ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals)
                            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::general, 6);
    return std::string(buffer.data(), result.ptr);
}

std::string mappedNumber(const MappedRange& range, float v)
{
    const float value = range.min + v * (range.max - range.min);
    std::string text = range.plusSign && value > 0.0f ? "+" : "";
    return text + number(static_cast<double>(value), range.decimals) + range.suffix;
}

std::string tuneText(float v)
{
    static constexpr std::array<const char*, 12> kNoteNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                            "F#", "G",  "G#", "A",  "A#", "B"};
    const float midiNote = v * 48.0f + 24.0f;
    const double halfStep = std::round(2.0 * static_cast<double>(midiNote)) / 2.0; // ties away from zero
    const double noteNumber = std::floor(halfStep);
    const int note = static_cast<int>(noteNumber);
    const int octave = static_cast<int>(std::floor(noteNumber / 12.0)) - 2;
    const double hz = 440.0 * std::pow(2.0, (static_cast<double>(midiNote) - 69.0) / 12.0);

    std::string text = kNoteNames[static_cast<std::size_t>(((note % 12) + 12) % 12)];
    text += std::to_string(octave);
    if (halfStep - noteNumber > 0.25)
        text += " +50c";
    return text + "  " + number(hz, 1) + " Hz";
}

std::string choiceText(std::string_view key, float v)
{
    const auto labels = choiceLabels(key);
    const long index = roundNearest(v * static_cast<float>(labels.size() - 1));
    if (index < 0 || index >= static_cast<long>(labels.size()))
        return {};
    return labels[static_cast<std::size_t>(index)];
}

} // namespace

std::string formatValue(std::string_view key, float value)
{
    const float v = displayValue(value);

    if (key == "synth.tune")
        return tuneText(v);
    for (const auto& range : kRanges)
        if (range.key == key)
            return mappedNumber(range, v);
    if (key == "synth.length")
        return number(static_cast<double>(v * 2.48f + 0.12f), 2) + " s";
    if (key == "output.level")
        return number(static_cast<double>(v * 21.0f - 18.0f), 1) + " dB";
    if (key == "sequencer.swing")
        return std::to_string(roundNearest(v * 49.0f)) + "%";
    if (key == "sequencer.length")
        return std::to_string(std::max(1L, roundNearest(v * 63.0f + 1.0f))) + " steps";
    if (findFixedChoices(key) != nullptr)
        return choiceText(key, v);
    return std::to_string(roundNearest(v * 100.0f)) + "%";
}

std::vector<std::string> choiceLabels(std::string_view key)
{
    std::vector<std::string> labels;
    if (const auto* list = findFixedChoices(key))
    {
        for (const char* label : list->labels)
            labels.emplace_back(label);
        return labels;
    }

    const auto* row = findParameter(key);
    if (row == nullptr || !row->discrete)
        return labels;
    const int steps = row->steps;
    for (int j = 0; j < steps; ++j)
    {
        const float v = steps > 1 ? static_cast<float>(j) / static_cast<float>(steps - 1) : 0.0f;
        labels.push_back(formatValue(key, v));
    }
    return labels;
}

} // namespace ostrel
