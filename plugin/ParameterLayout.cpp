#include "plugin/ParameterLayout.h"

#include "model/ParameterCatalogue.h"
#include "model/ValueText.h"

namespace gravlox
{
namespace
{

constexpr int kParameterVersionHint = 1;

juce::String toJuce(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

juce::StringArray choiceLabels(std::string_view key)
{
    juce::StringArray labels;
    for (const auto& label : ostrel::choiceLabels(key))
        labels.add(toJuce(label));
    return labels;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ostrel::ParameterDescriptor& row)
{
    const juce::ParameterID id{toJuce(row.key), kParameterVersionHint};
    const auto name = toJuce(row.name);

    if (row.discrete)
        return std::make_unique<juce::AudioParameterChoice>(id, name, choiceLabels(row.key),
                                                            ostrel::defaultChoiceIndex(row));

    const auto key = row.key; // points into the static catalogue
    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction(
        [key](float value, int maximumLength)
        {
            const auto text = toJuce(ostrel::formatValue(key, value));
            return maximumLength > 0 ? text.substring(0, maximumLength) : text;
        });
    return std::make_unique<juce::AudioParameterFloat>(id, name, juce::NormalisableRange<float>(0.0f, 1.0f),
                                                       row.defaultValue, attributes);
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& row : ostrel::kDescriptors)
        layout.add(makeParameter(row));
    return layout;
}

} // namespace gravlox
