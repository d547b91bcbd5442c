// Engine speed: one voice per sample, the character chain per base-rate sample, and whole
// 512-sample blocks at 48 kHz. "xRealTime" is how many times faster than real time.
#include "synth/Engine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ostrel
{

// Reaches the private per-sample operations.
struct EngineTestAccess
{
    // Forwards to Engine::trigger, so the benchmark can start a note without going through
    // process.
    static void trigger(Engine& engine, const Event& event) { engine.trigger(event); }
    // Returns a reference into the engine's voices without a bounds check, so the index must be
    // valid.
    static Engine::Voice& voice(Engine& engine, std::size_t index) { return engine.voices[index]; }
    // The per-sample benchmark counts one call as one sample of a single voice.
    static Engine::VoiceOutput renderVoice(Engine& engine, Engine::Voice& voice)
    {
        return engine.renderVoice(voice);
    }
    // Sends one base-rate sample through the engine's character chain.
    static float processCharacter(Engine& engine, float x) { return engine.processCharacter(x); }
};

namespace
{

constexpr double kSampleRate = 48000.0;
constexpr std::uint32_t kBlock = 512;

Event noteOn(std::uint32_t offset, std::int16_t note)
{
    // The note starts at the given sample offset, with value 1.0.
    Event e;
    e.kind = EventKind::NoteOn;
    e.sampleOffset = offset;
    e.note = note;
    e.value = 1.0f;
    return e;
}

// The engine is prepared before setState, at 48 kHz with 512-sample blocks. voiceMode 0 is used
// for one voice, and the callers pass 1.0 when more than one voice should sound.
std::unique_ptr<Engine> preparedEngine(Quality quality, float voiceMode = 0.0f)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare({kSampleRate, kBlock, quality});
    auto patch = std::make_unique<PatchState>(PatchState::makeDefault());
    // Only the voice mode differs from the default patch.
    patch->parameters[parameterIndex(ParameterId::SynthVoiceMode)] = voiceMode;
    engine->setState(*patch, nullptr);
    return engine;
}

// Reports samples as items, and xRealTime as seconds of audio rendered per second of wall time.
// For example, 10000 blocks of 512 samples in 1 s of wall time is 5120000 / 48000, about 107 ×
// real time.
void reportRealTime(benchmark::State& state, double samplesPerIteration)
{
    state.SetItemsProcessed(
        static_cast<std::int64_t>(static_cast<double>(state.iterations()) * samplesPerIteration));
    state.counters["xRealTime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * samplesPerIteration / kSampleRate,
                           benchmark::Counter::kIsRate);
}

void renderVoicePerSample(benchmark::State& state)
{
    auto engine = preparedEngine(Quality::Standard);
    Engine::Voice& voice = EngineTestAccess::voice(*engine, 0);
    std::uint32_t sample = 0;
    for (auto _ : state)
    {
        // The post-increment makes the first iteration trigger. After that, a new note on 36
        // starts every 48000 calls, one second of audio, so the voice never decays to silence.
        if (sample++ % 48000 == 0)
            EngineTestAccess::trigger(*engine, noteOn(0, 36));
        const Engine::VoiceOutput out = EngineTestAccess::renderVoice(*engine, voice);
        benchmark::DoNotOptimize(out);
    }
    reportRealTime(state, 1.0);
}
BENCHMARK(renderVoicePerSample);

void processCharacterPerSample(benchmark::State& state)
{
    auto engine = preparedEngine(static_cast<Quality>(state.range(0)));
    std::uint32_t n = 0;
    for (auto _ : state)
    {
        // A 0.5-amplitude sine whose phase restarts every 48000 samples, so the float argument
        // stays small and the input repeats exactly.
        const float x = 0.5f * std::sin(0.0065f * static_cast<float>(n++ % 48000));
        benchmark::DoNotOptimize(EngineTestAccess::processCharacter(*engine, x));
    }
    reportRealTime(state, 1.0);
}
BENCHMARK(processCharacterPerSample)
    ->Arg(static_cast<int>(Quality::Standard))
    ->Arg(static_cast<int>(Quality::Ultra))
    ->ArgName("quality");

// Whole blocks with `voices` sounding: new notes every half second keep them all busy.
void processBlocks(benchmark::State& state)
{
    const auto voices = static_cast<std::uint32_t>(state.range(0));
    const auto quality = static_cast<Quality>(state.range(1));
    // With more than one voice, voice mode 1.0 lets the notes sound together.
    auto engine = preparedEngine(quality, voices > 1 ? 1.0f : 0.0f);
    std::vector<float> left(kBlock), right(kBlock), sub(kBlock), character(kBlock), transient(kBlock);
    OutputBuses buses;
    buses.main = {left.data(), right.data(), kBlock};
    // The mono buses point both channels at the same buffer.
    buses.cleanSub = {sub.data(), sub.data(), kBlock};
    buses.character = {character.data(), character.data(), kBlock};
    buses.transient = {transient.data(), transient.data(), kBlock};
    std::vector<Event> notes;
    // The notes are spaced 7 samples apart with pitches 36, 39, …, up to 57 for eight voices, so
    // no two notes collide.
    for (std::uint32_t v = 0; v < voices; ++v)
        notes.push_back(noteOn(v * 7, static_cast<std::int16_t>(36 + 3 * v)));
    const TransportSnapshot transport;
    // Integer division gives 24000 / 512 = 46 blocks, so notes restart every 23552 samples, about
    // 0.49 s. The first block triggers because block starts at 0.
    const std::uint32_t blocksPerRetrigger = 24000 / kBlock;
    std::uint32_t block = 0;
    for (auto _ : state)
    {
        const bool retrigger = block++ % blocksPerRetrigger == 0;
        // Blocks between retriggers pass an empty span, so those blocks time only the rendering.
        engine->process(buses, retrigger ? std::span<const Event>(notes) : std::span<const Event>{},
                        transport, {});
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    reportRealTime(state, static_cast<double>(kBlock));
}
BENCHMARK(processBlocks)
    ->ArgNames({"voices", "quality"})
    ->ArgsProduct({{1, 8},
                   {static_cast<int>(Quality::Preview), static_cast<int>(Quality::Standard),
                    static_cast<int>(Quality::Ultra)}});

} // namespace
} // namespace ostrel
