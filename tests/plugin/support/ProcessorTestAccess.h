#pragma once

// What the processor's audio thread has applied, and the private paths tests drive directly.
// Read the applied state on the thread that runs processBlock, or while no block is running.
#include "plugin/GravloxProcessor.h"

#include <cstdint>

struct GravloxProcessorTestAccess
{
    static const ostrel::Engine& engine(const GravloxProcessor& p) noexcept { return p.engine; }
    static std::uint32_t appliedGeneration(const GravloxProcessor& p) noexcept { return p.appliedGeneration; }

    // The safety mute as a retained state sets it, without retaining anything.
    static void setOutputMuted(GravloxProcessor& p, bool muted) noexcept { p.outputMuted.store(muted); }
    static bool outputMuted(const GravloxProcessor& p) noexcept { return p.outputMuted.load(); }
    // The tempo as the last block published it.
    static void setCurrentTempo(GravloxProcessor& p, float bpm) noexcept { p.blockTempo.store(bpm); }
    // The sequencer position in beats as the last block published it (-1: stopped).
    static void setPlayhead(GravloxProcessor& p, double beats) noexcept { p.playhead.store(beats); }
    static void setPlayingStep(GravloxProcessor& p, int step) noexcept { p.patternStep.store(step); }
    // The meter's value without taking it, and a block's peak as the audio thread leaves it.
    static float outputPeak(const GravloxProcessor& p) noexcept { return p.outputPeak.load(); }
    static void setOutputPeak(GravloxProcessor& p, float peak) noexcept { p.outputPeak.store(peak); }
    // Takes the next editor note waiting for the audio thread, as a block would.
    static bool popAudition(GravloxProcessor& p, ostrel::Event& event) noexcept
    {
        return p.auditionQueue.pop(event);
    }
    // The parameter callback as a parameter calls it: its index and a normalised value.
    static void parameterValueChanged(GravloxProcessor& p, int index, float value)
    {
        p.parameterValueChanged(index, value);
    }
    // Empties the current patch's amplitude curve in place, as no submission could (a patch
    // with such a curve is refused): what an editor shows when the curve has no nodes.
    static void emptyAmplitudeCurve(GravloxProcessor& p)
    {
        const juce::ScopedLock lock(p.stateLock);
        p.currentPatch.amplitudeCurve = {};
    }
};
