/*
 * Converts the host play head's report into a transport snapshot, filling in whichever of the
 * musical position and the sample time is missing from the other at the block's tempo.
 */
#include "plugin/HostTransport.h"

#include <cmath>

namespace gravlox
{

ostrel::TransportSnapshot transportFromHost(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                            double sampleRate) noexcept
{
    ostrel::TransportSnapshot transport;
    // With no report, the snapshot keeps its defaults.
    if (!position.hasValue())
        return transport;

    transport.playing = position->getIsPlaying();
    transport.looping = position->getIsLooping();
    if (const auto bpm = position->getBpm())
        transport.bpm = *bpm;
    if (const auto loop = position->getLoopPoints())
    {
        transport.loopStartPpq = loop->ppqStart;
        transport.loopEndPpq = loop->ppqEnd;
    }
    // Notes take their noise from their place on this timeline; before its start (pre-roll) too.
    const auto time = position->getTimeInSamples();
    if (time.hasValue())
        transport.timeInSamples = *time;

    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite(*ppq))
    {
        transport.ppqPosition = *ppq;
        if (!time.hasValue() && transport.bpm > 0.0)
        {
            // For example, ppq 2 at 120 BPM and 48 kHz gives 2 × 0.5 s × 48000 = 48000 samples;
            // the bound keeps the cast within int64.
            const double derived = std::round(*ppq * 60.0 / transport.bpm * sampleRate);
            if (std::abs(derived) < 9.0e18)
                transport.timeInSamples = static_cast<std::int64_t>(derived);
        }
        return transport;
    }
    if (time.hasValue() && sampleRate > 0.0)
    {
        // For example, sample 96000 at 48 kHz and 120 BPM is 2 s, which is 4 quarter notes.
        const double derived = static_cast<double>(*time) / sampleRate * transport.bpm / 60.0;
        if (std::isfinite(derived))
        {
            transport.ppqPosition = derived;
            return transport;
        }
    }
    transport.playing = false;
    return transport;
}

} // namespace gravlox
