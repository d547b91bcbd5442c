// A slide step's last note is not released by the pattern: it sounds on into the next step's
// note. Its slide must not bring back any other note already in its release.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ostrel
{
namespace
{

// 48 kHz, 120 BPM, 1/16 steps of 6000 samples: step 1 (the slide) ends at 12000.
constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 500;
constexpr std::uint32_t kSlideEnd = 12000;
constexpr float kOverlap = 1.0f;
constexpr float kMonoLegato = 0.5f;

// A 16-step pattern at full sustain whose step 1 slides; `edit` adds the rest.
PatchState patchWithSlide(float voiceMode, const std::function<void(PatternState&)>& edit)
{
    PatchState patch = PatchState::makeDefault();
    const auto set = [&](ParameterId id, float v) { patch.parameters[parameterIndex(id)] = v; };
    set(ParameterId::SynthSustain, 1.0f);
    set(ParameterId::SynthLength, 0.0f); // the shortest release
    set(ParameterId::SynthVoiceMode, voiceMode);
    set(ParameterId::SequencerEnabled, 1.0f);
    set(ParameterId::SequencerLength, 15.0f / 63.0f);
    set(ParameterId::SequencerRate, 0.4f);
    for (auto& s : patch.pattern.steps)
        s = PatternStep{};
    PatternStep& slide = patch.pattern.steps[1];
    slide.active = 1;
    slide.chance = 1.0f;
    slide.slide = true;
    edit(patch.pattern);
    return patch;
}

struct VoiceCount
{
    std::size_t active = 0;
    std::size_t held = 0; // active and not released
};

VoiceCount countVoices(Engine& engine)
{
    VoiceCount n;
    for (std::size_t v = 0; v < kVoiceCount; ++v)
    {
        const Engine::Voice& voice = EngineTestAccess::voice(engine, v);
        n.active += voice.active ? 1u : 0u;
        n.held += voice.active && !voice.released ? 1u : 0u;
    }
    return n;
}

TEST(Slide, LeavesOtherNotesInTheirRelease)
{
    struct Case
    {
        const char* what;
        std::function<void(PatternState&)> edit;
        std::vector<Event> midi;
    };
    const Case cases[] = {
        {"a player's note released before the slide ends", [](PatternState&) {},
         {noteOn(0, 40, 1.0f, 0.0f, 1), noteOff(11400, 40, 1)}},
        {"an earlier step's note in its release",
         [](PatternState& p) { p.steps[0] = {1, 3, 1.0f, 1.9f, 1.0f, 0.0f, -1.0f, -1.0f, 1, false, false}; }, {}},
        {"the slide step's first repeat",
         [](PatternState& p) {
             p.steps[1].repeats = 2;
             p.steps[1].length = 0.8f;
         },
         {}},
    };
    for (const Case& c : cases)
    {
        EngineHarness harness(kRate, kBlock);
        harness.setPatch(patchWithSlide(kOverlap, c.edit));
        Engine& engine = harness.engine();

        harness.render(kSlideEnd - kBlock, c.midi, nullptr, nullptr, playingAt120(0));
        VoiceCount n = countVoices(engine);
        ASSERT_EQ(n.active, 2u) << c.what; // the other note is still in its release
        ASSERT_EQ(n.held, 1u) << c.what;

        harness.render(2 * kBlock, {}, nullptr, nullptr, playingAt120(kSlideEnd - kBlock));
        EXPECT_EQ(countVoices(engine).held, 1u) << c.what;

        // Nothing plays after the slide, so in this mode its own voice holds on.
        harness.render(60000, {}, nullptr, nullptr, playingAt120(kSlideEnd + kBlock));
        n = countVoices(engine);
        EXPECT_EQ(n.held, 1u) << c.what;
        EXPECT_EQ(n.active, 1u) << c.what << ": the released note ended";
    }
}

// The step before the slide has the same note and a gate past the slide step's start: its note
// off releases the note the slide step took over in legato. The slide brings it back, so the
// next step still glides from it instead of starting afresh.
TEST(Slide, GlidesIntoTheNextStepAfterAnEarlierNoteOffOfItsNote)
{
    EngineHarness harness(kRate, kBlock);
    harness.setPatch(patchWithSlide(kMonoLegato, [](PatternState& p) {
        p.steps[0] = {1, 0, 1.0f, 1.5f, 1.0f, 0.0f, -1.0f, -1.0f, 1, false, false};
        p.steps[2] = {1, 5, 1.0f, 0.5f, 1.0f, 0.0f, -1.0f, -1.0f, 1, false, false};
    }));
    const Engine::Voice& voice = EngineTestAccess::voice(harness.engine(), 0);

    harness.render(kSlideEnd - kBlock, {}, nullptr, nullptr, playingAt120(0));
    ASSERT_TRUE(voice.released); // step 0's note off at 9000
    harness.render(2 * kBlock, {}, nullptr, nullptr, playingAt120(kSlideEnd - kBlock));
    EXPECT_EQ(voice.note, 41);
    EXPECT_FALSE(voice.released);
    EXPECT_GT(voice.time, 0.25f) << "the envelope runs on from step 0's note on";
}

} // namespace
} // namespace ostrel
