// Changes under a sounding note must not click: a re-strike's only transient is its own attack,
// and a state or path switch inside a held note stays far below one. Measured as the peak above
// 5 kHz in the 6 ms after the change reaches the output, against a fresh note's attack.
#include "ClickMeasure.h"
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel
{
namespace
{

constexpr double kRate = 48000.0;
constexpr std::uint32_t kWindow = 288; // 6 ms
constexpr std::uint32_t kHeld = 4800;  // a change 100 ms into the note
constexpr std::uint32_t kPeriod = 968; // of the resting pitch of C1, about 49.6 Hz
constexpr double kRestrikeAllowanceDb = 3.0;
constexpr double kInsideNoteMarginDb = 20.0;

using Settings = std::vector<std::pair<ParameterId, float>>;

// The default sound without its designed attack click, so that only the change can click.
PatchState patchWith(const Settings& settings)
{
    PatchState patch = PatchState::makeDefault();
    patch.parameters[parameterIndex(ParameterId::TransientLevel)] = 0.0f;
    for (const auto& [id, value] : settings)
        patch.parameters[parameterIndex(id)] = value;
    return patch;
}

enum class Kind
{
    Restrike,   // a new attack: within a few dB of a fresh one
    InsideNote, // nothing new starts: far below a fresh attack
};

struct ChangeCase
{
    const char* name;
    Kind kind;
    Settings settings;
    std::vector<Event> events;       // after the first note on at 0
    std::uint32_t changeAt;          // sample the change reaches the engine
    std::optional<PatchState> state; // applied between blocks at changeAt
    std::int16_t struck = 36;        // the note a re-strike plays: the fresh attack to compare with
    Settings after = {};             // the settings a switch passes through, each held alone
};

// The main output of a C1 struck at 0 and the case's events (and state change).
std::vector<float> renderCase(const ChangeCase& c, std::uint32_t frames, std::int16_t first = 36)
{
    EngineHarness harness(kRate, 512);
    harness.setPatch(patchWith(c.settings));
    std::vector<Event> before{noteOn(0, first)};
    std::vector<Event> after;
    for (Event e : c.events)
    {
        if (c.state && e.sampleOffset >= c.changeAt)
        {
            e.sampleOffset -= c.changeAt;
            after.push_back(e);
        }
        else
        {
            before.push_back(e);
        }
    }
    if (!c.state)
        return harness.render(frames, before).mainLeft;
    std::vector<float> out = harness.render(c.changeAt, before).mainLeft;
    std::string error;
    EXPECT_TRUE(harness.engine().setState(*c.state, &error)) << error;
    const std::vector<float> rest = harness.render(frames - c.changeAt, after).mainLeft;
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::uint32_t latency()
{
    EngineHarness harness(kRate, 512);
    return harness.engine().latencySamples();
}

// From the change until 6 ms after it is heard: a state change used to cut at once.
double peakAfter(const std::vector<float>& out, std::uint32_t change)
{
    return highFrequencyPeakDb(out, change, change + latency() + kWindow, kRate);
}

// A note struck from silence with the same settings.
double freshAttackDb(const Settings& settings, std::int16_t note = 36)
{
    const ChangeCase fresh{"fresh", Kind::Restrike, settings, {}, 0, std::nullopt};
    return peakAfter(renderCase(fresh, 4096, note), 0);
}

std::vector<ChangeCase> cases()
{
    using P = ParameterId;
    std::vector<ChangeCase> list;
    for (std::uint32_t k = 0; k < 5; ++k)
    {
        const std::uint32_t at = kHeld + k * kPeriod / 5;
        list.push_back({"re-strike held note", Kind::Restrike, {}, {noteOn(at, 36)}, at, std::nullopt});
    }
    list.push_back(
        {"re-strike other note", Kind::Restrike, {}, {noteOn(kHeld, 43)}, kHeld, std::nullopt, 43});
    list.push_back({"re-strike in release",
                    Kind::Restrike,
                    {},
                    {noteOff(kHeld, 36), noteOn(2 * kHeld, 36)},
                    2 * kHeld,
                    std::nullopt});
    list.push_back({"re-strike within the last fade",
                    Kind::Restrike,
                    {},
                    {noteOn(kHeld - 300, 36), noteOn(kHeld - 100, 36), noteOn(kHeld, 36)},
                    kHeld,
                    std::nullopt});
    list.push_back({"re-strike with transient",
                    Kind::Restrike,
                    {{P::TransientLevel, 0.42f}},
                    {noteOn(kHeld, 36)},
                    kHeld,
                    std::nullopt});

    PatchState other = patchWith({{P::SynthMode, 0.0f}, {P::ToneLow, 0.9f}, {P::DynamicsMode, 1.0f}});
    other.name = "Other";
    other.randomSeed = 77;
    list.push_back({"state change", Kind::InsideNote, {}, {}, kHeld, other});
    list.push_back({"same state again", Kind::InsideNote, {}, {}, kHeld, patchWith({})});
    list.push_back({"state change in release", Kind::InsideNote, {}, {noteOff(kHeld / 2, 36)}, kHeld, other});

    struct Switch
    {
        const char* name;
        ParameterId id;
        float from;
        float to;
    };
    const Switch switches[] = {
        {"engine Modern to Classic", P::SynthMode, 0.5f, 0.0f},
        {"engine Modern to Hybrid", P::SynthMode, 0.5f, 1.0f},
        {"engine Classic to Hybrid", P::SynthMode, 0.0f, 1.0f},
        {"engine Hybrid to Modern", P::SynthMode, 1.0f, 0.5f},
        {"compressor Punch to Glue", P::DynamicsMode, 0.0f, 0.5f},
        {"compressor Punch to Smash", P::DynamicsMode, 0.0f, 1.0f},
        {"compressor Glue to Smash", P::DynamicsMode, 0.5f, 1.0f},
        {"compressor Smash to Punch", P::DynamicsMode, 1.0f, 0.0f},
        {"voice mode Retrig to Overlap", P::SynthVoiceMode, 0.0f, 1.0f},
        {"scale Off to Minor", P::SynthScale, 0.0f, 2.0f / 12.0f},
        {"tape speed Std to Fast", P::TapeSpeed, 0.5f, 1.0f},
        {"tape speed Std to Slow", P::TapeSpeed, 0.5f, 0.0f},
        {"limiter On to Off", P::OutputLimiter, 1.0f, 0.0f},
        {"limiter Off to On", P::OutputLimiter, 0.0f, 1.0f},
        {"sequencer Off to On", P::SequencerEnabled, 0.0f, 1.0f},
    };
    for (const Switch& s : switches)
        list.push_back({s.name,
                        Kind::InsideNote,
                        {{s.id, s.from}},
                        {parameterChange(kHeld, s.id, s.to)},
                        kHeld,
                        std::nullopt,
                        36,
                        {{s.id, s.to}}});
    // A switch changed again within its ramp: back, on to a third path, or the same way again.
    list.push_back(
        {"compressor Punch, Smash, back",
         Kind::InsideNote,
         {},
         {parameterChange(kHeld, P::DynamicsMode, 1.0f), parameterChange(kHeld + 48, P::DynamicsMode, 0.0f)},
         kHeld,
         std::nullopt,
         36,
         {{P::DynamicsMode, 1.0f}}});
    list.push_back(
        {"compressor Punch, Smash, Glue",
         Kind::InsideNote,
         {},
         {parameterChange(kHeld, P::DynamicsMode, 1.0f), parameterChange(kHeld + 48, P::DynamicsMode, 0.5f)},
         kHeld,
         std::nullopt,
         36,
         {{P::DynamicsMode, 1.0f}, {P::DynamicsMode, 0.5f}}});
    list.push_back(
        {"compressor Punch, Smash, Smash",
         Kind::InsideNote,
         {},
         {parameterChange(kHeld, P::DynamicsMode, 1.0f), parameterChange(kHeld + 48, P::DynamicsMode, 0.9f)},
         kHeld,
         std::nullopt,
         36,
         {{P::DynamicsMode, 1.0f}}});
    list.push_back(
        {"engine Modern, Classic, Hybrid",
         Kind::InsideNote,
         {},
         {parameterChange(kHeld, P::SynthMode, 0.0f), parameterChange(kHeld + 48, P::SynthMode, 1.0f)},
         kHeld,
         std::nullopt,
         36,
         {{P::SynthMode, 0.0f}}});
    // From a host, a switch ramps over the host's block: its crossfade takes that whole length.
    const auto overHostBlock = [](Event e) {
        e.rampSamples = 512;
        return e;
    };
    list.push_back({"engine Classic to Hybrid, host",
                    Kind::InsideNote,
                    {{P::SynthMode, 0.0f}},
                    {overHostBlock(parameterChange(kHeld, P::SynthMode, 1.0f))},
                    kHeld,
                    std::nullopt,
                    36,
                    {{P::SynthMode, 1.0f}}});
    list.push_back({"compressor Punch to Smash, host",
                    Kind::InsideNote,
                    {{P::DynamicsMode, 0.0f}},
                    {overHostBlock(parameterChange(kHeld, P::DynamicsMode, 1.0f))},
                    kHeld,
                    std::nullopt,
                    36,
                    {{P::DynamicsMode, 1.0f}}});
    return list;
}

TEST(SoundChangeClick, ChangesUnderANoteDoNotClick)
{
    std::printf("[ click ] fresh attack: %.1f dBFS above 5 kHz\n", freshAttackDb({}));
    for (const ChangeCase& c : cases())
    {
        const double fresh = freshAttackDb(c.settings, c.struck);
        const std::vector<float> out = renderCase(c, c.changeAt + 4096);
        const double peak = peakAfter(out, c.changeAt);
        // What the held note itself has up there, with the old and with the new setting.
        double steady = peakAfter(
            renderCase({c.name, c.kind, c.settings, {}, 0, std::nullopt}, c.changeAt + 4096), c.changeAt);
        for (const auto& setting : c.after)
            steady = std::max(steady, peakAfter(renderCase({c.name, c.kind, {setting}, {}, 0, std::nullopt},
                                                           c.changeAt + 4096),
                                                c.changeAt));
        std::printf(
            "[ click ] %-30s at %5u: %6.1f dBFS (%+.1f dB re fresh attack, %+.1f dB re the held note)\n",
            c.name, c.changeAt, peak, peak - fresh, peak - steady);
        if (c.kind == Kind::Restrike)
            EXPECT_LE(peak, fresh + kRestrikeAllowanceDb) << c.name << " at " << c.changeAt;
        else
            EXPECT_LE(peak, fresh - kInsideNoteMarginDb) << c.name << " at " << c.changeAt;
    }
}

// A second state change while the first still crossfades hands over everything heard then.
TEST(SoundChangeClick, StateChangesInQuickSuccessionDoNotClick)
{
    const double fresh = freshAttackDb({});
    EngineHarness harness(kRate, 512);
    harness.setPatch(patchWith({}));
    std::vector<float> out = harness.render(kHeld, {noteOn(0, 36)}).mainLeft;
    for (const float tone : {0.9f, 0.1f, 0.5f})
    {
        ASSERT_TRUE(harness.engine().setState(patchWith({{ParameterId::ToneLow, tone}}), nullptr));
        const std::vector<float> part = harness.render(96, {noteOn(0, 36)}).mainLeft; // re-struck each time
        out.insert(out.end(), part.begin(), part.end());
    }
    const std::vector<float> rest = harness.render(4096).mainLeft;
    out.insert(out.end(), rest.begin(), rest.end());
    // Three attacks 2 ms apart, each faded in: together no louder above 5 kHz than one attack.
    const double peak = peakAfter(out, kHeld);
    std::printf("[ click ] three state changes 2 ms apart: %.1f dBFS (%+.1f dB re fresh attack)\n", peak,
                peak - fresh);
    EXPECT_LE(peak, fresh + kRestrikeAllowanceDb);
}

} // namespace
} // namespace ostrel
