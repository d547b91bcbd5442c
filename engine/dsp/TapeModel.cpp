#include "dsp/TapeModel.h"

#include "dsp/DspMath.h"
#include "dsp/Langevin.h"

#include <cmath>

namespace ostrel
{

namespace
{

constexpr float kTwoPi = 6.2831855f;

// fmod(phase, 2 pi) for a phase that grew by less than 2 pi: within [2 pi, 4 pi) the subtraction is
// exact (Sterbenz), so this equals fmod bit for bit.
float wrapPhase(float phase) noexcept
{
    if (phase < kTwoPi)
        return phase;
    if (phase < 2.0f * kTwoPi)
        return phase - kTwoPi;
    return std::fmod(phase, kTwoPi);
}

// sin(phase) * depth * scale, skipping the sine at depth 0 (the product is 0 either way).
float modulationTerm(float phase, float depth, float scale) noexcept
{
    return depth == 0.0f ? 0.0f : std::sin(phase) * depth * scale;
}

// Bounds a hysteresis value; NaN (a broken input sample) becomes `fallback` so the state recovers.
float bounded(float value, float limit, float fallback) noexcept
{
    // NaN is tested first, as a branch that is never taken in normal use: a select would put
    // the test on the hysteresis recursion's critical path.
    if (std::isnan(value))
        return fallback;
    return value > limit ? limit : (value < -limit ? -limit : value);
}

} // namespace

void TapeModel::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    bumpFilter.prepare(sampleRate);
    lossFilter.setLowpass(sampleRate, 18000.0f);
    const auto fs = static_cast<float>(sampleRate);
    wowIncrement = 2.1991148f / fs;
    flutterIncrement = 45.238934f / fs;
    clearState();
    noiseState = kDefaultNoiseSeed;
}

void TapeModel::reset(std::uint64_t seed) noexcept
{
    clearState();
    noiseState = seed != 0 ? seed : kDefaultNoiseSeed;
}

void TapeModel::clearState() noexcept
{
    magnetization = 0.0f;
    previousField = 0.0f;
    wowPhase = 0.0f;
    flutterPhase = 0.0f;
    bumpFilter.reset();
    lossFilter.reset(0.0f);
}

void TapeModel::configure(float newDrive, float newBias, float newSpeed, float newHeadBump, float newAge,
                          float newWow, float newFlutter, float newHiss) noexcept
{
    drive = limitTo(newDrive, 0.1f, 8.0f);
    bias = limitTo(newBias, -0.5f, 0.5f);
    speed = limitTo(newSpeed, 0.0f, 1.0f);
    headBump = limitTo(newHeadBump, 0.0f, 1.0f);
    age = limitTo(newAge, 0.0f, 1.0f);
    wow = limitTo(newWow, 0.0f, 1.0f);
    flutter = limitTo(newFlutter, 0.0f, 1.0f);
    hiss = limitTo(newHiss, 0.0f, 1.0f);

    bumpFilter.set(42.0f + 48.0f * speed, 1.2f + 2.2f * headBump);
    lossFilter.setLowpass(sampleRate, 11000.0f * speed + 7000.0f - 3500.0f * age);
}

float TapeModel::process(float x) noexcept
{
    // Wow (0.35 Hz) and flutter (7.2 Hz) modulate the recording level.
    wowPhase = wrapPhase(wowPhase + wowIncrement);
    flutterPhase = wrapPhase(flutterPhase + flutterIncrement);
    const float modulation =
        (1.0f + modulationTerm(wowPhase, wow, 0.003f)) + modulationTerm(flutterPhase, flutter, 0.0008f);

    const float field = (x * drive) * modulation + bias;
    const float fieldStep = field - previousField;

    const float shape = 0.22f + 0.08f * age;
#if defined(GRAVLOX_EXACT_MATH)
    const float z = (field + 0.045f * magnetization) / shape;
#else
    // The shape only depends on the settings: multiplying by its reciprocal takes the division off the
    // recursion (field / shape is computed beside it), at a few units in the last place of the argument.
    const float z = field * (1.0f / shape) + (0.045f / shape) * magnetization;
#endif
    // distance = Man - M = n / q with q > 0, Man = L(z) the anhysteretic magnetization.
    const LangevinDistance distance = langevinDistance(z, magnetization);
    const float n = distance.numerator;
    const float q = distance.denominator;

    // The magnetization moves towards the anhysteretic curve by an amount proportional to |dH|.
    // Jiles-Atherton's (Man - M) dH / (k dir - alpha (Man - M)) equals
    // (Man - M) |dH| / (dir (k dir - alpha (Man - M))); in that form the 0.02 floor on the
    // denominator keeps its sign right on falling fields too. (Flooring k dir - alpha (Man - M)
    // itself would turn every falling field into a runaway towards -1.25.) Rising fields are
    // unchanged by the rewrite.
    // dir (k dir - alpha (Man - M)) is k - (alpha dir) (Man - M) (a factor of +-1 is exact and rounding
    // is symmetric in sign), and with Man - M = n / q the quotient (Man - M) / max(that, 0.02) is
    // n / max(k q - (alpha dir) n, 0.02 q): one division on the recursion instead of two.
    const float direction = fieldStep >= 0.0f ? 1.0f : -1.0f;
    const float pinning = 0.12f + 0.16f * age;
    const float denominator = atLeast(pinning * q - (0.045f * direction) * n, 0.02f * q);
    const float reversible = (1.0f - age) * 0.18f + 0.18f;

#if defined(GRAVLOX_EXACT_MATH)
    const float step = ((1.0f - reversible) * n / denominator + reversible * n / q) * std::fabs(fieldStep);
#else
    // |dH| joins the weights beside the recursion instead of multiplying the sum on it.
    const float stepSize = std::fabs(fieldStep);
    const float step = ((1.0f - reversible) * stepSize) * n / denominator + (reversible * stepSize) * n / q;
#endif
    magnetization = bounded(magnetization + bounded(step, 0.08f, 0.0f), 1.25f, 0.0f);
    previousField = field;

    const float band = bumpFilter.process(magnetization);
    const float y = lossFilter.process(band * headBump * 0.42f + magnetization);

    const float noise = xorshiftNoise(noiseState) * hiss * 0.0018f;
    return y + noise;
}

[[gnu::flatten]] void TapeModel::processBlock(const float* in, float* out, std::size_t count) noexcept
{
    // On a local copy the state and the settings stay in registers and the terms derived from the
    // settings leave the loop; on the object itself every store to `out` could change them as far as
    // the compiler knows. Flattened, as GCC stops inlining process() here for its size otherwise.
    TapeModel local = *this;
    for (std::size_t k = 0; k < count; ++k)
        out[k] = local.process(in[k]);
    *this = local;
}

} // namespace ostrel
