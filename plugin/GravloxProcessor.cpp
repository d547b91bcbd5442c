#include "plugin/GravloxProcessor.h"

#include "plugin/ParameterLayout.h"
#include "plugin/StateParameterNotification.h"
#include "plugin/Utf8Text.h"

#include <algorithm>
#include <cmath>

namespace
{

using gravlox::toJuce;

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
    // The only lookups by key: from here on parameters are reached by ParameterId, and their
    // changes arrive with the parameter's index (the tree adds them in catalogue order).
    for (const auto& row : ostrel::kDescriptors)
    {
        auto* parameter = parameters.getParameter(toJuce(row.key));
        jassert(parameter != nullptr && parameter->getParameterIndex() == static_cast<int>(row.id));
        parameterTable[ostrel::parameterIndex(row.id)] = parameter;
        parameter->addListener(this);
    }

    for (const auto& row : ostrel::kDescriptors)
    {
        const gravlox::ParameterValue initial{parameter(row.id).getValue(), patchGeneration};
        const auto index = ostrel::parameterIndex(row.id);
        hostParameterValues[index].store(initial);
        engine.setParameter(row.id, initial.value, 0);
        appliedParameterValues[index].store(initial);
    }
}

GravloxProcessor::~GravloxProcessor()
{
    for (auto* parameter : parameterTable)
        parameter->removeListener(this);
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

// Called by the parameter itself, on whichever thread changed it. Only the parameter's own
// listener lock is involved: the parameter tree's listener list and its lock are not on this
// path. The value recorded is the one the parameter holds (a choice snaps to its nearest
// choice, stored as index / (choices - 1)), so that the host shows what the engine plays.
void GravloxProcessor::parameterValueChanged(int parameterIndex, float newValue)
{
    if (parameterIndex < 0 || static_cast<std::size_t>(parameterIndex) >= ostrel::kParameterCount)
        return;
    if (!std::isfinite(newValue))
        return;
    const auto index = static_cast<std::size_t>(parameterIndex);
    const auto& row = ostrel::kDescriptors[index];
    recordParameterChange(index, row.discrete ? parameterTable[index]->getValue() : newValue);
}

void GravloxProcessor::recordParameterChange(std::size_t index, float normalised) noexcept
{
    if (!std::isfinite(normalised))
        return;
    const float value = ostrel::clampNormalized(normalised);

    const auto& notification = gravlox::stateParameterNotification();
    const bool causedBySubmission = notification.processor == this && notification.parameterIndex == index &&
                                    std::abs(notification.value - value) <= 1.0e-6f;
    const std::uint32_t generation =
        causedBySubmission ? notification.generation : parameterGeneration.load(std::memory_order_acquire);

    hostParameterValues[index].store({value, generation});
}

bool GravloxProcessor::audition(int note, bool on) noexcept
{
    ostrel::Event event;
    event.kind = on ? ostrel::EventKind::NoteOn : ostrel::EventKind::NoteOff;
    event.note = static_cast<std::int16_t>(std::clamp(note, 0, 127));
    event.value = on ? 1.0f : 0.0f;
    return auditionQueue.push(event);
}

void GravloxProcessor::setLocalTransport(bool running, float bpm) noexcept
{
    localTempo.store(bpm);
    localTransportRunning.store(running);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GravloxProcessor();
}
