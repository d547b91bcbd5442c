#include "ui/controls/ValueDisplay.h"

#include "model/ParameterCatalogue.h"

#include <array>
#include <cmath>

namespace gravlox
{
namespace
{

struct MappedRange
{
    std::string_view identifier;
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
    std::string_view identifier;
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

const FixedChoices* findFixedChoices(std::string_view identifier)
{
    for (const auto& list : fixedChoices())
        if (list.identifier == identifier)
            return &list;
    return nullptr;
}

// Clamped to [0, 1]; a NaN is shown as 0 rather than as an arbitrary text.
float displayValue(float value)
{
    return std::isnan(value) ? 0.0f : ostrel::clampNormalized(value);
}

// Round to nearest, ties to even, of a single-precision product.
long roundNearest(float product)
{
    return std::lrint(static_cast<double>(product));
}

juce::String mappedNumber(const MappedRange& range, float v)
{
    const float number = range.min + v * (range.max - range.min);
    juce::String text;
    if (range.plusSign && number > 0.0f)
        text << "+";
    return text << juce::String(static_cast<double>(number), range.decimals) << range.suffix;
}

juce::String tuneText(float v)
{
    static constexpr std::array<const char*, 12> kNoteNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                            "F#", "G",  "G#", "A",  "A#", "B"};
    const float midiNote = v * 48.0f + 24.0f;
    const double halfStep = std::round(2.0 * static_cast<double>(midiNote)) / 2.0; // ties away from zero
    const double noteNumber = std::floor(halfStep);
    const int note = static_cast<int>(noteNumber);
    const int octave = static_cast<int>(std::floor(noteNumber / 12.0)) - 2;
    const double hz = 440.0 * std::pow(2.0, (static_cast<double>(midiNote) - 69.0) / 12.0);

    juce::String text;
    text << kNoteNames[static_cast<std::size_t>(((note % 12) + 12) % 12)] << octave;
    if (halfStep - noteNumber > 0.25)
        text << " +50c";
    return text << "  " << juce::String(hz, 1) << " Hz";
}

juce::String choiceText(std::string_view identifier, float v)
{
    const auto labels = choiceLabels(identifier);
    const long index = roundNearest(v * static_cast<float>(labels.size() - 1));
    if (index < 0 || index >= labels.size())
        return {};
    return labels[static_cast<int>(index)];
}

} // namespace

juce::String formatValue(std::string_view identifier, float value)
{
    const float v = displayValue(value);

    if (identifier == "synth.tune")
        return tuneText(v);
    for (const auto& range : kRanges)
        if (range.identifier == identifier)
            return mappedNumber(range, v);
    if (identifier == "synth.length")
        return juce::String(static_cast<double>(v * 2.48f + 0.12f), 2) + " s";
    if (identifier == "output.level")
        return juce::String(static_cast<double>(v * 21.0f - 18.0f), 1) + " dB";
    if (identifier == "sequencer.swing")
        return juce::String(roundNearest(v * 49.0f)) + "%";
    if (identifier == "sequencer.length")
        return juce::String(std::max(1L, roundNearest(v * 63.0f + 1.0f))) + " steps";
    if (findFixedChoices(identifier) != nullptr)
        return choiceText(identifier, v);
    return juce::String(roundNearest(v * 100.0f)) + "%";
}

juce::StringArray choiceLabels(std::string_view identifier)
{
    juce::StringArray labels;
    if (const auto* list = findFixedChoices(identifier))
    {
        for (const char* label : list->labels)
            labels.add(label);
        return labels;
    }

    const auto* row = ostrel::findParameter(identifier);
    if (row == nullptr || !row->discrete)
        return labels;
    const int steps = row->steps;
    for (int j = 0; j < steps; ++j)
    {
        const float v = steps > 1 ? static_cast<float>(j) / static_cast<float>(steps - 1) : 0.0f;
        labels.add(formatValue(identifier, v));
    }
    return labels;
}

} // namespace gravlox
