// processBlock at 48 kHz in 256-sample blocks with the default patch and its 16-step pattern
// running against a playing host transport, and Engine::process alone with the same
// parameters, transport and blocks: the difference is the processor's own share.
// "xRealTime" is how many times faster than real time.
#include "plugin/GravloxProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 256;
constexpr double kBpm = 120.0;

class PlayingHost final : public juce::AudioPlayHead
{
  public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(true);
        info.setBpm(kBpm);
        info.setTimeInSamples(position);
        info.setPpqPosition(static_cast<double>(position) / kSampleRate * kBpm / 60.0);
        return info;
    }

    std::int64_t position = 0;
};

void setSequencerOn(GravloxProcessor& processor)
{
    auto* sequencer = &processor.parameter(ostrel::ParameterId::SequencerEnabled);
    sequencer->setValueNotifyingHost(1.0f);
}

void reportRealTime(benchmark::State& state)
{
    const double seconds = static_cast<double>(state.iterations()) * kBlock / kSampleRate;
    state.counters["xRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_ProcessBlock(benchmark::State& state)
{
    auto processor = std::make_unique<GravloxProcessor>();
    PlayingHost host;
    processor->setPlayHead(&host);
    setSequencerOn(*processor);
    processor->prepareToPlay(kSampleRate, kBlock);

    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor->processBlock(buffer, midi);
        host.position += kBlock;
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[kBlock - 1]);
    }
    reportRealTime(state);
}
BENCHMARK(BM_ProcessBlock);

// The engine with the values the processor gives it: its host parameters' values.
void BM_EngineProcess(benchmark::State& state)
{
    auto processor = std::make_unique<GravloxProcessor>();
    setSequencerOn(*processor);
    auto engine = std::make_unique<ostrel::Engine>();
    const auto& parameters = processor->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        engine->setParameter(static_cast<ostrel::ParameterId>(i), parameters[i]->getValue(), 0);
    engine->prepare({kSampleRate, kBlock, ostrel::Quality::Standard});

    std::vector<float> left(kBlock), right(kBlock);
    ostrel::OutputBuses buses;
    buses.main = {left.data(), right.data(), kBlock};
    ostrel::TransportSnapshot transport;
    transport.playing = true;
    transport.bpm = kBpm;
    std::int64_t position = 0;
    for (auto _ : state)
    {
        transport.ppqPosition = static_cast<double>(position) / kSampleRate * kBpm / 60.0;
        transport.timeInSamples = position;
        engine->process(buses, {}, transport, {});
        position += kBlock;
        benchmark::DoNotOptimize(left[kBlock - 1]);
    }
    reportRealTime(state);
}
BENCHMARK(BM_EngineProcess);

} // namespace
