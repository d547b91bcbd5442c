// Choice parameters whose change switches a signal path do not jump from one path to the other
// at the middle of their ramp: the engine mode's character gains and the compressor's character
// move from the old path to the new one over the ramp (a smoothstep of its progress).
#include "synth/Engine.h"

#include <algorithm>

namespace ostrel
{
namespace
{

float smoothstep(float x) noexcept
{
    return x * x * (3.0f - 2.0f * x);
}

struct ModeGains
{
    float classic = 0.0f;
    float body = 0.0f;
};

// The classic and body gains of a mode; Modern's come from the classic blend (as derived).
ModeGains gainsOf(mapping::EngineMode mode, const VoiceSettings& s) noexcept
{
    switch (mode)
    {
    case mapping::EngineMode::Classic:
        return {1.0f, 0.0f};
    case mapping::EngineMode::Hybrid:
        return {0.0f, 1.0f};
    case mapping::EngineMode::Modern:
        break;
    }
    return {s.classicGain, s.bodyGain};
}

// Share of the new path: from where the crossfade (re)started up to 1 as its ramp ends.
float crossfadeShare(std::uint32_t remaining, std::uint32_t length, float startShare) noexcept
{
    const float progress = 1.0f - static_cast<float>(remaining) / static_cast<float>(length);
    return startShare + (1.0f - startShare) * smoothstep(std::clamp(progress, 0.0f, 1.0f));
}

} // namespace

void Engine::beginPathCrossfade(std::uint32_t index, float target) noexcept
{
    if (index == parameterIndex(ParameterId::SynthMode))
    {
        const float current = currentParameters[index];
        if (modeCrossfade.running || mapping::engineMode(target) != mapping::engineMode(current))
        {
            const ModeGains from = gainsOf(voiceSettings.mode, voiceSettings);
            modeCrossfade = {true, std::max(1u, smoothingRemaining[index]), from.classic, from.body};
        }
    }
    else if (index == parameterIndex(ParameterId::DynamicsMode))
    {
        const auto to = static_cast<CompressorMode>(mapping::compressorModeIndex(target));
        const float share = compressorCrossfade.running ? chainSettings.newCompressorShare : 1.0f;
        compressorCrossfade.length = std::max(1u, smoothingRemaining[index]);
        if (to == compressor.mode)
        {
            // Towards the character already coming in: the crossfade goes on from where it is.
            compressorCrossfade.startShare = share;
        }
        else if (compressorCrossfade.running && to == outgoingCompressor.mode)
        {
            // Back to the one going out: the two swap roles.
            std::swap(compressor, outgoingCompressor);
            compressorCrossfade.startShare = 1.0f - share;
        }
        else if (compressorCrossfade.running)
        {
            // A third character while two crossfade: the one coming in takes it over, its detector
            // going on, and comes in on from where it is; the one going out goes on going out.
            compressor.mode = to;
            compressorCrossfade.startShare = share;
        }
        else
        {
            outgoingCompressor = compressor;
            compressor.mode = to;
            compressorCrossfade.running = true;
            compressorCrossfade.startShare = 0.0f;
        }
    }
}

CompressorMode Engine::configuredCompressorMode() const noexcept
{
    // While crossfading, the compressor already has the new character (the value passes others).
    if (compressorCrossfade.running)
        return compressor.mode;
    return static_cast<CompressorMode>(
        mapping::compressorModeIndex(currentParameters[parameterIndex(ParameterId::DynamicsMode)]));
}

void Engine::followPathCrossfades() noexcept
{
    if (modeCrossfade.running)
    {
        if (smoothingRemaining[parameterIndex(ParameterId::SynthMode)] == 0)
        {
            modeCrossfade.running = false;
        }
        else
        {
            // Towards the ramp's target, whatever mode the value passes on the way.
            const float target = patch.parameters[parameterIndex(ParameterId::SynthMode)];
            const ModeGains to = gainsOf(mapping::engineMode(target), voiceSettings);
            const float share = crossfadeShare(smoothingRemaining[parameterIndex(ParameterId::SynthMode)],
                                               modeCrossfade.length, 0.0f);
            voiceSettings.mode = mapping::EngineMode::Modern; // the general form: classic and body gains
            voiceSettings.classicGain =
                modeCrossfade.fromClassic + (to.classic - modeCrossfade.fromClassic) * share;
            voiceSettings.bodyGain = modeCrossfade.fromBody + (to.body - modeCrossfade.fromBody) * share;
        }
    }
    if (compressorCrossfade.running)
    {
        if (smoothingRemaining[parameterIndex(ParameterId::DynamicsMode)] == 0)
        {
            compressorCrossfade.running = false;
        }
        else
        {
            chainSettings.compressorCrossfading = true;
            chainSettings.newCompressorShare =
                crossfadeShare(smoothingRemaining[parameterIndex(ParameterId::DynamicsMode)],
                               compressorCrossfade.length, compressorCrossfade.startShare);
        }
    }
}

} // namespace ostrel
