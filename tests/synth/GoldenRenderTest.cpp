// Golden renders: short renders stored as hashes, so that a change meant to keep the sound
// (an optimisation, a refactoring) can be shown to change nothing. After an intended change
// of the sound, regenerate with GRAVLOX_UPDATE_GOLDEN=1 and commit the new file.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#ifndef GRAVLOX_SYNTH_GOLDEN_FILE
#error "GRAVLOX_SYNTH_GOLDEN_FILE must name the golden hash file"
#endif

namespace ostrel
{
namespace
{

std::uint64_t hashRender(const Rendered& out)
{
    std::uint64_t h = hashSamples(out.mainLeft);
    h = hashSamples(out.cleanSub, h);
    h = hashSamples(out.character, h);
    return hashSamples(out.transient, h);
}

std::map<std::string, std::string> readGolden()
{
    std::map<std::string, std::string> entries;
    std::ifstream file(GRAVLOX_SYNTH_GOLDEN_FILE);
    std::string name;
    std::string hash;
    while (file >> name >> hash)
        entries[name] = hash;
    return entries;
}

bool updating()
{
    const char* flag = std::getenv("GRAVLOX_UPDATE_GOLDEN");
    return flag != nullptr && std::string(flag) == "1";
}

void checkGolden(const std::string& name, const Rendered& out)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hashRender(out)));
    auto entries = readGolden();
    if (updating())
    {
        entries[name] = text;
        std::ofstream file(GRAVLOX_SYNTH_GOLDEN_FILE, std::ios::trunc);
        for (const auto& [key, value] : entries)
            file << key << ' ' << value << '\n';
        return;
    }
    const auto found = entries.find(name);
    ASSERT_NE(found, entries.end()) << "no golden hash for " << name << "; run with GRAVLOX_UPDATE_GOLDEN=1";
    EXPECT_EQ(found->second, text) << name
                                   << " changed; if intended, regenerate with GRAVLOX_UPDATE_GOLDEN=1";
}

void set(PatchState& patch, ParameterId id, float value)
{
    patch.parameters[parameterIndex(id)] = value;
}

TEST(GoldenRender, DefaultNote)
{
    EngineHarness harness;
    checkGolden("default-note", harness.render(24000, {noteOn(0, 36, 1.0f, 1.0f)}));
}

TEST(GoldenRender, SequencedPattern)
{
    PatchState patch = PatchState::makeDefault();
    set(patch, ParameterId::SequencerEnabled, 1.0f);
    set(patch, ParameterId::SequencerSwing, 0.4f);
    set(patch, ParameterId::SynthVoiceMode, 0.5f); // legato, so slides glide
    set(patch, ParameterId::SynthGlide, 0.2f);
    set(patch, ParameterId::SynthScale, 2.0f / 12.0f);
    set(patch, ParameterId::SynthScaleSnap, 1.0f);
    set(patch, ParameterId::TapeHiss, 0.3f);
    set(patch, ParameterId::DynamicsMode, 0.5f);
    auto& steps = patch.pattern.steps;
    steps[1] = {1, 7, 0.6f, 0.5f, 1.0f, -0.2f, 0.3f, -1.0f, 3, false, false};
    steps[3] = {1, 3, 0.9f, 0.8f, 1.0f, 0.1f, -1.0f, 0.8f, 1, true, true};
    steps[4].pitch = 5;
    steps[6] = {1, -5, 1.0f, 2.0f, 0.5f, 0.0f, 0.9f, 0.1f, 2, false, true};
    steps[10] = {1, 12, 0.7f, 0.3f, 1.0f, 0.45f, -1.0f, -1.0f, 8, true, false};

    EngineHarness harness;
    harness.setPatch(patch);
    TransportSnapshot transport;
    transport.playing = true;
    transport.bpm = 128.0;
    transport.ppqPosition = -0.5;
    checkGolden("sequenced-pattern", harness.render(96000, {}, nullptr, nullptr, transport));
}

TEST(GoldenRender, UltraWithResidualInputAndAutomation)
{
    PatchState patch = PatchState::makeDefault();
    patch.residual.sampleCount = 2000;
    patch.residual.sampleRate = 22050;
    for (std::uint32_t i = 0; i < patch.residual.sampleCount; ++i)
        patch.residual.samples[i] =
            0.8f * std::sin(0.05f * static_cast<float>(i)) * std::exp(-0.002f * static_cast<float>(i));
    set(patch, ParameterId::TransientSample, 0.7f);
    set(patch, ParameterId::SynthMode, 1.0f);
    set(patch, ParameterId::SynthVoiceMode, 1.0f);
    set(patch, ParameterId::SynthTolerance, 1.0f);
    set(patch, ParameterId::DynamicsMode, 1.0f);
    set(patch, ParameterId::TapeWow, 0.6f);
    set(patch, ParameterId::TapeFlutter, 0.4f);
    set(patch, ParameterId::OutputClip, 0.9f);
    set(patch, ParameterId::OutputLevel, 1.0f);
    patch.pitchCurve.points[2].phaseLock = true;

    EngineHarness harness(44100.0, 300, Quality::Ultra);
    harness.setPatch(patch);
    std::vector<float> input(44100, 0.0f);
    for (std::size_t i = 20000; i < 20400; ++i)
        input[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
    const std::vector<Event> events = {
        noteOn(0, 36, 0.8f),
        noteOn(2000, 43, 1.0f, 1.0f, 2),
        eventOf(EventKind::PitchBend, 2500, -3.0f, 2),
        eventOf(EventKind::PitchBend, 2600, 1.5f, 0),
        parameterChange(3000, ParameterId::ToneDrive, 0.9f),
        parameterChange(3050, ParameterId::SynthMode, 0.0f),
        eventOf(EventKind::Pressure, 5000, 0.7f),
        noteOff(9000, -1, 0xffff),
        eventOf(EventKind::Slide, 12000, 1.0f),
        noteOn(30000, 24, 0.5f),
    };
    checkGolden("ultra-residual-input-automation", harness.render(44100, events, &input));
}

} // namespace
} // namespace ostrel
