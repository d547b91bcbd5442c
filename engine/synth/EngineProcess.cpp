// The block loop: event merge, parameter ramps, input trigger, voices, character chain,
// output stage and the phase-aligned stems.
#include "synth/Engine.h"

#include "dsp/Avx2Clone.h"
#include "dsp/DspMath.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace ostrel
{
namespace
{

constexpr float kBendLimitSemitones = 48.0f;
constexpr float kInputEnvelopeDecay = 0.995f;
constexpr float kInputTriggerThreshold = 0.16f;
constexpr float kTransientIntoCharacter = 0.32f;
constexpr float kSilenceThreshold = 0.000001f;
constexpr double kRampSeconds = 0.002;

void writeSample(const StereoBus& bus, std::uint32_t i, float value) noexcept
{
    if (i >= bus.frames)
        return;
    if (bus.left != nullptr)
        bus.left[i] = value;
    if (bus.right != nullptr)
        bus.right[i] = value;
}

void zeroBus(const StereoBus& bus, std::uint32_t frames) noexcept
{
    const std::uint32_t n = std::min(frames, bus.frames);
    if (bus.left != nullptr)
        std::fill_n(bus.left, n, 0.0f);
    if (bus.right != nullptr && bus.right != bus.left)
        std::fill_n(bus.right, n, 0.0f);
}

constexpr auto kSettingsGroups = [] {
    std::array<std::uint32_t, kParameterCount> groups{};
    for (std::size_t p = 0; p < kParameterCount; ++p)
        groups[p] = settingsGroupsOf(static_cast<ParameterId>(p));
    return groups;
}();

bool switchesPath(std::uint32_t index) noexcept
{
    return index == parameterIndex(ParameterId::SynthMode) || index == parameterIndex(ParameterId::DynamicsMode);
}

bool isLoud(float x) noexcept
{
    return !(std::fabs(x) < kSilenceThreshold); // NaN counts as loud
}

} // namespace

void Engine::process(const OutputBuses& buses, std::span<const Event> incoming,
                     const TransportSnapshot& transport, AudioBlock input) noexcept
{
    const std::uint32_t frames = std::min(maximumBlockSize, buses.main.frames);
    if (frames == 0 || buses.main.left == nullptr || buses.main.right == nullptr)
        return;

    // The timeline wraps like the clock: only differences between positions matter.
    blockPosition = transport.playing ? static_cast<std::uint64_t>(transport.timeInSamples) : ownClock;
    blockClock = ownClock;
    ownClock += frames;

    const std::uint32_t eventCount = collectBlockEvents(incoming, transport, frames);
    if (configurationDirty)
        updateProcessingConfiguration();

    if (canSkipBlock(eventCount, input, frames))
    {
        writeSilence(buses, frames);
        return;
    }
    renderFrames(buses, frames, eventCount, input);
    if (handingOver())
        mixHandOver(buses, frames);
}

void Engine::renderFrames(const OutputBuses& buses, std::uint32_t frames, std::uint32_t eventCount,
                          AudioBlock input) noexcept
{
    // Events, ramps and the input are taken sample by sample; voices, the character chain and the
    // output stage follow in runs of samples that share their settings and voices.
    run.count = 0;
    std::uint32_t nextEvent = 0;
    const bool hissAudible = tapeHissAudible();
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        bool eventHere = false;
        while (nextEvent < eventCount && events[nextEvent].sampleOffset == i)
        {
            finishRun(buses);
            dispatch(events[nextEvent++]);
            eventHere = true;
        }

        const RampStep ramps = advanceRamps();
        const bool rampRan = ramps.ran;
        const std::uint64_t controlPhase = (blockClock + i) % kControlInterval;
        if (configurationDirty)
        {
            finishRun(buses);
            updateProcessingConfiguration();
            rampedGroups = 0;
            rampStarted = false;
            outputGain.stop();
        }
        else if (rampRan && (ramps.perSample || ramps.ended || rampStarted || controlPhase == 0))
        {
            finishRun(buses);
            const float appliedGain = outputGain.active() ? outputGain.current() : chainSettings.outputGain;
            updateSettings(rampedGroups);
            rampedGroups = 0;
            rampStarted = false;
            // Between control-rate updates the output gain moves sample by sample, to the value its
            // ramp reaches on the last sample before the next update; a standard ramp's settings
            // follow every sample anyway.
            const std::size_t level = parameterIndex(ParameterId::OutputLevel);
            if (ramps.perSample || smoothingRemaining[level] == 0 || smoothingPerSample[level])
            {
                outputGain.stop();
            }
            else
            {
                const auto samples = std::min(static_cast<std::uint32_t>(kControlInterval - controlPhase),
                                              smoothingRemaining[level] + 1);
                const float reached =
                    currentParameters[level] + smoothingStep[level] * static_cast<float>(samples - 1);
                outputGain.start(appliedGain, dbToGain(mapping::outputLevelDb(reached)), samples);
            }
        }

        // The engine goes idle on the sample its silence reaches the idle length, and wakes on the
        // sample something happens: where the host's blocks fall changes nothing.
        if (silentSamples >= kIdleAfterSilentSamples - run.count && !eventHere && !rampRan && !hissAudible &&
            !inputAbove && inputSilentAt(input, i))
        {
            finishRun(buses);
            if (silentSamples >= kIdleAfterSilentSamples)
            {
                skipSample(buses, i);
                continue;
            }
        }

        if (readInput(input, i))
        {
            finishRun(buses);
            triggerFromInput(i);
        }
        if (run.count > 0 && inputPresent != run.keyed)
            finishRun(buses);

        if (run.count == 0)
        {
            run.start = i;
            run.keyed = inputPresent;
        }
        run.key[run.count++] = lastInputSample;
        if (run.count == kMaxRunLength)
            finishRun(buses);
    }
    finishRun(buses);
}

OSTREL_AVX2_CLONE
void Engine::finishRun(const OutputBuses& buses) noexcept
{
    const std::uint32_t count = run.count;
    if (count == 0)
        return;
    run.count = 0;

    // Voices in index order, so every sample's sums add them in the same order as ever.
    std::array<float, kMaxRunLength> sumSub{};
    std::array<float, kMaxRunLength> sumCharacter{};
    std::array<float, kMaxRunLength> sumTransient{};
    run.voiceActive.fill(false);
    std::array<VoiceOutput, kMaxRunLength> voiceOut;
    for (Voice& voice : voices)
    {
        const std::uint32_t rendered = renderVoiceRun(voice, count, voiceOut.data());
        for (std::uint32_t r = 0; r < rendered; ++r)
        {
            sumSub[r] += voiceOut[r].sub;
            sumCharacter[r] += voiceOut[r].character;
            sumTransient[r] += voiceOut[r].transient;
            // Active after the sample: all but the last rendered one, which ended the voice if it stopped.
            run.voiceActive[r] = run.voiceActive[r] || r + 1 < rendered || voice.active;
        }
    }
    for (std::uint32_t r = 0; r < count; ++r)
    {
        run.subPath[r] = subDelay.process(sumSub[r]);
        run.transientPath[r] = transientDelay.process(sumTransient[r]);
        run.characterInput[r] = sumTransient[r] * kTransientIntoCharacter + sumCharacter[r];
    }
    processCharacterRun(run.characterInput.data(), run.character.data(), count,
                        run.keyed ? run.key.data() : nullptr);

    const ChainSettings& s = chainSettings;
    std::array<float, kMaxRunLength> main;
    for (std::uint32_t r = 0; r < count; ++r)
    {
        const float mix = (s.subMixGain * run.subPath[r] + run.character[r]) + run.transientPath[r];
        main[r] = outputDcBlocker.process(mix);
    }
    // The normaliser keeps the clipper's small-signal gain near 1 at every drive.
    for (std::uint32_t r = 0; r < count; ++r)
        main[r] = fastTanh(main[r] * s.clipDrive) / s.clipNormalizer;

    if (outputGain.active())
    {
        for (std::uint32_t r = 0; r < count; ++r)
            main[r] = outputGain.next() * main[r];
    }
    else
    {
        for (std::uint32_t r = 0; r < count; ++r)
            main[r] = s.outputGain * main[r];
    }
    mainLimiter.processBlock(main.data(), main.data(), count);
    // Stem limiters are disabled: pure delays matching the main limiter's lookahead.
    std::array<float, kMaxRunLength> subStem;
    std::array<float, kMaxRunLength> characterStem;
    std::array<float, kMaxRunLength> transientStem;
    subLimiter.processBlock(run.subPath.data(), subStem.data(), count);
    characterLimiter.processBlock(run.character.data(), characterStem.data(), count);
    transientLimiter.processBlock(run.transientPath.data(), transientStem.data(), count);

    // The state this loop carries is kept in locals: stores to the host's buffers could change the
    // members as far as the compiler knows.
    DcBlocker characterBlocker = characterDcBlocker;
    std::uint32_t silent = silentSamples;
    const std::uint32_t start = run.start;
    for (std::uint32_t r = 0; r < count; ++r)
    {
        const std::uint32_t i = start + r;
        const float y = std::isfinite(main[r]) ? main[r] : 0.0f;
        buses.main.left[i] = y;
        buses.main.right[i] = y;

        characterStem[r] = characterBlocker.process(characterStem[r]);
        writeSample(buses.cleanSub, i, subStem[r]);
        writeSample(buses.character, i, characterStem[r]);
        writeSample(buses.transient, i, transientStem[r]);

        const bool loud = isLoud(y) || isLoud(subStem[r]) || isLoud(characterStem[r]) || isLoud(transientStem[r]);
        if (loud || run.voiceActive[r])
            silent = 0;
        else if (silent < std::numeric_limits<std::uint32_t>::max())
            ++silent;
    }
    characterDcBlocker = characterBlocker;
    // The counter started again within the run only if something was heard.
    if (static_cast<std::uint64_t>(silent) < static_cast<std::uint64_t>(silentSamples) + count)
        soundSinceReset = true;
    silentSamples = silent;
}

std::uint32_t Engine::collectBlockEvents(std::span<const Event> incoming, const TransportSnapshot& transport,
                                         std::uint32_t frames) noexcept
{
    const std::uint32_t lastFrame = frames - 1;
    std::uint32_t count = 0;
    for (const Event& event : incoming)
    {
        if (count == events.size())
            break;
        events[count] = event;
        events[count].sampleOffset = std::min(event.sampleOffset, lastFrame);
        ++count;
    }
    // Queued changes that do not fit are dropped; their targets are already in the patch.
    for (std::uint32_t q = 0; q < pendingCount && count < events.size(); ++q)
    {
        events[count] = pendingParameters[q];
        events[count].sampleOffset = std::min(events[count].sampleOffset, lastFrame);
        ++count;
    }
    pendingCount = 0;

    // The switch takes effect in the block its change arrives in: its ramp has not started yet, but
    // the patch already holds the new value, so a pattern started together with it plays its first step.
    if (mapping::sequencerRuns(patch.parameters[parameterIndex(ParameterId::SequencerEnabled)]))
    {
        PatternState pattern = patternAsPlayed(patch.pattern, currentParameters);
        pattern.enabled = true;

        std::array<Event, kMaxEventsPerBlock> patternEvents{};
        const std::size_t written = sequencer.collectEvents(pattern, transport, frames, patternEvents);
        const std::size_t room = events.size() - count;
        const std::size_t taken = std::min({written, room, patternEvents.size()});
        for (std::size_t k = 0; k < taken; ++k)
            events[count++] = patternEvents[k];
    }
    else
    {
        sequencer.pause();
    }
    // Before this block's events: a note on of the pattern at its first sample starts afresh.
    releaseHeldPatternNotes(sequencer.abandonedSteps());

    sortEventsByOffset(std::span<Event>(events.data(), count));
    return count;
}

// The whole block at once: what skipping each of its samples in turn would do.
bool Engine::canSkipBlock(std::uint32_t eventCount, const AudioBlock& input,
                          std::uint32_t frames) const noexcept
{
    if (eventCount != 0 || activeSmoothers != 0 || silentSamples < kIdleAfterSilentSamples || inputAbove ||
        handingOver() || tapeHissAudible())
        return false;
    for (std::uint32_t i = 0; i < std::min(input.frames, frames); ++i)
        if (!inputSilentAt(input, i))
            return false;
    return true;
}

// Hiss is audible even in silence.
bool Engine::tapeHissAudible() const noexcept
{
    return currentParameters[parameterIndex(ParameterId::TapeHiss)] > 0.0f &&
           currentParameters[parameterIndex(ParameterId::TapeAmount)] > 0.0f;
}

bool Engine::inputSilentAt(const AudioBlock& input, std::uint32_t i) noexcept
{
    if (i >= input.frames || input.inputLeft == nullptr)
        return true;
    // NaN counts as sound.
    return input.inputLeft[i] == 0.0f && (input.inputRight == nullptr || input.inputRight[i] == 0.0f);
}

// An idle sample: zeros out, and no state moves (as in writeSilence).
void Engine::skipSample(const OutputBuses& buses, std::uint32_t i) noexcept
{
    buses.main.left[i] = 0.0f;
    buses.main.right[i] = 0.0f;
    writeSample(buses.cleanSub, i, 0.0f);
    writeSample(buses.character, i, 0.0f);
    writeSample(buses.transient, i, 0.0f);
    lastInputSample = 0.0f;
    inputPresent = false;
}

void Engine::dispatch(const Event& event) noexcept
{
    switch (event.kind)
    {
    case EventKind::NoteOn:
        trigger(event);
        break;
    case EventKind::NoteOff:
        release(event);
        break;
    case EventKind::PitchBend:
    {
        if (std::isnan(event.value))
            break;
        const float bend = std::clamp(event.value, -kBendLimitSemitones, kBendLimitSemitones);
        if (event.channel >= 1 && event.channel <= 16)
        {
            channelBend[event.channel - 1u] = bend;
        }
        else
        {
            omniBend = bend;
            refreshKnock(); // the knock follows the omni bend
        }
        break;
    }
    case EventKind::Slide:
        sustainSlidingNote(event);
        break;
    case EventKind::Pressure:
        if (std::isnan(event.value))
            break;
        for (Voice& voice : voices)
            if (voice.active && voice.fadeRemaining == 0)
                voice.accentGain = 1.0f + 0.5f * clampNormalized(event.value);
        break;
    case EventKind::Parameter:
        if (event.parameter < kParameterCount && !std::isnan(event.value))
            startRamp(event.parameter, clampNormalized(event.value), event.rampSamples);
        break;
    case EventKind::PatternRelease:
        releaseHeldPatternNotes(~std::uint64_t{0});
        break;
    }
}

void Engine::startRamp(std::uint32_t index, float target, std::uint32_t rampSamples) noexcept
{
    patch.parameters[index] = target;
    if (smoothingRemaining[index] == 0)
        ++activeSmoothers;
    auto steps = std::max(static_cast<std::uint32_t>(sampleRate * kRampSeconds), 1u);
    // A path crossfade moves its gains along its ramp on every sample, however long the ramp.
    smoothingPerSample[index] = rampSamples == 0 || switchesPath(index);
    steps = std::max(steps, rampSamples);
    rampingParameters |= std::uint64_t{1} << index;
    smoothingRemaining[index] = steps;
    smoothingStep[index] = (target - currentParameters[index]) / static_cast<float>(steps);
    rampStarted = true;
    // Last: a path crossfade takes its length from the ramp just set.
    beginPathCrossfade(index, target);
}

Engine::RampStep Engine::advanceRamps() noexcept
{
    RampStep step;
    if (activeSmoothers == 0)
        return step;
    step.ran = true;
    for (std::uint64_t ramping = rampingParameters; ramping != 0; ramping &= ramping - 1)
    {
        const auto p = static_cast<std::size_t>(std::countr_zero(ramping));
        currentParameters[p] += smoothingStep[p];
        rampedGroups |= kSettingsGroups[p];
        step.perSample = step.perSample || smoothingPerSample[p];
        if (--smoothingRemaining[p] == 0)
        {
            currentParameters[p] = patch.parameters[p];
            --activeSmoothers;
            rampingParameters &= ~(std::uint64_t{1} << p);
            step.ended = true;
        }
    }
    return step;
}

bool Engine::readInput(const AudioBlock& input, std::uint32_t i) noexcept
{
    if (i >= input.frames || input.inputLeft == nullptr)
    {
        lastInputSample = 0.0f;
        inputPresent = false;
        return false;
    }
    float x =
        input.inputRight != nullptr ? (input.inputLeft[i] + input.inputRight[i]) * 0.5f : input.inputLeft[i];
    // A non-finite input sample would poison the compressor's detector and the trigger envelope.
    if (!std::isfinite(x))
        x = 0.0f;
    inputCarriedSignal = inputCarriedSignal || x != 0.0f;
    inputPresent = inputCarriedSignal;
    lastInputSample = x;
    inputEnvelope = std::max(inputEnvelope * kInputEnvelopeDecay, std::fabs(x));
    const bool above = inputEnvelope > kInputTriggerThreshold;
    const bool crossed = above && !inputAbove;
    inputAbove = above;
    return crossed;
}

void Engine::triggerFromInput(std::uint32_t i) noexcept
{
    Event note;
    note.kind = EventKind::NoteOn;
    note.sampleOffset = i;
    note.note = 36;
    note.channel = 0;
    note.value = std::min(inputEnvelope, 1.0f);
    note.accent = 0.0f;
    trigger(note);
}

void Engine::writeSilence(const OutputBuses& buses, std::uint32_t frames) noexcept
{
    zeroBus(buses.main, frames);
    zeroBus(buses.cleanSub, frames);
    zeroBus(buses.character, frames);
    zeroBus(buses.transient, frames);
    lastInputSample = 0.0f;
    inputPresent = false;
}

} // namespace ostrel
