/*
 * Checks a synth engine's per-voice behaviour through EngineTestAccess, which reaches the settings
 * derived from a patch, trigger and release, voice choice, and rendering of one sample or a run of
 * samples. The fixture owns one EngineHarness. usePatch installs a patch and brings the derived
 * settings up to date before a test triggers. Most tests trigger a note, step voices one sample at
 * a time and read Voice fields. A few render whole blocks through harness.render and measure the
 * output buffers. Coverage takes in pitch and glide, stealing and legato, note-off matching,
 * release and voice ending, phase locks, residual playback, run/sample bit equality and noise
 * seeding.
 */
#include "EngineHarness.h"

#include "dsp/DspMath.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace ostrel
{
namespace
{

using Access = EngineTestAccess;

// Drives voices directly (trigger, release, renderVoice) without the block loop.
class VoiceFixture : public ::testing::Test
{
  protected:
    // updateIfDirty runs at once because these tests drive voices without the block loop, so the
    // settings that trigger and renderVoice read must already match the new patch.
    void usePatch(const PatchState& patch)
    {
        harness.setPatch(patch);
        Access::updateIfDirty(engine());
    }

    // Starts from the default patch on every call, so parameters set by an earlier call do not
    // carry over. If an id is listed twice, its last value wins.
    void useParameters(std::initializer_list<std::pair<ParameterId, float>> values)
    {
        PatchState patch = PatchState::makeDefault();
        for (const auto& [id, v] : values)
            patch.parameters[parameterIndex(id)] = v;
        usePatch(patch);
    }

    Engine& engine() { return harness.engine(); }
    Engine::Voice& voice(std::size_t i) { return Access::voice(engine(), i); }
    // Renders one sample of voice i and returns its outputs. This advances that voice's time,
    // phase and envelopes, so repeated calls walk the note forward.
    Engine::VoiceOutput step(std::size_t i = 0) { return Access::renderVoice(engine(), voice(i)); }
    void steps(std::size_t count, std::size_t i = 0)
    {
        for (std::size_t n = 0; n < count; ++n)
            step(i);
    }
    // Renders every voice for one sample, as the block loop does.
    void stepAll()
    {
        // Inactive voices are rendered too, so a test sees any effect that rendering has on them.
        for (std::size_t i = 0; i < kVoiceCount; ++i)
            step(i);
    }
    int activeVoices()
    {
        int count = 0;
        for (std::size_t i = 0; i < kVoiceCount; ++i)
            count += voice(i).active ? 1 : 0;
        return count;
    }

    EngineHarness harness;
};

// Values of the SynthVoiceMode parameter. The default patch's mode gives the mono retrigger
// behaviour checked in MonoRetriggerRestartsVoiceZero.
constexpr float kOverlap = 1.0f;
constexpr float kLegato = 0.5f;

TEST_F(VoiceFixture, DefaultPatchFigures)
{
    const VoiceSettings& s = Access::voiceSettings(engine());
    EXPECT_NEAR(s.lengthSeconds, 1.484f, 1e-6f);
    EXPECT_NEAR(s.pitchCurveDepth, 0.946f, 1e-6f);
    EXPECT_NEAR(s.releaseTimeConstant, 0.1401f, 1e-6f);
    EXPECT_EQ(s.mode, mapping::EngineMode::Modern);
    EXPECT_NEAR(s.classicGain, std::sin(0.55f * 3.14159265f / 2.0f), 1e-6f);
    EXPECT_NEAR(s.subLevel, 0.65f, 1e-7f);
    EXPECT_NEAR(s.characterScale, 0.7075f, 1e-6f);

    Access::trigger(engine(), noteOn(0, 36));
    Engine::Voice& v = voice(0);
    // Note 36 rests at note 31.2 under the default patch, so the glide's start frequency is that
    // of note 49.2.
    EXPECT_NEAR(v.frequency, midiNoteToHz(18.0f + 31.2f), 1e-3f)
        << "the glide starts 18 semitones above rest";
    // A one-pole coefficient e^(-2π·fc/fs) with fc 9784 Hz at 48 kHz. It is read right after
    // trigger, before any sample is rendered.
    EXPECT_NEAR(v.noiseFilter.coefficient, std::exp(-2.0 * M_PI * 9784.0 / 48000.0), 1e-6);
    step();
    // k is checked as its reciprocal after one sample, once the first render has set the resonator
    // up.
    EXPECT_NEAR(1.0f / v.resonator.k, 18.68f, 1e-4f);

    // The first sample's target is the curve's +24 semitones scaled by the depth.
    const double firstNote = 12.0 * std::log2(v.targetFrequency / 440.0) + 69.0;
    // The target's note is 31.2 + 24 · 0.946 ≈ 53.90, so (53.90 − 31.2) / 24 gives back the depth.
    EXPECT_NEAR((firstNote - 31.2) / 24.0, 0.946, 1e-4);

    // Glide: frequency = a * previous + (1 - a) * target, a = e^(-1 / (fs * 0.032)).
    steps(20);
    const float previous = v.frequency;
    step();
    // This inverts the glide step: target − new = a · (target − previous). It holds only while the
    // target barely moves between the two samples, hence the 0.5 ms tolerance on the derived time
    // constant.
    const double a = (v.targetFrequency - v.frequency) / (v.targetFrequency - previous);
    EXPECT_NEAR(-1.0 / (48000.0 * std::log(a)), 0.032, 0.0005);

    // After the pitch curve's last point (0.16 note lengths) the voice rests on note 31.2.
    steps(static_cast<std::size_t>(0.5 * 48000));
    EXPECT_NEAR(v.targetFrequency, 49.57f, 0.01f);
    EXPECT_NEAR(v.frequency, 49.57f, 0.01f);
}

TEST(VoiceRender, DefaultNoteSettlesAtItsRestingPitch)
{
    EngineHarness harness;
    // 72000 samples is 1.5 s. The frequency is measured on the sub output from 0.5 s to 1.4 s,
    // after the pitch curve and glide have settled.
    const Rendered out = harness.render(72000, {noteOn(0, 36)});
    const double hz = zeroCrossingFrequency(out.cleanSub, 24000, 67200, 48000.0);
    EXPECT_NEAR(hz, 49.57, 0.1);
}

TEST_F(VoiceFixture, GlideZeroStartsOnTargetPitch)
{
    useParameters({{ParameterId::SynthGlide, 0.0f}});
    Access::trigger(engine(), noteOn(0, 36));
    step();
    EXPECT_EQ(voice(0).frequency, voice(0).targetFrequency);
    // With no glide the first sample already sits on the curve's first target: 0.946 · 24 + 31.2 =
    // 53.904.
    EXPECT_NEAR(voice(0).frequency, midiNoteToHz(0.946f * 24.0f + 31.2f), 0.01f);
}

TEST_F(VoiceFixture, PitchFollowsKeytrackAndFine)
{
    useParameters({{ParameterId::SynthGlide, 0.0f},
                   {ParameterId::SynthKeytrack, 0.5f},
                   {ParameterId::SynthFine, 1.0f}});
    Access::trigger(engine(), noteOn(0, 48));
    // 14400 samples is 0.3 s, past the curve's last point at about 0.237 s, so the voice sits on
    // its resting pitch.
    steps(static_cast<std::size_t>(0.3 * 48000));
    // 31.2 + 0.5 (fine) + 12 * 0.5 (keytrack on the curve's keytracked last point)
    EXPECT_NEAR(voice(0).frequency, midiNoteToHz(31.7f + 6.0f), 0.01f);
}

TEST_F(VoiceFixture, OverlapStealsInRotation)
{
    useParameters({{ParameterId::SynthVoiceMode, kOverlap}});
    // Notes 40..47, each followed by one sample, fill all eight voices in turn.
    for (std::int16_t n = 0; n < 8; ++n)
    {
        Access::trigger(engine(), noteOn(0, static_cast<std::int16_t>(40 + n)));
        stepAll();
    }
    EXPECT_EQ(activeVoices(), 8);
    // With every voice busy on other notes, the ninth note steals voice 0. Its time reset to 0
    // shows that the voice was restarted, not continued.
    Access::trigger(engine(), noteOn(0, 60));
    EXPECT_EQ(voice(0).note, 60) << "the ninth note steals voice 0";
    EXPECT_EQ(voice(0).time, 0.0f);
    Access::trigger(engine(), noteOn(0, 61));
    EXPECT_EQ(voice(1).note, 61) << "then voice 1";
}

TEST_F(VoiceFixture, OverlapRepeatedNoteStealsItsOldestVoice)
{
    useParameters({{ParameterId::SynthVoiceMode, kOverlap}});
    struct Busy
    {
        std::int16_t note;
        float time;
    };
    // Voices playing 36 are 2, 5 and 6 with times 0.3, 0.5 and 0.4, so voice 5 is the oldest.
    // Voices playing 50 have times 0.1, 0.2, 0.9, 0.1 and 0.1, so voice 3 is the oldest.
    const Busy busy[kVoiceCount] = {{50, 0.1f}, {50, 0.2f}, {36, 0.3f}, {50, 0.9f},
                                    {50, 0.1f}, {36, 0.5f}, {36, 0.4f}, {50, 0.1f}};
    for (std::size_t i = 0; i < kVoiceCount; ++i)
    {
        voice(i).active = true;
        voice(i).note = busy[i].note;
        voice(i).time = busy[i].time;
    }
    // The calls run in this order because the rotation's position moves between them: the rotation
    // would give voice 0 here, and voice 1 for the note 77 asked for next.
    EXPECT_EQ(&Access::chooseVoice(engine(), 36), &voice(5)) << "oldest 36, not the rotation's voice 0";
    EXPECT_EQ(&Access::chooseVoice(engine(), 77), &voice(1)) << "no voice plays 77: rotation";
    EXPECT_EQ(&Access::chooseVoice(engine(), 50), &voice(3)) << "voice 3 is the oldest 50";
}

TEST_F(VoiceFixture, NinthRepeatedNoteStealsTheOldest)
{
    useParameters({{ParameterId::SynthVoiceMode, kOverlap}});
    // All eight voices play 36. Voice 0 was triggered first and has run longest, so the ninth 36
    // must take it.
    for (int n = 0; n < 8; ++n)
    {
        Access::trigger(engine(), noteOn(0, 36));
        stepAll();
    }
    Access::trigger(engine(), noteOn(0, 36));
    EXPECT_EQ(voice(0).time, 0.0f);
    for (std::size_t i = 1; i < kVoiceCount; ++i)
        EXPECT_GT(voice(i).time, 0.0f);
}

TEST_F(VoiceFixture, MonoRetriggerRestartsVoiceZero)
{
    Access::trigger(engine(), noteOn(0, 36));
    steps(1000);
    // A copy of the old voice's state, kept to check that the second slot continues it rather than
    // starting anew.
    const Engine::Voice before = voice(0);
    Access::trigger(engine(), noteOn(0, 43, 0.5f));
    EXPECT_EQ(voice(0).note, 43);
    EXPECT_EQ(voice(0).time, 0.0f);
    EXPECT_EQ(voice(0).velocityGain, 0.5f);
    EXPECT_EQ(voice(0).impulse, 1.0f) << "the resonator is rung again";

    // The old sound goes on in the next free slot, fading out over 4 ms (192 samples at 48 kHz).
    ASSERT_EQ(activeVoices(), 2);
    EXPECT_EQ(voice(1).note, 36);
    EXPECT_EQ(voice(1).time, before.time);
    // The fade length in samples: 4 ms · 48000 Hz = 192.
    EXPECT_EQ(voice(1).fadeRemaining, 192u);
    // Note −1 on channel 0xffff matches any note on any channel, as the note-off table below
    // shows.
    Access::release(engine(), noteOff(0, -1, 0xffff));
    EXPECT_FALSE(voice(1).released) << "a fading sound takes no note off";
    // Rendering a copy with its fade cleared gives the sample the fading voice would produce at
    // full level. The copy is what gets advanced, not voice(1).
    Engine::Voice unfaded = voice(1);
    unfaded.fadeRemaining = 0;
    const float full = Access::renderVoice(engine(), unfaded).sub;
    EXPECT_EQ(step(1).sub, full) << "the fade starts at full level";
    // Together with the step above, this renders 191 of the 192 fade samples. The next step is the
    // last one and must be near silence.
    steps(190, 1);
    EXPECT_TRUE(voice(1).active);
    EXPECT_LT(std::fabs(step(1).sub), 0.001f * std::fabs(full) + 1e-6f);
    EXPECT_FALSE(voice(1).active) << "the voice ends with its fade";
}

TEST_F(VoiceFixture, LegatoHandsTheVoiceOver)
{
    useParameters({{ParameterId::SynthVoiceMode, kLegato}});
    Access::trigger(engine(), noteOn(0, 36, 0.7f));
    steps(1000);
    const float timeBefore = voice(0).time;
    // The new note's channel and its fourth argument take effect (accent 1.35). The velocity 0.2
    // is ignored because the held voice keeps the velocity of the first note.
    Access::trigger(engine(), noteOn(0, 43, 0.2f, 1.0f, 3));
    EXPECT_EQ(voice(0).note, 43);
    EXPECT_EQ(voice(0).channel, 3);
    EXPECT_EQ(voice(0).snappedNote, 43.0f);
    EXPECT_EQ(voice(0).accentGain, 1.35f);
    EXPECT_EQ(voice(0).time, timeBefore) << "the envelope runs on";
    EXPECT_EQ(voice(0).velocityGain, 0.7f) << "the velocity of the first note stays";

    // The voice now plays 43, so a note off for 36 on the same channel no longer matches it.
    Access::release(engine(), noteOff(0, 36, 3));
    EXPECT_FALSE(voice(0).released) << "releasing the old note does nothing";
    Access::release(engine(), noteOff(0, 43, 3));
    EXPECT_TRUE(voice(0).released);

    // After its release, the voice is restarted by a new note rather than handed over.
    Access::trigger(engine(), noteOn(0, 38));
    EXPECT_EQ(voice(0).time, 0.0f) << "a released voice restarts";
    EXPECT_FALSE(voice(0).released);
}

TEST_F(VoiceFixture, NoteOffMatchesNoteAndChannel)
{
    useParameters({{ParameterId::SynthVoiceMode, kOverlap}});
    struct Case
    {
        const char* what;
        std::int16_t note;
        std::uint16_t channel;
        bool released[3]; // voices: (36, ch 1), (36, ch 2), (40, ch 1)
    };
    const Case cases[] = {
        {"note and channel", 36, 1, {true, false, false}},
        {"other channel", 36, 3, {false, false, false}},
        {"any channel", 36, 0xffff, {true, true, false}},
        {"any note on channel 1", -1, 1, {true, false, true}},
        {"any note, any channel", -1, 0xffff, {true, true, true}},
        {"channel 0 is a channel, not any", 36, 0, {false, false, false}},
    };
    for (const Case& c : cases)
    {
        // Reset before each case so the three triggers always land on voices 0, 1 and 2 in the
        // overlap rotation.
        harness.engine().reset();
        Access::trigger(engine(), noteOn(0, 36, 1.0f, 0.0f, 1));
        Access::trigger(engine(), noteOn(0, 36, 1.0f, 0.0f, 2));
        Access::trigger(engine(), noteOn(0, 40, 1.0f, 0.0f, 1));
        Access::release(engine(), noteOff(0, c.note, c.channel));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(voice(i).released, c.released[i]) << c.what << ", voice " << i;
    }
}

TEST_F(VoiceFixture, SecondNoteOffRestartsTheRelease)
{
    useParameters({{ParameterId::SynthSustain, 0.5f}});
    // Returns the largest absolute sub sample over the next `samples` samples of voice 0.
    const auto peakOver = [this](int samples)
    {
        float peak = 0.0f;
        for (int n = 0; n < samples; ++n)
            peak = std::max(peak, std::fabs(step().sub));
        return peak;
    };
    Access::trigger(engine(), noteOn(0, 36));
    steps(48000);
    Access::release(engine(), noteOff(0, 36));
    // The 4800 samples are 0.1 s of release. At a time constant of 0.1401 s the level falls to
    // about e^(−0.71) ≈ 0.49, so the restarted peak should come out near twice the decayed one.
    // The 1.4 threshold leaves margin.
    steps(4800);
    const float decayed = peakOver(1000); // a little more than one cycle
    // 4800 + 1000 samples is about 0.121 s since the note off.
    EXPECT_GT(voice(0).releaseTime, 0.1f);
    Access::release(engine(), noteOff(0, 36));
    EXPECT_TRUE(voice(0).released);
    EXPECT_EQ(voice(0).releaseTime, 0.0f);
    const float restarted = peakOver(1000);
    EXPECT_GT(restarted, 1.4f * decayed) << "the level steps back up and decays again";
}

TEST_F(VoiceFixture, PhaseLockFiresOnceWhenTheCurveTimeIsReached)
{
    PatchState patch = PatchState::makeDefault();
    // Both curves' point 0 normally lock at time 0, as the next test shows. They are cleared so
    // that pitch point 2 is the only lock.
    patch.pitchCurve.points[0].phaseLock = false;
    patch.amplitudeCurve.points[0].phaseLock = false;
    patch.pitchCurve.points[2].phaseLock = true; // time 0.055
    patch.parameters[parameterIndex(ParameterId::SynthPhase)] = 0.25f;
    usePatch(patch);

    Access::trigger(engine(), noteOn(0, 36));
    const float startPhase = voice(0).phase;
    const float lockTime = patch.pitchCurve.points[2].time * Access::voiceSettings(engine()).lengthSeconds;
    const float dt = 1.0f / 48000.0f;
    int locks = 0;
    float lockedAt = -1.0f;
    // 20000 samples is about 0.417 s, which covers the lock at about 0.055 · 1.484 ≈ 0.082 s
    // (around sample 3918).
    for (int n = 0; n < 20000; ++n)
    {
        const float timeBefore = voice(0).time;
        const float phaseBefore = voice(0).phase;
        step();
        // Each sample predicts both outcomes: the free-running phase, and the phase reset to the
        // start phase and then advanced once. Any sample that is not free-running must be the
        // locked one.
        const float advance = voice(0).frequency * mapping::kTwoPi * dt;
        const float free = std::fmod(phaseBefore + advance, mapping::kTwoPi);
        const float locked = std::fmod(startPhase + advance, mapping::kTwoPi);
        if (voice(0).phase != free)
        {
            EXPECT_EQ(voice(0).phase, locked);
            ++locks;
            lockedAt = timeBefore;
        }
    }
    EXPECT_EQ(locks, 1);
    // The lock fires on the first sample whose time before the step has reached the point's time,
    // so it lands within one sample period after it.
    EXPECT_GE(lockedAt / Access::voiceSettings(engine()).lengthSeconds, patch.pitchCurve.points[2].time);
    EXPECT_LT(lockedAt - dt, lockTime);
    // Bits are indexed by point, and pitch-curve points use the low bits.
    EXPECT_EQ(voice(0).phaseLockFired, 1u << 2);
}

TEST_F(VoiceFixture, AmplitudeCurvePhaseLockUsesTheUpperBits)
{
    Access::trigger(engine(), noteOn(0, 36));
    step();
    // Default patch: point 0 of both curves is a phase-lock point at time 0.
    EXPECT_EQ(voice(0).phaseLockFired, (1u << 0) | (1u << 16));
}

TEST_F(VoiceFixture, WithoutSustainTheVoiceEndsAfterItsAmplitudeCurve)
{
    PatchState patch = PatchState::makeDefault();
    patch.parameters[parameterIndex(ParameterId::SynthLength)] = 0.0f; // 0.12 s
    patch.amplitudeCurve.points[3].time = 1.0f;
    usePatch(patch);
    Access::trigger(engine(), noteOn(0, 36));
    std::size_t samples = 0;
    // Capped at one second, so a voice that never ends fails the check instead of hanging.
    while (voice(0).active && samples < 48000)
    {
        step();
        ++samples;
    }
    // The voice ends about 0.37 s (17760 samples) after the trigger, give or take 2 samples.
    EXPECT_NEAR(static_cast<double>(samples), 0.37 * 48000.0, 2.0);

    useParameters({{ParameterId::SynthLength, 0.0f}, {ParameterId::SynthSustain, 0.1f}});
    Access::trigger(engine(), noteOn(0, 36));
    steps(48000);
    EXPECT_TRUE(voice(0).active) << "with sustain only a note off ends the voice";
}

TEST_F(VoiceFixture, ReleasedVoiceEndsOnTheFirstSampleBelowTheFloor)
{
    useParameters({{ParameterId::SynthSustain, 0.5f}});
    Access::trigger(engine(), noteOn(0, 36));
    // 96000 samples is 2 s.
    steps(96000); // the amplitude curve has ended: the sustain floor 0.225 holds
    Access::release(engine(), noteOff(0, 36));
    const float timeConstant = Access::voiceSettings(engine()).releaseTimeConstant;
    std::size_t samples = 0;
    while (samples < 200000)
    {
        // The expected level is taken from releaseTime before the step. The voice must end on
        // exactly the step where that level is under 1e-5, and stay active on every step before
        // it.
        const float level = 0.225f * std::exp(-voice(0).releaseTime / timeConstant);
        step();
        ++samples;
        if (level < 0.00001f)
        {
            EXPECT_FALSE(voice(0).active);
            break;
        }
        ASSERT_TRUE(voice(0).active) << samples;
    }
    // 0.225 e^(-t / 0.1401) < 1e-5 after about 1.404 s (the float time sum runs slightly fast).
    EXPECT_NEAR(static_cast<double>(samples), 0.1401 * std::log(0.225 / 0.00001) * 48000.0, 200.0);
}

TEST_F(VoiceFixture, NoteOffAloneNeverFreesAVoice)
{
    useParameters({{ParameterId::SynthSustain, 0.5f}});
    Access::trigger(engine(), noteOn(0, 36));
    steps(100);
    Access::release(engine(), noteOff(0, 36));
    EXPECT_TRUE(voice(0).active);
    step();
    EXPECT_TRUE(voice(0).active);
}

// Fills `count` samples alternating 0.5 and −0.25, so the first sample played is 0.5. `level` sets
// the TransientSample parameter.
PatchState patchWithResidual(std::uint32_t count, std::uint32_t rate, float level)
{
    PatchState patch = PatchState::makeDefault();
    patch.residual.sampleCount = count;
    patch.residual.sampleRate = rate;
    for (std::uint32_t i = 0; i < count; ++i)
        patch.residual.samples[i] = (i % 2 == 0) ? 0.5f : -0.25f;
    patch.parameters[parameterIndex(ParameterId::TransientSample)] = level;
    return patch;
}

TEST_F(VoiceFixture, ResidualPlaysAtItsOwnRateOnce)
{
    usePatch(patchWithResidual(8, 24000, 1.0f));
    Access::trigger(engine(), noteOn(0, 36));
    steps(4);
    // After 104 steps the position would reach 52 at half a sample per step. It stops at index 7,
    // which is sampleCount − 1.
    EXPECT_EQ(voice(0).residualPosition, 2.0f) << "24 kHz at 48 kHz: half a sample per output sample";
    steps(100);
    EXPECT_EQ(voice(0).residualPosition, 7.0f) << "stops at the last sample, not looped";
}

TEST_F(VoiceFixture, ResidualThatCannotPlayAddsNothing)
{
    // The reference is the default patch's transient output for 200 samples. In the default mode
    // each new trigger of note 36 at offset 0 restarts voice 0 with the same noise seed, so later
    // runs can be compared sample for sample.
    std::vector<float> reference;
    Access::trigger(engine(), noteOn(0, 36));
    for (int n = 0; n < 200; ++n)
        reference.push_back(step().transient);

    // A one-sample residual and a residual at level 0 must both leave the transient output
    // unchanged.
    for (const PatchState& patch : {patchWithResidual(1, 48000, 1.0f), patchWithResidual(100, 48000, 0.0f)})
    {
        usePatch(patch);
        Access::trigger(engine(), noteOn(0, 36));
        for (int n = 0; n < 200; ++n)
            ASSERT_EQ(step().transient, reference[n]) << n;
    }

    usePatch(patchWithResidual(100, 48000, 1.0f));
    Access::trigger(engine(), noteOn(0, 36));
    EXPECT_EQ(step().transient, reference[0] + 0.5f) << "a playable residual adds its first sample";
}

// A voice renders runs of samples at once. Each run must give the bits, and leave the voice in
// the state, that rendering sample by sample does: a phase lock inside a run, glide, a residual,
// a release or the end of the amplitude curve that ends the voice inside a run, each engine mode.
TEST(VoiceRuns, RunsMatchSingleSamples)
{
    // A 44.1 kHz residual played at 48 kHz steps by 44100/48000 samples, so run rendering has to
    // reproduce a fractional read position.
    PatchState patch = patchWithResidual(300, 44100, 0.7f);
    patch.pitchCurve.points[2].phaseLock = true;     // 0.055 note lengths: inside a run
    patch.amplitudeCurve.points[2].phaseLock = true; // 0.08
    patch.pitchCurve.points[2].keytrack = true;
    patch.parameters[parameterIndex(ParameterId::SynthPhase)] = 0.25f;
    patch.parameters[parameterIndex(ParameterId::SynthGlide)] = 0.3f;
    patch.parameters[parameterIndex(ParameterId::SynthLength)] = 0.0f;
    // Outputs and state are compared as bit patterns, so any difference counts, including −0
    // against +0.
    const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    struct Case
    {
        float mode;
        float sustain;         // 0: the voice ends after its amplitude curve
        std::size_t releaseAt; // the note off, inside a run of the single-sample render only
        std::uint32_t runLength;
    };
    constexpr std::size_t kNever = 1000000;
    // Releases at sample 3001 fall inside a run for both run lengths (3001 = 7·428 + 5 = 64·46 +
    // 57). The sustain-0 cases have no note off and end on their amplitude curve.
    for (const Case c :
         {Case{0.0f, 0.4f, 3001, 7}, Case{0.5f, 0.4f, 3001, 64}, Case{1.0f, 0.4f, 3001, 7},
          Case{1.0f, 0.4f, 3001, 64}, Case{1.0f, 0.0f, kNever, 7}, Case{0.0f, 0.0f, kNever, 64}})
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", sustain " + std::to_string(c.sustain) +
                     ", runs of " + std::to_string(c.runLength));
        patch.parameters[parameterIndex(ParameterId::SynthMode)] = c.mode;
        patch.parameters[parameterIndex(ParameterId::SynthSustain)] = c.sustain;
        std::vector<Engine::VoiceOutput> outputs[2];
        // Harness 0 renders one sample per call, and harness 1 renders runs of runLength samples.
        // Both must give the same samples and end in the same state.
        EngineHarness harnesses[2];
        for (int k = 0; k < 2; ++k)
        {
            Engine& engine = harnesses[k].engine();
            harnesses[k].setPatch(patch);
            Access::updateIfDirty(engine);
            Access::trigger(engine, noteOn(0, 40, 0.9f, 1.0f));
            Engine::Voice& voice = Access::voice(engine, 0);
            std::array<Engine::VoiceOutput, kMaxRunLength> run;
            while (voice.active && outputs[k].size() < 200000)
            {
                const std::size_t done = outputs[k].size();
                if (done == c.releaseAt)
                    Access::release(engine, noteOff(0, 40));
                // Runs end where the note off falls, as the block loop's do.
                const std::size_t limit = done < c.releaseAt ? c.releaseAt - done : c.runLength;
                const auto n =
                    static_cast<std::uint32_t>(std::min<std::size_t>(k == 0 ? 1 : c.runLength, limit));
                // Fewer than n samples come back when the voice ends inside the run, so only
                // `rendered` outputs are appended.
                const std::uint32_t rendered = Access::renderVoiceRun(engine, voice, n, run.data());
                outputs[k].insert(outputs[k].end(), run.begin(), run.begin() + rendered);
            }
            ASSERT_FALSE(voice.active);
        }
        ASSERT_EQ(outputs[1].size(), outputs[0].size());
        for (std::size_t i = 0; i < outputs[0].size(); ++i)
        {
            ASSERT_EQ(bits(outputs[1][i].sub), bits(outputs[0][i].sub)) << i;
            ASSERT_EQ(bits(outputs[1][i].character), bits(outputs[0][i].character)) << i;
            ASSERT_EQ(bits(outputs[1][i].transient), bits(outputs[0][i].transient)) << i;
        }
        const Engine::Voice& single = Access::voice(harnesses[0].engine(), 0);
        const Engine::Voice& runs = Access::voice(harnesses[1].engine(), 0);
        EXPECT_EQ(runs.phaseLockFired, single.phaseLockFired);
        // Once both voices have ended, each listed float field must match bit for bit.
        for (const auto field : {&Engine::Voice::phase, &Engine::Voice::time, &Engine::Voice::releaseTime,
                                 &Engine::Voice::frequency, &Engine::Voice::targetFrequency,
                                 &Engine::Voice::previousCurveTime, &Engine::Voice::residualPosition})
            EXPECT_EQ(bits(runs.*field), bits(single.*field));
        EXPECT_EQ(runs.noiseState, single.noiseState);
    }
}

TEST(VoiceDeterminism, SameNoteSameOffsetIsBitIdentical)
{
    EngineHarness a;
    EngineHarness b;
    const std::vector<Event> events = {noteOn(100, 36, 0.9f, 1.0f)};
    const Rendered first = a.render(12000, events);
    const Rendered second = b.render(12000, events);
    EXPECT_EQ(first.mainLeft, second.mainLeft);
    EXPECT_EQ(first.cleanSub, second.cleanSub);
    EXPECT_EQ(first.character, second.character);
    EXPECT_EQ(first.transient, second.transient);

    EngineHarness c;
    const Rendered shifted = c.render(12000, {noteOn(101, 36, 0.9f, 1.0f)});
    // The second note starts one sample later. Dropping its first sample lines its noise up with
    // the first render's timeline, so an equal seed would give matching samples.
    std::vector<float> aligned(shifted.transient.begin() + 1, shifted.transient.end());
    aligned.push_back(0.0f);
    EXPECT_NE(aligned, first.transient) << "another offset seeds other noise";
}

TEST(VoiceDeterminism, SeedComesFromNoteOffsetAndPatchSeed)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    Access::trigger(engine, noteOn(5, 36));
    // The expected state combines note + 128, the default patch seed, and offset + 1 times a fixed
    // multiplier, so offset 5 gives a factor of 6.
    const std::uint64_t expected =
        ((36 + 128) ^ kDefaultRandomSeed) ^ (static_cast<std::uint64_t>(6) * 0x9E3779B97F4A7C15ull);
    EXPECT_EQ(Access::voice(engine, 0).noiseState, expected);
}

TEST(VoiceVelocity, ClampedAndNaNSilent)
{
    EngineHarness harness;
    Engine& engine = harness.engine();
    const struct
    {
        float velocity;
        float expected;
    } cases[] = {{2.0f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}, {std::nanf(""), 0.0f}};
    for (const auto& c : cases)
    {
        Access::trigger(engine, noteOn(0, 36, c.velocity));
        EXPECT_EQ(Access::voice(engine, 0).velocityGain, c.expected) << c.velocity;
    }
}

} // namespace
} // namespace ostrel
