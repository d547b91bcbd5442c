// Golden renders: short renders stored as hashes, so that a change meant to keep the sound
// (an optimisation, a refactoring) can be shown to change nothing. After an intended change
// of the sound, regenerate with GRAVLOX_UPDATE_GOLDEN=1 and commit the new file. To see how far
// a change moved the sound, set GRAVLOX_GOLDEN_RENDER_DIR to a folder and run the tests before
// and after it: each run reports the largest difference from the renders kept there, then keeps
// its own.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Chains the four outputs into one value, seeding each hashSamples call with the previous result;
// only the left channel of the main output takes part.
std::uint64_t hashRender(const Rendered& out)
{
    std::uint64_t h = hashSamples(out.mainLeft);
    h = hashSamples(out.cleanSub, h);
    h = hashSamples(out.character, h);
    return hashSamples(out.transient, h);
}

// Reads whitespace-separated name and hash pairs. A missing file yields an empty map, a repeated
// name keeps its last hash, and reading stops at the first incomplete pair.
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
    // Only the exact text 1 turns updating on.
    return flag != nullptr && std::string(flag) == "1";
}

std::vector<const std::vector<float>*> channels(const Rendered& out)
{
    // This order fixes both the names printed by compareWithKeptRender and the layout of the kept
    // .f32 file. The pointers stay valid only while out lives.
    return {&out.mainLeft, &out.cleanSub, &out.character, &out.transient};
}

// Prints the largest sample difference of each output from the render kept in `folder`
// (dB re the kept output's peak), then keeps this render there in its place.
void compareWithKeptRender(const std::filesystem::path& folder, const std::string& name, const Rendered& out)
{
    static const char* const kNames[] = {"main", "sub", "character", "transient"};
    const auto path = folder / (name + ".f32");
    std::ifstream kept(path, std::ios::binary);
    // With no kept file yet the stream is false, so nothing is printed and the render is simply
    // stored. Each channel is read at the current render's length.
    for (std::size_t c = 0; c < 4 && kept; ++c)
    {
        const std::vector<float>& now = *channels(out)[c];
        std::vector<float> before(now.size());
        if (!kept.read(reinterpret_cast<char*>(before.data()),
                       static_cast<std::streamsize>(before.size() * sizeof(float))))
            break;
        double peak = 0.0;
        double difference = 0.0;
        for (std::size_t i = 0; i < now.size(); ++i)
        {
            peak = std::max(peak, std::fabs(static_cast<double>(before[i])));
            difference = std::max(difference, std::fabs(static_cast<double>(now[i]) - before[i]));
        }
        // For example, a kept peak of 0.8 and a largest difference of 0.0008 print -60.0 dB;
        // identical channels print -inf.
        std::printf("[ golden ] %s %s: largest difference %.1f dB re peak\n", name.c_str(), kNames[c],
                    difference > 0.0 ? 20.0 * std::log10(difference / peak) : -INFINITY);
    }
    // The reader must be closed before the same path is truncated for writing.
    kept.close();
    // Raw floats in the machine's byte order, the four channels back to back with no header, in
    // the same order the next run reads them.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const std::vector<float>* channel : channels(out))
        file.write(reinterpret_cast<const char*>(channel->data()),
                   static_cast<std::streamsize>(channel->size() * sizeof(float)));
}

void checkGolden(const std::string& name, const Rendered& out)
{
    // The kept-render comparison runs whenever the folder is set, apart from the hash check and
    // even while updating.
    if (const char* folder = std::getenv("GRAVLOX_GOLDEN_RENDER_DIR"))
        compareWithKeptRender(folder, name, out);
    // 16 hex digits plus the terminator. Zero padding keeps every hash exactly 16 characters long,
    // so the text compares equal to the stored one.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hashRender(out)));
    auto entries = readGolden();
    // Updating rewrites the whole file from the map, sorted by name and keeping every other test's
    // entry, and skips the comparison.
    if (updating())
    {
        entries[name] = text;
        std::ofstream file(GRAVLOX_SYNTH_GOLDEN_FILE, std::ios::trunc);
        for (const auto& [key, value] : entries)
            file << key << ' ' << value << '\n';
        return;
    }
    const auto found = entries.find(name);
    // A name absent from the file fails rather than being added, so a new test needs an update run
    // first.
    ASSERT_NE(found, entries.end()) << "no golden hash for " << name << "; run with GRAVLOX_UPDATE_GOLDEN=1";
    EXPECT_EQ(found->second, text) << name
                                   << " changed; if intended, regenerate with GRAVLOX_UPDATE_GOLDEN=1";
}

void set(PatchState& patch, ParameterId id, float value)
{
    // Writes the raw value by catalogue index; nothing here clamps or checks it.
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
    // Steps 1, 3, 6 and 10 are replaced whole from brace lists, while step 4 changes only its
    // pitch and keeps its other values.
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
    // The transport starts half a quarter note before zero, so the render enters the pattern from
    // before its start.
    transport.ppqPosition = -0.5;
    checkGolden("sequenced-pattern", harness.render(96000, {}, nullptr, nullptr, transport));
}

TEST(GoldenRender, UltraWithResidualInputAndAutomation)
{
    PatchState patch = PatchState::makeDefault();
    // A 2000-sample decaying sine serves as the residual: the factor exp(-0.002 i) falls to about
    // 0.018 by the last sample, so the tail is near silent.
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
    // One second of input, silent except for 400 samples of sine starting at sample 20000.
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
        eventOf(EventKind::Slide, 12000, 1.0f), // of no pattern step: the released notes fade on
        noteOn(30000, 24, 0.5f),
    };
    checkGolden("ultra-residual-input-automation", harness.render(44100, events, &input));
}

} // namespace
} // namespace ostrel
