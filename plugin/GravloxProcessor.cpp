#include "plugin/GravloxProcessor.h"

#include "plugin/ParameterLayout.h"
#include "plugin/StateParameterNotification.h"
#include "ui/editor/GravloxEditor.h"

#include <cmath>

namespace
{

using juce::AudioChannelSet;

// The LV2 wrapper of this framework version copies every input port before processing,
// connected or not, so an optional input bus that a host leaves unconnected crashes it.
// Loaded as LV2, the sidechain is therefore a required input.
bool sidechainEnabledByDefault()
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_LV2;
}

bool isDisabledMonoOrStereo(const AudioChannelSet& set)
{
    return set.isDisabled() || set == AudioChannelSet::mono() || set == AudioChannelSet::stereo();
}

juce::String toJuce(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// A choice parameter's value arrives as its index; everything else is already normalised.
// Clamped, so that a value outside its range never reaches a slot.
float normalisedHostValue(const ostrel::ParameterDescriptor& row, float hostValue)
{
    if (row.discrete && row.steps >= 2)
        return ostrel::clampNormalized(hostValue / static_cast<float>(row.steps - 1));
    return ostrel::clampNormalized(hostValue);
}

} // namespace

namespace gravlox
{
StateParameterNotification& stateParameterNotification() noexcept
{
    static thread_local StateParameterNotification record;
    return record;
}
} // namespace gravlox

juce::AudioProcessor::BusesProperties GravloxProcessor::busesProperties()
{
    return juce::AudioProcessor::BusesProperties()
        .withInput("Sidechain", AudioChannelSet::stereo(), sidechainEnabledByDefault())
        .withOutput("Main", AudioChannelSet::stereo(), true)
        .withOutput("Clean Sub", AudioChannelSet::stereo(), false)
        .withOutput("Character", AudioChannelSet::stereo(), false)
        .withOutput("Transient", AudioChannelSet::stereo(), false);
}

GravloxProcessor::GravloxProcessor()
    : juce::AudioProcessor(busesProperties()),
      parameters(*this, nullptr, "Gravlox", gravlox::createParameterLayout()),
      currentPatch(ostrel::PatchState::makeDefault())
{
    for (const auto& row : ostrel::kDescriptors)
        parameters.addParameterListener(toJuce(row.key), this);

    for (const auto& row : ostrel::kDescriptors)
    {
        auto* parameter = parameters.getParameter(toJuce(row.key));
        if (parameter == nullptr)
            continue;
        const gravlox::ParameterValue initial{parameter->getValue(), patchGeneration};
        const auto index = ostrel::parameterIndex(row.id);
        hostParameterValues[index].store(initial);
        engine.setParameter(row.id, initial.value, 0);
        appliedParameterValues[index].store(initial);
    }
}

GravloxProcessor::~GravloxProcessor()
{
    exportWorkers.cancelAndWait();
    for (const auto& row : ostrel::kDescriptors)
        parameters.removeParameterListener(toJuce(row.key), this);
}

bool GravloxProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    if (layout.outputBuses.isEmpty() || layout.getMainOutputChannelSet() != AudioChannelSet::stereo())
        return false;
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        if (!isDisabledMonoOrStereo(layout.outputBuses.getReference(bus)))
            return false;
    for (const auto& input : layout.inputBuses)
        if (!isDisabledMonoOrStereo(input))
            return false;
    return true;
}

void GravloxProcessor::parameterChanged(const juce::String& parameterID, float newValue)
{
    if (!std::isfinite(newValue))
        return;

    // Viewed in place: this may run on a host's audio thread, where nothing may allocate.
    const std::string_view key(parameterID.toRawUTF8(), parameterID.getNumBytesAsUTF8());
    const auto* row = ostrel::findParameter(key);
    if (row == nullptr)
        return;

    const auto index = ostrel::parameterIndex(row->id);
    const float value = normalisedHostValue(*row, newValue);

    const auto& notification = gravlox::stateParameterNotification();
    const bool causedBySubmission = notification.processor == this && notification.parameterIndex == index &&
                                    std::abs(notification.value - value) <= 1.0e-6f;
    const std::uint32_t generation =
        causedBySubmission ? notification.generation : parameterGeneration.load(std::memory_order_acquire);

    hostParameterValues[index].store({value, generation});
}

juce::AudioProcessorEditor* GravloxProcessor::createEditor()
{
    return new GravloxEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GravloxProcessor();
}
