#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>

using namespace ostrel;

namespace
{

// FNV-1a over 32-bit little-endian words, in the order reference_presets.py writes them.
class Fingerprint
{
  public:
    void word(std::uint32_t w) noexcept
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            hash ^= (w >> shift) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }
    void number(float x) noexcept { word(std::bit_cast<std::uint32_t>(x)); }
    void flag(bool b) noexcept { word(b ? 1u : 0u); }
    void text(std::string_view s) noexcept
    {
        word(static_cast<std::uint32_t>(s.size()));
        for (const char c : s)
            word(static_cast<unsigned char>(c));
    }
    void curve(const Curve& c) noexcept
    {
        word(c.count);
        for (std::size_t i = 0; i < c.count; ++i)
        {
            const auto& p = c.points[i];
            number(p.time);
            number(p.value);
            number(p.tension);
            flag(p.keytrack);
            flag(p.phaseLock);
        }
    }
    void add(const FactoryPreset& preset) noexcept
    {
        const auto& patch = preset.patch;
        word(static_cast<std::uint32_t>(patch.randomSeed));
        word(static_cast<std::uint32_t>(patch.randomSeed >> 32));
        text(patch.name);
        text(preset.category);
        for (const float value : patch.parameters)
            number(value);
        curve(patch.pitchCurve);
        curve(patch.amplitudeCurve);
        const auto& pattern = patch.pattern;
        word(pattern.length);
        word(pattern.rateIndex);
        word(pattern.rootNote);
        number(pattern.swing);
        flag(pattern.enabled);
        for (const auto& step : pattern.steps)
        {
            word(step.active);
            word(static_cast<std::uint32_t>(static_cast<std::int32_t>(step.pitch)));
            number(step.velocity);
            number(step.length);
            number(step.chance);
            number(step.timing);
            number(step.decayLock);
            number(step.driveLock);
            word(step.repeats);
            flag(step.accent);
            flag(step.slide);
        }
    }

    std::uint64_t hash = 0xcbf29ce484222325ull;
};

} // namespace

// The expected value comes from reference_presets.py, a separate single-precision
// model of the preset recipes: any change to a table value, to the order or
// precision of the spread arithmetic, or to what a preset leaves at its default
// changes it. Regenerate it with that script only for an intended change.
TEST(PresetFingerprint, AllPresetsMatchTheReferenceModel)
{
    Fingerprint fingerprint;
    for (std::size_t i = 0; i < factoryPresetCount(); ++i)
    {
        const auto preset = std::make_unique<FactoryPreset>(makeFactoryPreset(i));
        EXPECT_EQ(preset->patch.residual.sampleCount, 0u) << i;
        fingerprint.add(*preset);
    }
    EXPECT_EQ(fingerprint.hash, 0x5be1edd8fc930c60ull);
}
