#include "synth/OfflineRender.h"

#include "dsp/DcBlocker.h"
#include "model/ParameterCatalogue.h"
#include "synth/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

namespace ostrel
{
namespace
{

constexpr const char* kInvalidRequest = "Invalid offline render sample rate or duration";
constexpr const char* kInvalidPatch = "Patch contains invalid schema or fixed-capacity data";

std::unique_ptr<OfflineRenderRequest> requestFor(double sampleRate, double durationSeconds,
                                                 Quality quality = Quality::Preview)
{
    auto request = std::make_unique<OfflineRenderRequest>();
    request->sampleRate = sampleRate;
    request->durationSeconds = durationSeconds;
    request->quality = quality;
    return request;
}

void setParameter(PatchState& patch, ParameterId id, float value)
{
    patch.parameters[parameterIndex(id)] = value;
}

bool bitIdentical(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

bool stemsBitIdentical(const RenderedStems& a, const RenderedStems& b)
{
    return a.sampleRate == b.sampleRate && bitIdentical(a.main, b.main) &&
           bitIdentical(a.cleanSub, b.cleanSub) && bitIdentical(a.character, b.character) &&
           bitIdentical(a.transient, b.transient);
}

std::size_t firstNonZero(const std::vector<float>& samples)
{
    const auto it = std::find_if(samples.begin(), samples.end(), [](float x) { return x != 0.0f; });
    return static_cast<std::size_t>(it - samples.begin());
}

// The engine's latency for a rate, read from an engine prepared the way the render prepares its own.
std::uint32_t engineLatency(double sampleRate)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare({sampleRate, 512, Quality::Preview});
    return engine->latencySamples();
}

TEST(OfflineRender, FrameCountIsTheCeilingOfDurationTimesRate)
{
    struct Case
    {
        double sampleRate;
        double durationSeconds;
        std::size_t frames;
        std::uint32_t roundedRate;
    };
    const Case cases[] = {
        {48000.0, 0.001, 48, 48000},     {44100.0, 1.0 / 3.0, 14700, 44100},
        {8000.0, 0.0001, 1, 8000},       // 0.8 frames still renders one
        {44100.6, 0.01, 442, 44101},     // ceil(441.006); the rate is rounded, not truncated
        {192000.0, 0.0015, 288, 192000}, // upper rate bound is accepted
        {8000.0, 30.0, 240000, 8000},    // longest duration is accepted; 513 blocks, the last one shorter
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.durationSeconds << " s");
        const auto request = requestFor(c.sampleRate, c.durationSeconds);
        RenderedStems stems;
        std::string error = "stale";
        ASSERT_TRUE(renderOffline(*request, stems, &error));
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(stems.sampleRate, c.roundedRate);
        EXPECT_EQ(stems.main.size(), c.frames);
        EXPECT_EQ(stems.cleanSub.size(), c.frames);
        EXPECT_EQ(stems.character.size(), c.frames);
        EXPECT_EQ(stems.transient.size(), c.frames);
    }
}

TEST(OfflineRender, RejectsRatesAndDurationsOutOfRangeAndLeavesTheStemsUntouched)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double sampleRate;
        double durationSeconds;
    };
    const Case cases[] = {
        {7999.0, 1.0},   {192001.0, 1.0}, {0.0, 1.0},     {-48000.0, 1.0},
        {nan, 1.0},      {inf, 1.0},      {48000.0, 0.0}, {48000.0, 30.5},
        {48000.0, -1.0}, {48000.0, nan},  {48000.0, inf}, {48000.0, 30.000001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.durationSeconds << " s");
        const auto request = requestFor(c.sampleRate, c.durationSeconds);
        RenderedStems stems;
        stems.sampleRate = 7;
        stems.main = {1.0f, 2.0f};
        stems.transient = {3.0f};
        std::string error;
        EXPECT_FALSE(renderOffline(*request, stems, &error));
        EXPECT_EQ(error, kInvalidRequest);
        EXPECT_EQ(stems.sampleRate, 7u);
        EXPECT_EQ(stems.main, (std::vector<float>{1.0f, 2.0f}));
        EXPECT_TRUE(stems.cleanSub.empty());
        EXPECT_TRUE(stems.character.empty());
        EXPECT_EQ(stems.transient, (std::vector<float>{3.0f}));
        EXPECT_FALSE(renderOffline(*request, stems, nullptr));
    }
}

TEST(OfflineRender, RejectedPatchLeavesZeroFilledStemsOfFullLength)
{
    auto request = requestFor(48000.0, 0.01);
    request->patch.schemaVersion = 99;
    RenderedStems stems;
    stems.main = {5.0f};
    std::string error;
    EXPECT_FALSE(renderOffline(*request, stems, &error));
    EXPECT_EQ(error, kInvalidPatch);
    EXPECT_EQ(stems.sampleRate, 48000u);
    for (const std::vector<float>* samples :
         {&stems.main, &stems.cleanSub, &stems.character, &stems.transient})
    {
        EXPECT_EQ(samples->size(), 480u);
        EXPECT_TRUE(std::all_of(samples->begin(), samples->end(), [](float x) { return x == 0.0f; }));
    }
}

TEST(OfflineRender, CancelFlagStopsTheRender)
{
    std::atomic<bool> cancel{true};
    auto request = requestFor(48000.0, 0.1);
    request->cancel = &cancel;
    RenderedStems stems;
    std::string error;
    EXPECT_FALSE(renderOffline(*request, stems, &error));
    EXPECT_EQ(error, "The offline render was cancelled");
    EXPECT_EQ(stems.main.size(), 4800u);
    EXPECT_TRUE(std::all_of(stems.main.begin(), stems.main.end(), [](float x) { return x == 0.0f; }));

    // Clear, the flag changes nothing.
    cancel = false;
    RenderedStems flagged;
    RenderedStems plain;
    ASSERT_TRUE(renderOffline(*request, flagged, &error));
    request->cancel = nullptr;
    ASSERT_TRUE(renderOffline(*request, plain, &error));
    EXPECT_TRUE(stemsBitIdentical(flagged, plain));

    // Set while a long render runs (30 s at 192 kHz, Ultra), it ends the render early.
    auto longRequest = requestFor(192000.0, 30.0, Quality::Ultra);
    longRequest->cancel = &cancel;
    std::thread canceller([&cancel] { cancel = true; });
    EXPECT_FALSE(renderOffline(*longRequest, stems, &error));
    canceller.join();
    EXPECT_EQ(error, "The offline render was cancelled");
}

// The hit starts after the engine's latency: the sub and transient paths are plain delays, the
// character path's oversampling filters ring faintly from the limiter lookahead on. The amplitude
// curve starts at full level so that the very first sample of the hit is audible on every path.
TEST(OfflineRender, HitArrivesAfterTheLatencyOnEveryPath)
{
    struct Case
    {
        double sampleRate;
        std::uint32_t lookahead;
    };
    const Case cases[] = {{48000.0, 48}, {44100.0, 44}, {96000.0, 96}, {8000.0, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz");
        const std::uint32_t latency = c.lookahead + 23;
        ASSERT_EQ(engineLatency(c.sampleRate), latency);
        auto request = requestFor(c.sampleRate, 0.05, Quality::Ultra);
        request->patch.amplitudeCurve.points[0].value = 1.0f;
        RenderedStems stems;
        ASSERT_TRUE(renderOffline(*request, stems, nullptr));

        EXPECT_EQ(firstNonZero(stems.cleanSub), latency);
        EXPECT_EQ(firstNonZero(stems.transient), latency);
        EXPECT_GE(firstNonZero(stems.character), c.lookahead);
        EXPECT_LT(firstNonZero(stems.character), latency);
        EXPECT_GE(firstNonZero(stems.main), c.lookahead);
    }
}

// The main mix is the DC-blocked, clipped and levelled sum of the same three paths the stems
// carry. With a very quiet hit (the clipper and the voice stay linear) and the limiter off, the main output
// is rebuilt from the stems to within a tiny residual at lag 0, and only there.
TEST(OfflineRender, FourStemsArePhaseAligned)
{
    auto request = requestFor(48000.0, 0.25, Quality::Ultra);
    request->velocity = 0.002f;
    request->accent = false;
    setParameter(request->patch, ParameterId::OutputLimiter, 0.0f);
    setParameter(request->patch, ParameterId::SynthWeight, 0.0f); // sub gain in the mix 0.72
    RenderedStems stems;
    ASSERT_TRUE(renderOffline(*request, stems, nullptr));

    const std::size_t n = stems.main.size();
    std::vector<float> subAndTransient(n);
    DcBlocker dcBlocker;
    dcBlocker.prepare(48000.0, 12.0f);
    for (std::size_t i = 0; i < n; ++i)
        subAndTransient[i] = dcBlocker.process(0.72f * stems.cleanSub[i] + stems.transient[i]);

    // Least-squares gain of main against the rebuilt mix shifted by `lag`; returns the residual
    // energy relative to the main output's energy.
    const auto relativeResidual = [&](int lag)
    {
        std::vector<double> rebuilt(n, 0.0);
        double cross = 0.0;
        double rebuiltEnergy = 0.0;
        double mainEnergy = 0.0;
        for (std::size_t i = 8; i + 8 < n; ++i)
        {
            const auto j = static_cast<std::size_t>(static_cast<long>(i) + lag);
            rebuilt[i] = static_cast<double>(subAndTransient[j]) + stems.character[j];
            cross += rebuilt[i] * stems.main[i];
            rebuiltEnergy += rebuilt[i] * rebuilt[i];
            mainEnergy += static_cast<double>(stems.main[i]) * stems.main[i];
        }
        const double gain = cross / rebuiltEnergy;
        double residual = 0.0;
        for (std::size_t i = 8; i + 8 < n; ++i)
        {
            const double difference = stems.main[i] - gain * rebuilt[i];
            residual += difference * difference;
        }
        return residual / mainEnergy;
    };

    // A one-sample shift of the low, slow sub already leaves twenty times the residual.
    EXPECT_LT(relativeResidual(0), 1e-6);
    for (int lag : {-2, -1, 1, 2})
        EXPECT_GT(relativeResidual(lag), 2e-5) << "lag " << lag;
}

TEST(OfflineRender, RepeatedRendersAreBitIdenticalAcrossThreads)
{
    auto request = requestFor(44100.0, 0.5, Quality::Standard);
    setParameter(request->patch, ParameterId::TransientNoise, 0.8f);
    setParameter(request->patch, ParameterId::TapeAmount, 0.6f);
    setParameter(request->patch, ParameterId::TapeHiss, 0.5f);
    setParameter(request->patch, ParameterId::SynthTolerance, 1.0f);

    RenderedStems first;
    ASSERT_TRUE(renderOffline(*request, first, nullptr));
    RenderedStems onThreadA;
    RenderedStems onThreadB;
    bool okA = false;
    bool okB = false;
    std::thread a([&] { okA = renderOffline(*request, onThreadA, nullptr); });
    std::thread b([&] { okB = renderOffline(*request, onThreadB, nullptr); });
    a.join();
    b.join();
    ASSERT_TRUE(okA && okB);
    EXPECT_TRUE(stemsBitIdentical(first, onThreadA));
    EXPECT_TRUE(stemsBitIdentical(first, onThreadB));
    EXPECT_GT(firstNonZero(first.main), 0u);
    EXPECT_LT(firstNonZero(first.main), first.main.size());
}

// A stopped transport keeps the pattern silent: a patch whose sequencer would fire on every
// 1/32 step renders exactly what the same patch renders with its sequencer off.
TEST(OfflineRender, SequencerEnabledPatchRendersOnlyTheSingleHit)
{
    auto sequenced = requestFor(48000.0, 1.5);
    PatchState& patch = sequenced->patch;
    setParameter(patch, ParameterId::SequencerEnabled, 1.0f);
    setParameter(patch, ParameterId::SequencerRate, 0.6f); // 1/32
    setParameter(patch, ParameterId::SequencerLength, 1.0f);
    setParameter(patch, ParameterId::SynthLength, 0.0f); // short hits, so repeats would show
    patch.pattern.enabled = true;
    for (PatternStep& step : patch.pattern.steps)
        step.active = 1;

    auto plain = std::make_unique<OfflineRenderRequest>(*sequenced);
    setParameter(plain->patch, ParameterId::SequencerEnabled, 0.0f);
    plain->patch.pattern.enabled = false;

    RenderedStems withSequencer;
    RenderedStems without;
    ASSERT_TRUE(renderOffline(*sequenced, withSequencer, nullptr));
    ASSERT_TRUE(renderOffline(*plain, without, nullptr));
    EXPECT_TRUE(stemsBitIdentical(withSequencer, without));

    // The single short hit has died away well before the end.
    const auto tail = withSequencer.cleanSub.end() - 4800;
    EXPECT_TRUE(
        std::all_of(tail, withSequencer.cleanSub.end(), [](float x) { return std::fabs(x) < 1e-4f; }));
}

// The clean sub path is linear in velocity and accent gain, so the request's fields show up as
// exact ratios between renders.
TEST(OfflineRender, NoteVelocityAndAccentReachTheHit)
{
    const auto render = [](float velocity, bool accent, std::int16_t note)
    {
        auto request = requestFor(48000.0, 0.1);
        request->velocity = velocity;
        request->accent = accent;
        request->note = note;
        RenderedStems stems;
        EXPECT_TRUE(renderOffline(*request, stems, nullptr));
        return stems;
    };
    const RenderedStems full = render(1.0f, true, 36);
    const RenderedStems plain = render(1.0f, false, 36);
    const RenderedStems soft = render(0.5f, false, 36);
    const RenderedStems higher = render(1.0f, true, 48);

    const std::size_t probe = engineLatency(48000.0) + 200;
    ASSERT_GT(std::fabs(plain.cleanSub[probe]), 1e-3f);
    EXPECT_NEAR(full.cleanSub[probe] / plain.cleanSub[probe], 1.35f, 1e-4f);
    EXPECT_NEAR(soft.cleanSub[probe] / plain.cleanSub[probe], 0.5f, 1e-4f);
    EXPECT_FALSE(bitIdentical(full.cleanSub, higher.cleanSub));
}

TEST(OfflineRender, NotesFarAboveThePitchRangeStillRenderFiniteAudio)
{
    for (std::int16_t note : {std::int16_t{127}, std::int16_t{1000}, std::int16_t{-1000}})
    {
        SCOPED_TRACE(note);
        auto request = requestFor(48000.0, 0.2);
        request->note = note;
        setParameter(request->patch, ParameterId::SynthTune, 1.0f);
        setParameter(request->patch, ParameterId::SynthKeytrack, 1.0f);
        RenderedStems stems;
        ASSERT_TRUE(renderOffline(*request, stems, nullptr));
        for (const std::vector<float>* samples :
             {&stems.main, &stems.cleanSub, &stems.character, &stems.transient})
            EXPECT_TRUE(
                std::all_of(samples->begin(), samples->end(), [](float x) { return std::isfinite(x); }));
        EXPECT_LT(firstNonZero(stems.main), stems.main.size());
    }
}

} // namespace
} // namespace ostrel
