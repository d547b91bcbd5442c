// The same project sounds the same through the built VST3 and LV2. The LV2 always connects its
// sidechain port (usually to silence), the VST3 leaves its sidechain off unless a host routes
// something to it; a port that carries nothing must not change the sound, while a signal
// routed to it triggers notes and keys the compressor in both formats. The framework's LV2
// host also saves and restores the plug-in's state on every preparation, so a restored
// document must sound as it does after a save and a restore.
#include "support/HostedRender.h"

#include "model/ParameterCatalogue.h"
#include "presets/FactoryPresets.h"
#include "state/PatchWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace
{

using hosted::Format;

constexpr double kRate = 48000.0;
constexpr std::int64_t kFrames = 48000;
constexpr float kTolerance = 1.0e-6f;

std::vector<hosted::TimedMessage> someNotes()
{
    const auto on = [](std::int64_t at, int note, int velocity) {
        return hosted::TimedMessage{at,
                                    juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity))};
    };
    const auto off = [](std::int64_t at, int note) {
        return hosted::TimedMessage{at, juce::MidiMessage::noteOff(1, note)};
    };
    return {on(0, 36, 100),    off(9000, 36),  on(12000, 41, 127),
            on(20333, 33, 64), off(30000, 41), on(36000, 36, 110)};
}

struct Routing
{
    Format format;
    bool sidechainEnabled; // asked for by the host (the LV2's is always there)
};

std::vector<float> render(const Routing& routing, const std::string& document, int blockSize,
                          const std::vector<hosted::TimedMessage>& notes,
                          const std::vector<float>* sidechain = nullptr)
{
    hosted::Instance instance(routing.format, kRate, blockSize);
    if (routing.sidechainEnabled && routing.format == Format::vst3)
    {
        EXPECT_TRUE(instance.enableSidechain());
    }
    if (!document.empty())
        instance.restore(document);
    hosted::Renderer renderer(instance, blockSize);
    renderer.midi = notes;
    renderer.sidechain = sidechain;
    return renderer.renderTo(kFrames);
}

// The first index at which the two renders differ by more than the tolerance; -1 if none.
std::ptrdiff_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= kTolerance))
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

float peakOf(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    float peak = 0.0f;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

struct NamedPatch
{
    std::string name;
    std::string document; // empty: the plug-in's own default patch
};

// The default patch document with values of its own: choices between their steps as the
// default holds "synth.tune", or continuous values moved.
std::string defaultDocumentWith(std::initializer_list<std::pair<ostrel::ParameterId, float>> values)
{
    auto patch = ostrel::PatchState::makeDefault();
    for (const auto& [id, value] : values)
        patch.parameters[ostrel::parameterIndex(id)] = value;
    return ostrel::serializeState(patch);
}

// The plug-in's own default, the default patch document, documents with values of their own,
// the first factory preset of each compressor mode, and the preset that squeezes hardest.
std::vector<NamedPatch> patchesToCompare()
{
    using P = ostrel::ParameterId;
    std::vector<NamedPatch> patches{
        {"plug-in default", {}},
        {"default document", defaultDocumentWith({})},
        {"choices between steps", defaultDocumentWith({{P::SynthTune, 0.37f},
                                                       {P::SynthMode, 0.8f},
                                                       {P::TapeSpeed, 0.3f},
                                                       {P::DynamicsMode, 0.6f},
                                                       {P::OutputLimiter, 0.7f}})},
        {"continuous values moved", defaultDocumentWith({{P::SynthFine, 0.61f},
                                                         {P::SynthLength, 0.9f},
                                                         {P::SynthPunch, 0.2f},
                                                         {P::DynamicsAmount, 0.85f},
                                                         {P::TapeWow, 0.3f},
                                                         {P::ToneDrive, 0.7f},
                                                         {P::OutputLevel, 0.5f}})},
    };
    const auto modeOf = [](const ostrel::PatchState& patch) {
        return std::lround(patch.parameters[ostrel::parameterIndex(ostrel::ParameterId::DynamicsMode)] *
                           2.0f);
    };
    const auto squeezeOf = [](const ostrel::PatchState& patch)
    {
        return patch.parameters[ostrel::parameterIndex(ostrel::ParameterId::DynamicsAmount)] *
               patch.parameters[ostrel::parameterIndex(ostrel::ParameterId::DynamicsMix)];
    };
    bool modeTaken[3] = {};
    std::size_t hardest = 0;
    float hardestSqueeze = -1.0f;
    for (std::size_t i = 0; i < ostrel::factoryPresetCount(); ++i)
    {
        const auto preset = ostrel::makeFactoryPreset(i);
        const long mode = modeOf(preset.patch);
        if (mode >= 0 && mode < 3 && !modeTaken[mode])
        {
            modeTaken[mode] = true;
            patches.push_back({ostrel::factoryPresetName(i), ostrel::serializeState(preset.patch)});
        }
        if (squeezeOf(preset.patch) > hardestSqueeze)
        {
            hardestSqueeze = squeezeOf(preset.patch);
            hardest = i;
        }
    }
    EXPECT_TRUE(modeTaken[0] && modeTaken[1] && modeTaken[2]) << "a factory preset for every compressor mode";
    patches.push_back({ostrel::factoryPresetName(hardest),
                       ostrel::serializeState(ostrel::makeFactoryPreset(hardest).patch)});
    return patches;
}

class HostSidechain : public testing::Test
{
};

TEST_F(HostSidechain, TheSameNotesAndStateSoundTheSameInBothFormats)
{
    const auto notes = someNotes();
    for (const auto& patch : patchesToCompare())
    {
        for (const int blockSize : {512, 97})
        {
            SCOPED_TRACE(patch.name + ", blocks of " + std::to_string(blockSize));
            const auto vst3 = render({Format::vst3, false}, patch.document, blockSize, notes);
            ASSERT_GT(peakOf(vst3, 0, vst3.size()), 0.01f);
            EXPECT_EQ(firstDifference(render({Format::lv2, true}, patch.document, blockSize, notes), vst3),
                      -1)
                << "the LV2 with its silent sidechain port";
            EXPECT_EQ(firstDifference(render({Format::vst3, true}, patch.document, blockSize, notes), vst3),
                      -1)
                << "the VST3 with its sidechain on and silent";
        }
    }
}

// Decaying 55 Hz bursts like a kick drum, at the given samples.
std::vector<float> kickBursts(float amplitude, std::initializer_list<std::int64_t> starts)
{
    std::vector<float> signal(static_cast<std::size_t>(kFrames), 0.0f);
    for (const std::int64_t start : starts)
        for (std::int64_t i = 0; i < 9600 && start + i < kFrames; ++i)
        {
            const double t = static_cast<double>(i) / kRate;
            signal[static_cast<std::size_t>(start + i)] +=
                amplitude * static_cast<float>(std::exp(-t / 0.05) * std::sin(2.0 * M_PI * 55.0 * t));
        }
    return signal;
}

TEST_F(HostSidechain, ARoutedSignalTriggersNotesAndKeysTheCompressorInBothFormats)
{
    constexpr int kBlock = 256;
    constexpr std::int64_t kFirstKick = 6000;
    const auto kicks = kickBursts(0.9f, {kFirstKick, 30000});
    // Below the trigger threshold, it only keys the compressor.
    const auto quietKicks = kickBursts(0.1f, {kFirstKick, 30000});
    // The factory preset that squeezes hardest.
    const std::string document = patchesToCompare().back().document;
    const auto notes = someNotes();

    std::vector<float> triggered[2];
    std::vector<float> keyed[2];
    for (const Format format : {Format::vst3, Format::lv2})
    {
        SCOPED_TRACE(hosted::nameOf(format));
        const Routing routing{format, true};
        auto& fromKicks = triggered[format == Format::vst3 ? 0 : 1];
        fromKicks = render(routing, document, kBlock, {}, &kicks);
        EXPECT_LT(peakOf(fromKicks, 0, kFirstKick), 1.0e-6f);
        EXPECT_GT(peakOf(fromKicks, kFirstKick, kFirstKick + 2400), 0.1f) << "the first kick plays a note";
        EXPECT_GT(peakOf(fromKicks, 30000, 32400), 0.1f) << "and so does the second";

        const auto unkeyed = render(routing, document, kBlock, notes);
        auto& withKey = keyed[format == Format::vst3 ? 0 : 1];
        withKey = render(routing, document, kBlock, notes, &quietKicks);
        // The key takes over the compressor with the kick's first samples, not before.
        const std::ptrdiff_t change = firstDifference(withKey, unkeyed);
        EXPECT_GE(change, kFirstKick);
        EXPECT_LT(change, kFirstKick + 1200);
        EXPECT_GT(peakOf(withKey, 0, withKey.size()), 0.01f);
    }
    EXPECT_EQ(firstDifference(triggered[1], triggered[0]), -1);
    EXPECT_EQ(firstDifference(keyed[1], keyed[0]), -1);
}

} // namespace
