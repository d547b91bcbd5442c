#pragma once

#include "synth/Engine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel
{

// Reaches the engine's private parts for white-box checks.
struct EngineTestAccess
{
    static Engine::Voice& voice(Engine& engine, std::size_t index) { return engine.voices[index]; }
    static Engine::Voice& chooseVoice(Engine& engine, std::int16_t note) { return engine.chooseVoice(note); }
    static void trigger(Engine& engine, const Event& event) { engine.trigger(event); }
    static void release(Engine& engine, const Event& event) { engine.release(event); }
    static Engine::VoiceOutput renderVoice(Engine& engine, Engine::Voice& voice)
    {
        return engine.renderVoice(voice);
    }
    static std::uint32_t renderVoiceRun(Engine& engine, Engine::Voice& voice, std::uint32_t count,
                                        Engine::VoiceOutput* out)
    {
        return engine.renderVoiceRun(voice, count, out);
    }
    static float processCharacter(Engine& engine, float x) { return engine.processCharacter(x); }
    static float scaleSnappedNote(const Engine& engine, float note) { return engine.scaleSnappedNote(note); }
    static const VoiceSettings& voiceSettings(const Engine& engine) { return engine.voiceSettings; }
    static const ChainSettings& chainSettings(const Engine& engine) { return engine.chainSettings; }
    static float currentParameter(const Engine& engine, ParameterId id)
    {
        return engine.currentParameter(id);
    }
    static std::uint32_t rampRemaining(const Engine& engine, ParameterId id)
    {
        return engine.smoothingRemaining[parameterIndex(id)];
    }
    static std::uint32_t activeSmoothers(const Engine& engine) { return engine.activeSmoothers; }
    static std::uint32_t silentSamples(const Engine& engine) { return engine.silentSamples; }
    static float omniBend(const Engine& engine) { return engine.omniBend; }
    static float channelBend(const Engine& engine, std::size_t channel)
    {
        return engine.channelBend[channel - 1];
    }
    static StateVariableResonator& knockResonator(Engine& engine) { return engine.knockResonator; }
    static AnalogCompressor& compressor(Engine& engine) { return engine.compressor; }
    static TapeModel& tape(Engine& engine) { return engine.tape; }
    static DcBlocker& outputDcBlocker(Engine& engine) { return engine.outputDcBlocker; }
    static const LookaheadLimiter& mainLimiter(const Engine& engine) { return engine.mainLimiter; }
    static const LookaheadLimiter& subLimiter(const Engine& engine) { return engine.subLimiter; }
    static const OnePole& presenceFilter(const Engine& engine) { return engine.presenceFilter; }
    static bool configurationDirty(const Engine& engine) { return engine.configurationDirty; }
    static void updateIfDirty(Engine& engine)
    {
        if (engine.configurationDirty)
            engine.updateProcessingConfiguration();
    }
};

Event noteOn(std::uint32_t offset, std::int16_t note, float velocity = 1.0f, float accent = 0.0f,
             std::uint16_t channel = 0);
Event noteOff(std::uint32_t offset, std::int16_t note, std::uint16_t channel = 0);
Event parameterChange(std::uint32_t offset, ParameterId id, float value);
Event eventOf(EventKind kind, std::uint32_t offset, float value, std::uint16_t channel = 0);

// A host transport playing at 120 bpm, at `sample` of a 48 kHz session.
constexpr double kSamplesPerQuarterAt120 = 24000.0;
inline TransportSnapshot playingAt120(std::uint32_t sample)
{
    TransportSnapshot t;
    t.playing = true;
    t.bpm = 120.0;
    t.ppqPosition = sample / kSamplesPerQuarterAt120;
    return t;
}

// Everything one render produced, one vector per output channel.
struct Rendered
{
    std::vector<float> mainLeft;
    std::vector<float> mainRight;
    std::vector<float> cleanSub;
    std::vector<float> character;
    std::vector<float> transient;
};

// Owns a prepared engine (on the heap: it is large) and renders through `process` in blocks,
// with events placed at absolute sample positions.
class EngineHarness
{
  public:
    explicit EngineHarness(double sampleRate = 48000.0, std::uint32_t blockSize = 512,
                           Quality quality = Quality::Standard);

    Engine& engine() { return *engineInstance; }

    // Replaces the patch (must be valid) and keeps the preparation.
    void setPatch(const PatchState& patch);
    void setParameterNow(ParameterId id, float value);

    // Renders `frames` samples continuing from the previous render; event offsets count from
    // the start of this call. Input, when given, must hold at least `frames` samples.
    Rendered render(std::uint32_t frames, const std::vector<Event>& events = {},
                    const std::vector<float>* inputLeft = nullptr,
                    const std::vector<float>* inputRight = nullptr, const TransportSnapshot& transport = {});

    std::uint32_t blockSize() const { return block; }

  private:
    std::unique_ptr<Engine> engineInstance;
    std::uint32_t block;
    double rate;
};

// 64-bit FNV-1a over the bit patterns of the samples.
std::uint64_t hashSamples(const std::vector<float>& samples, std::uint64_t seed = 0xcbf29ce484222325ull);

// Pitch from the upward zero crossings of a signal in [begin, end) (linearly interpolated).
double zeroCrossingFrequency(const std::vector<float>& signal, std::size_t begin, std::size_t end,
                             double sampleRate);

std::size_t firstIndexAbove(const std::vector<float>& signal, float threshold);

} // namespace ostrel
