#include "plugin/ParameterLayout.h"

#include "model/ParameterCatalogue.h"
#include "model/ValueText.h"
#include "plugin/Utf8Text.h"

namespace gravlox
{
namespace
{

constexpr int kParameterVersionHint = 1;

juce::String limited(const std::string& text, int maximumLength)
{
    const auto full = toJuce(text);
    return maximumLength > 0 ? full.substring(0, maximumLength) : full;
}

juce::StringArray choiceLabels(const ostrel::ParameterDescriptor& row)
{
    juce::StringArray labels;
    for (const auto& label : ostrel::choiceLabels(row.key))
        labels.add(toJuce(label));
    return labels;
}

// A choice parameter whose text for a value between the choice points names the choice the
// parameter then holds (it snaps to the nearest choice) and the engine therefore plays; the
// framework's own text truncates the scaled value instead.
class CatalogueChoice final : public juce::AudioParameterChoice
{
  public:
    CatalogueChoice(const juce::ParameterID& id, const ostrel::ParameterDescriptor& row)
        : juce::AudioParameterChoice(id, toJuce(row.name), choiceLabels(row), ostrel::defaultChoiceIndex(row)),
          descriptor(row)
    {
    }

    juce::String getText(float normalised, int maximumLength) const override
    {
        const float held = convertTo0to1(convertFrom0to1(normalised));
        return limited(ostrel::formatValue(descriptor, held), maximumLength);
    }

  private:
    const ostrel::ParameterDescriptor& descriptor; // a row of the static catalogue
};

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ostrel::ParameterDescriptor& row)
{
    const juce::ParameterID id{toJuce(row.key), kParameterVersionHint};
    if (row.discrete)
        return std::make_unique<CatalogueChoice>(id, row);

    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction(
        [&row](float value, int maximumLength) { return limited(ostrel::formatValue(row, value), maximumLength); });
    return std::make_unique<juce::AudioParameterFloat>(id, toJuce(row.name), juce::NormalisableRange<float>(0.0f, 1.0f),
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
