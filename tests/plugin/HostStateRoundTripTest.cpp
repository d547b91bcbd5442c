// Project state through the built VST3 and LV2 binaries, as a host handles it: a saved
// project reopens in a fresh instance with the same parameters and sound, and a state the
// plug-in cannot use comes back unchanged from every save while the output stays silent.
#include "support/HostSession.h"
#include "support/RandomBytes.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using gravlox::test::randomBytes;
using ostrel::ParameterId;

using hosted::Format;

class HostStateRoundTrip : public testing::TestWithParam<Format>, protected hosted::HostSession
{
  protected:
    HostStateRoundTrip() : HostSession(GetParam()) {}
};

TEST_P(HostStateRoundTrip, ASavedProjectReopensWithTheSameParametersAndSound)
{
    auto& first = load();
    auto byId = parametersOf(first);
    struct Setting
    {
        ParameterId id;
        float value;
    };
    const Setting settings[] = {
        {ParameterId::SynthPunch, 0.91f},
        {ParameterId::ToneKnock, 0.3f},
        {ParameterId::SynthLength, 0.25f},
        {ParameterId::DynamicsMix, 0.77f},
        {ParameterId::TapeAmount, 0.4f},
        {ParameterId::SequencerRate, 3.0f / 5.0f},
        {ParameterId::SequencerLength, 31.0f / 63.0f},
        {ParameterId::SynthTune, 12.0f / 48.0f},
    };
    render(first, 1, 512,
           [&]
           {
               for (const auto& s : settings)
                   byId.at(s.id)->setValueNotifyingHost(s.value);
           });
    const auto saved = save(first);

    auto& second = load();
    restore(second, saved);
    render(second, 1);
    const auto reopened = parametersOf(second);
    for (const auto& row : ostrel::kDescriptors)
        EXPECT_EQ(reopened.at(row.id)->getValue(), byId.at(row.id)->getValue()) << row.key;
    for (const auto& s : settings)
        EXPECT_NEAR(reopened.at(s.id)->getValue(), s.value, 1.0e-6f) << static_cast<int>(s.id);

    // Both instances hold the same document, and render the same samples from it.
    const std::string document = pluginBytes(saved);
    EXPECT_EQ(document.rfind("{\"schemaVersion\":3,", 0), 0u) << document.substr(0, 40);
    EXPECT_EQ(pluginBytes(save(second)), document);
    const auto heard = render(first, 40);
    EXPECT_GT(peakOf(heard), 0.01f);
    EXPECT_TRUE(render(second, 40) == heard);
}

TEST_P(HostStateRoundTrip, UnusableStateComesBackUnchangedAndTheOutputIsSilent)
{
    auto& plugin = load();
    const std::string garbage = randomBytes(1500, 11);
    restore(plugin, hostStateWith(garbage, plugin));

    EXPECT_TRUE(pluginBytes(save(plugin)) == garbage);
    const auto heard = render(plugin, 20);
    EXPECT_EQ(peakOf(heard), 0.0f);
    EXPECT_TRUE(pluginBytes(save(plugin)) == garbage);

    // A good project restored over it brings the sound back.
    auto& donor = load();
    restore(plugin, save(donor));
    EXPECT_GT(peakOf(render(plugin, 20)), 0.01f);
    EXPECT_EQ(pluginBytes(save(plugin)), pluginBytes(save(donor)));
}

INSTANTIATE_TEST_SUITE_P(Formats, HostStateRoundTrip, testing::Values(Format::vst3, Format::lv2),
                         hosted::formatName);

} // namespace
