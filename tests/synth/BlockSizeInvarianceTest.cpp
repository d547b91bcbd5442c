// A project renders the same, bit for bit, whatever blocks the host cuts it into: notes off the
// block grid, noise, the sequencer, a residual, sidechain input and idle stretches between hits.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel
{
namespace
{

// Writes the normalised value straight into the patch's parameter slot, with no range check on the
// way.
void set(PatchState& patch, ParameterId id, float value)
{
    patch.parameters[parameterIndex(id)] = value;
}

// One scenario rendered once per block size. edit builds the patch from the default. Events and
// input are indexed by absolute frame and split into blocks by the harness.
struct Project
{
    std::string name;
    double sampleRate = 48000.0;
    Quality quality = Quality::Standard;
    std::uint32_t frames = 48000;
    std::function<void(PatchState&)> edit;
    std::vector<Event> events;        // at absolute sample positions
    std::vector<float> input;         // sidechain, empty for none
    TransportSnapshot transport = {}; // at the first sample
};

Project project(std::string name, std::uint32_t frames, double sampleRate = 48000.0,
                Quality quality = Quality::Standard)
{
    Project p;
    p.name = std::move(name);
    p.frames = frames;
    p.sampleRate = sampleRate;
    p.quality = quality;
    return p;
}

// The shared base patch turns transient noise, level and tolerance up to 1. Noise makes the
// bit-exact comparison sensitive to where random state advances relative to block edges.
PatchState noisyPatch()
{
    PatchState patch = PatchState::makeDefault();
    set(patch, ParameterId::TransientNoise, 1.0f);
    set(patch, ParameterId::TransientLevel, 1.0f);
    set(patch, ParameterId::SynthTolerance, 1.0f);
    set(patch, ParameterId::SynthVoiceMode, 1.0f); // Overlap
    return patch;
}

std::vector<Project> projects()
{
    std::vector<Project> list;

    Project notes = project("notes off the grid", 48000);
    notes.edit = [](PatchState& p) { p = noisyPatch(); };
    // The offsets 1001, 5003, 20011 and 30001 sit off every power-of-two grid, and two notes start
    // together at 5003.
    notes.events = {noteOn(0, 36, 0.9f, 1.0f), noteOn(1001, 40), noteOn(5003, 43, 0.7f), noteOn(5003, 31),
                    noteOff(9000, 40),         eventOf(EventKind::PitchBend, 12345, 2.0f, 0),
                    noteOn(20011, 36, 0.5f),   eventOf(EventKind::Pressure, 20500, 0.6f),
                    noteOff(30001, -1, 0xffff)};
    list.push_back(notes);

    Project mono = project("mono retrig with noise 0", 48000);
    mono.edit = [](PatchState& p) {
        p = noisyPatch();
        set(p, ParameterId::SynthVoiceMode, 0.0f);
        set(p, ParameterId::TransientNoise, 0.0f);
    };
    // The notes at 3333 and 3334 are one sample apart, so most block sizes put both retriggers in
    // one block while blocks of 1 split them.
    mono.events = {noteOn(777, 36), noteOn(3333, 38), noteOn(3334, 41), noteOn(17777, 36)};
    list.push_back(mono);

    Project pattern = project("sequencer playing", 96000);
    pattern.edit = [](PatchState& p) {
        p = noisyPatch();
        set(p, ParameterId::SequencerEnabled, 1.0f);
        set(p, ParameterId::SequencerSwing, 0.37f);
        set(p, ParameterId::SequencerRate, 0.4f); // 1/16
        set(p, ParameterId::TapeHiss, 0.5f);
        set(p, ParameterId::TapeAmount, 0.6f);
        p.pattern.steps[1] = {1, 7, 0.6f, 0.5f, 1.0f, -0.2f, 0.3f, -1.0f, 3, false, false};
        p.pattern.steps[3] = {1, 3, 0.9f, 0.8f, 0.7f, 0.13f, -1.0f, 0.8f, 1, true, true};
        p.pattern.steps[6] = {1, -5, 1.0f, 2.0f, 0.5f, 0.0f, 0.9f, 0.1f, 2, false, true};
        p.pattern.steps[10] = {1, 12, 0.7f, 0.3f, 1.0f, 0.45f, -1.0f, -1.0f, 8, true, false};
    };
    pattern.transport.playing = true;
    pattern.transport.bpm = 131.0;
    // A negative beat position with a large sample time means the render does not begin on a beat.
    pattern.transport.ppqPosition = -0.37;
    pattern.transport.timeInSamples = 1234567;
    list.push_back(pattern);

    // 88200 frames at 44.1 kHz make two seconds.
    Project residual = project("residual, hits apart", 88200, 44100.0);
    residual.edit = [](PatchState& p) {
        p = noisyPatch();
        // The residual is recorded at 22050 Hz against a 44100 Hz render, so it is read at a rate
        // ratio other than 1.
        p.residual.sampleCount = 3000;
        p.residual.sampleRate = 22050;
        // Fills the 3000 samples with a decaying sine.
        for (std::uint32_t i = 0; i < p.residual.sampleCount; ++i)
            p.residual.samples[i] = 0.7f * std::sin(0.07f * static_cast<float>(i)) *
                                    std::exp(-0.001f * static_cast<float>(i));
        set(p, ParameterId::TransientSample, 0.8f);
        set(p, ParameterId::SynthLength, 0.0f);
        set(p, ParameterId::SynthSustain, 0.0f);
        set(p, ParameterId::DynamicsMode, 1.0f);
        set(p, ParameterId::DynamicsAmount, 0.8f);
    };
    // The second hit comes after the engine has gone idle.
    residual.events = {noteOn(333, 36), noteOn(61111, 48, 1.0f, 1.0f), noteOn(61112, 29)};
    list.push_back(residual);

    // 40000 frames at Ultra quality, the only project here using it.
    Project input = project("sidechain input, ultra", 40000, 48000.0, Quality::Ultra);
    input.edit = [](PatchState& p) {
        p = noisyPatch();
        set(p, ParameterId::DynamicsMode, 0.5f);
        set(p, ParameterId::DynamicsAmount, 1.0f);
        set(p, ParameterId::DynamicsMix, 1.0f);
    };
    // The input is as long as the render and is zero except for bursts at 3001–3699 and
    // 25013–25899, so the sidechain starts and stops off the block grid.
    input.input.assign(input.frames, 0.0f);
    for (std::size_t i = 3001; i < 3700; ++i)
        input.input[i] = 0.6f * std::sin(0.03f * static_cast<float>(i));
    for (std::size_t i = 25013; i < 25900; ++i)
        input.input[i] = 0.3f * std::sin(0.011f * static_cast<float>(i));
    // A drive change 18 samples after the note, at 10017, lands in the same block as the note for
    // most sizes and in a later one for blocks of 1.
    input.events = {noteOn(9999, 33), parameterChange(10017, ParameterId::ToneDrive, 0.9f)};
    list.push_back(input);

    return list;
}

// Each render gets a fresh harness, so no state carries over from one block size to the next. An
// empty input is passed as null, which means no sidechain.
Rendered renderProject(const Project& p, std::uint32_t block)
{
    EngineHarness harness(p.sampleRate, block, p.quality);
    PatchState patch = PatchState::makeDefault();
    p.edit(patch);
    harness.setPatch(patch);
    return harness.render(p.frames, p.events, p.input.empty() ? nullptr : &p.input, nullptr, p.transport);
}

// The largest difference between two renders of one channel, dB re the first's peak.
double differenceDb(const std::vector<float>& a, const std::vector<float>& b)
{
    // Worked example: a peak of 0.5 and a largest difference of 0.0005 give 20·log10(0.001) = -60
    // dB. Identical channels give -INFINITY. b must hold at least a.size() samples.
    double peak = 0.0;
    double difference = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        peak = std::max(peak, std::fabs(static_cast<double>(a[i])));
        difference = std::max(difference, std::fabs(static_cast<double>(a[i]) - b[i]));
    }
    return difference > 0.0 ? 20.0 * std::log10(difference / std::max(peak, 1e-30)) : -INFINITY;
}

TEST(BlockSizeInvariance, EveryBlockSizeRendersTheSameBits)
{
    for (const Project& project : projects())
    {
        SCOPED_TRACE(project.name);
        // The reference uses blocks of 32. The assert requires it to rise above 0.01, so a project
        // that renders silence cannot pass by matching silence.
        const Rendered reference = renderProject(project, 32);
        ASSERT_GT(*std::max_element(reference.mainLeft.begin(), reference.mainLeft.end()), 0.01f)
            << project.name;
        // 997 is prime and never aligns with the power-of-two sizes or the event grid. 4096 is
        // larger than many of the gaps between events.
        for (const std::uint32_t block : {1u, 64u, 256u, 1024u, 997u, 4096u})
        {
            const Rendered other = renderProject(project, block);
            const std::pair<const char*, const std::vector<float>*> outputs[] = {
                {"main", &reference.mainLeft},
                {"clean sub", &reference.cleanSub},
                {"character", &reference.character},
                {"transient", &reference.transient}};
            const std::vector<float>* others[] = {&other.mainLeft, &other.cleanSub, &other.character,
                                                  &other.transient};
            // Equality of whole vectors demands the same bits. The right main channel is not
            // compared.
            for (std::size_t c = 0; c < 4; ++c)
                EXPECT_TRUE(*others[c] == *outputs[c].second)
                    << "block " << block << ": " << outputs[c].first << " differs by "
                    << differenceDb(*outputs[c].second, *others[c]) << " dB re peak";
        }
    }
}

} // namespace
} // namespace ostrel
