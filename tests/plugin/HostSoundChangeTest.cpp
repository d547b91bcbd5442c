// Changes under a sounding note, played through the built VST3 as a host does (512-sample
// blocks): a re-strike's only transient is its own attack, and a restored state or a switched
// path inside a held note stays far below one. Measured as the peak above 5 kHz from the change
// until 6 ms after it is heard, against a fresh note's attack.
#include "support/HostedRender.h"

#include "model/PatchState.h"
#include "state/PatchWriter.h"
#include "synth/ClickMeasure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using hosted::Format;
using ostrel::ParameterId;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr std::int64_t kLatency = 71;
constexpr std::int64_t kWindow = 288; // 6 ms
constexpr std::int64_t kHeld = 4608;  // a change on a block boundary about 100 ms into the note
constexpr std::int64_t kPeriod = 968; // of the resting pitch of C1
constexpr double kRestrikeAllowanceDb = 3.0;
constexpr double kInsideNoteMarginDb = 20.0;

using Settings = std::vector<std::pair<ParameterId, float>>;

// The default sound without its designed attack click, so that only the change can click.
std::string projectWith(const Settings& settings)
{
    ostrel::PatchState patch = ostrel::PatchState::makeDefault();
    patch.parameters[ostrel::parameterIndex(ParameterId::TransientLevel)] = 0.0f;
    for (const auto& [id, value] : settings)
        patch.parameters[ostrel::parameterIndex(id)] = value;
    return ostrel::serializeState(patch);
}

juce::MidiMessage noteOn(int note)
{
    return juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(110));
}

enum class Kind
{
    Restrike,
    InsideNote,
};

struct HostCase
{
    const char* name;
    Kind kind;
    Settings settings;
    std::vector<hosted::TimedMessage> midi; // after a C1 at 0
    std::int64_t changeAt;
    std::optional<Settings> restored;                   // a state the host restores at changeAt
    std::optional<std::pair<ParameterId, float>> moved; // a parameter the host sets at changeAt
};

std::vector<float> play(const HostCase& c, std::int64_t frames)
{
    hosted::Instance instance(Format::vst3, kRate, kBlock);
    instance.restore(projectWith(c.settings));
    hosted::Renderer renderer(instance, kBlock);
    renderer.midi = {{0, noteOn(36)}};
    renderer.midi.insert(renderer.midi.end(), c.midi.begin(), c.midi.end());
    renderer.renderTo(c.changeAt);
    if (c.restored)
        instance.restore(projectWith(*c.restored));
    if (c.moved)
        hosted::vst3CatalogueParameters(instance.plugin())[c.moved->first]->setValueNotifyingHost(
            c.moved->second);
    return renderer.renderTo(frames);
}

double peakAfter(const std::vector<float>& out, std::int64_t change)
{
    return ostrel::highFrequencyPeakDb(out, static_cast<std::size_t>(change),
                                       static_cast<std::size_t>(change + kLatency + kWindow), kRate);
}

TEST(HostSoundChange, ChangesUnderANoteDoNotClick)
{
    using P = ParameterId;
    std::vector<HostCase> cases;
    for (std::int64_t k = 0; k < 5; ++k)
    {
        const std::int64_t at = kHeld + k * kPeriod / 5;
        cases.push_back({"re-strike held note", Kind::Restrike, {}, {{at, noteOn(36)}}, at, {}, {}});
    }
    cases.push_back({"re-strike in release",
                     Kind::Restrike,
                     {},
                     {{kHeld, juce::MidiMessage::noteOff(1, 36)}, {2 * kHeld, noteOn(36)}},
                     2 * kHeld,
                     {},
                     {}});
    cases.push_back({"state restored",
                     Kind::InsideNote,
                     {},
                     {},
                     kHeld,
                     Settings{{P::SynthMode, 0.0f}, {P::ToneLow, 0.9f}},
                     {}});
    cases.push_back(
        {"engine Modern to Classic", Kind::InsideNote, {}, {}, kHeld, {}, {{P::SynthMode, 0.0f}}});
    cases.push_back({"engine Classic to Hybrid",
                     Kind::InsideNote,
                     {{P::SynthMode, 0.0f}},
                     {},
                     kHeld,
                     {},
                     {{P::SynthMode, 1.0f}}});
    cases.push_back(
        {"compressor Punch to Smash", Kind::InsideNote, {}, {}, kHeld, {}, {{P::DynamicsMode, 1.0f}}});
    cases.push_back({"compressor Glue to Smash",
                     Kind::InsideNote,
                     {{P::DynamicsMode, 0.5f}},
                     {},
                     kHeld,
                     {},
                     {{P::DynamicsMode, 1.0f}}});

    for (const HostCase& c : cases)
    {
        const double fresh = peakAfter(play({"fresh", Kind::Restrike, c.settings, {}, 0, {}, {}}, 4096), 0);
        const double peak = peakAfter(play(c, c.changeAt + 4096), c.changeAt);
        std::printf("[ click ] %-26s at %5lld: %6.1f dBFS (fresh attack %.1f dBFS)\n", c.name,
                    static_cast<long long>(c.changeAt), peak, fresh);
        if (c.kind == Kind::Restrike)
            EXPECT_LE(peak, fresh + kRestrikeAllowanceDb) << c.name << " at " << c.changeAt;
        else
            EXPECT_LE(peak, fresh - kInsideNoteMarginDb) << c.name << " at " << c.changeAt;
    }
}

} // namespace
