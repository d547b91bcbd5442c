// Init and the factory presets in the hosts' own preset menus, loaded through the built
// binaries: the LV2 bundle's presets (the host's programs) and the VST3 preset files the build
// writes for the setup command to install. Loading one must give what the editor's selector
// gives: it submits the preset's patch with its parameters pushed to the host, which is what a
// host restore of that patch's saved document does too, so that restore is the reference.
#include "plugin/hostpresets/HostPresets.h"
#include "state/PatchWriter.h"
#include "support/HostSession.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using gravlox::hostpresets::HostPreset;
using hosted::Format;
using hosted::HostSession;

constexpr int kBlocks = 40; // about 0.4 s: the hit and its tail

// Init, the first and last generated presets, a gliding one and two of the collection with
// their own patterns.
const std::vector<std::string> kSampled = {"Init 808", "Clean 01", "Sliding 08", "Knock 08", "Soft Current",
                                           "Last Light"};

HostPreset presetNamed(const std::string& name)
{
    for (const auto& preset : gravlox::hostpresets::hostPresets())
        if (preset.name == name)
            return preset;
    ADD_FAILURE() << "no preset " << name;
    return {};
}

std::map<juce::String, int> programsByName(juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, int> programs;
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        programs[plugin.getProgramName(i)] = i;
    return programs;
}

juce::MemoryBlock presetFile(const HostPreset& preset)
{
    juce::MemoryBlock bytes;
    juce::File(GRAVLOX_VST3_PRESETS).getChildFile(hosted::toJuce(preset.name) + ".vstpreset").loadFileAsData(bytes);
    return bytes;
}

class HostPresets : public testing::TestWithParam<Format>, protected HostSession
{
  protected:
    HostPresets() : HostSession(GetParam()) {}

    // The editor's choice of `preset`, as the reference: a host restore of its patch's document.
    std::vector<float> referenceRender(const HostPreset& preset)
    {
        auto& plugin = load();
        restore(plugin, hostStateWith(ostrel::serializeState(*gravlox::hostpresets::patchOf(preset)), plugin));
        return render(plugin, kBlocks);
    }

    // Loads `preset` as the host's preset menu does; false when the host has no such preset.
    bool loadFromHostMenu(juce::AudioPluginInstance& plugin, const HostPreset& preset)
    {
        if (GetParam() == Format::vst3)
        {
            struct PresetLoader final : juce::ExtensionsVisitor
            {
                void visitVST3Client(const VST3Client& client) override { loaded = client.setPreset(file); }
                juce::MemoryBlock file;
                bool loaded = false;
            } loader;
            loader.file = presetFile(preset);
            plugin.getExtensions(loader);
            return loader.loaded;
        }
        const auto programs = programsByName(plugin);
        const auto found = programs.find(hosted::toJuce(preset.name));
        if (found == programs.end())
            return false;
        plugin.setCurrentProgram(found->second);
        return true;
    }

    // The value the host should show for parameter `row` once `preset` is loaded (a choice
    // holds its step: Init's tune lies between two).
    static float shownValue(const ostrel::PatchState& patch, const ostrel::ParameterDescriptor& row)
    {
        const float value = patch.parameters[ostrel::parameterIndex(row.id)];
        return row.discrete ? static_cast<float>(ostrel::choiceIndex(row, value)) / static_cast<float>(row.steps - 1)
                            : value;
    }

    // The host's parameters show the preset's values; the plug-in saves the preset's name.
    // The VST3 plug-in asks the host to read its values again from its message loop, not from
    // inside the host's call (a host may hold a lock there), so the test's message loop runs
    // until the host shows them.
    void expectShowsAndSaves(juce::AudioPluginInstance& plugin, const HostPreset& preset)
    {
        const auto patch = gravlox::hostpresets::patchOf(preset);
        const auto parameters = parametersOf(plugin);
        const auto shown = [&]
        {
            for (const auto& row : ostrel::kDescriptors)
                if (parameters.count(row.id) != 0 &&
                    std::abs(parameters.at(row.id)->getValue() - shownValue(*patch, row)) > 1.0e-6f)
                    return false;
            return true;
        };
        gravlox::test::dispatchMessagesUntil(shown);
        for (const auto& row : ostrel::kDescriptors)
        {
            if (parameters.count(row.id) == 0)
                continue;
            EXPECT_NEAR(parameters.at(row.id)->getValue(), shownValue(*patch, row), 1.0e-6f)
                << preset.name << " " << row.key;
        }
        const auto saved = juce::JSON::parse(juce::String(pluginBytes(save(plugin))));
        EXPECT_EQ(saved["name"].toString(), hosted::toJuce(preset.name));
    }
};

TEST_P(HostPresets, TheMenuListsInitAndEveryFactoryPresetByItsEditorName)
{
    std::set<juce::String> expected;
    for (const auto& preset : gravlox::hostpresets::hostPresets())
        expected.insert(hosted::toJuce(preset.name));
    ASSERT_EQ(expected.size(), 141u);

    std::set<juce::String> listed;
    if (GetParam() == Format::lv2)
    {
        auto& plugin = load();
        EXPECT_EQ(plugin.getNumPrograms(), 141);
        for (const auto& [name, program] : programsByName(plugin))
            listed.insert(name);
    }
    else
    {
        for (const auto& file : juce::File(GRAVLOX_VST3_PRESETS).findChildFiles(juce::File::findFiles, false,
                                                                               "*.vstpreset"))
            listed.insert(file.getFileNameWithoutExtension());
    }
    EXPECT_EQ(listed, expected);
}

TEST_P(HostPresets, LoadingOneSoundsAsTheEditorsChoiceAndTheHostShowsItsValues)
{
    const auto init = referenceRender(presetNamed("Init 808"));
    for (const auto& name : kSampled)
    {
        const auto preset = presetNamed(name);
        auto& plugin = load();
        ASSERT_TRUE(loadFromHostMenu(plugin, preset)) << name;
        expectShowsAndSaves(plugin, preset);
        const auto heard = render(plugin, kBlocks);
        EXPECT_GT(peakOf(heard), 0.01f) << name;
        EXPECT_TRUE(heard == referenceRender(preset)) << name << ": not the editor's sound";
        if (name != "Init 808")
        {
            EXPECT_FALSE(heard == init) << name << " sounds like Init";
        }
    }
}

// While an unreadable project state is retained (muted), a preset the user picks in the host
// replaces it, as a host restore of good data does.
TEST_P(HostPresets, APresetFromTheHostRecoversARetainedState)
{
    const auto preset = presetNamed("Clean 01");
    auto& plugin = load();
    restore(plugin, hostStateWith("not a saved Gravlox state", plugin));
    EXPECT_EQ(peakOf(render(plugin, 8)), 0.0f) << "retained and muted";

    ASSERT_TRUE(loadFromHostMenu(plugin, preset));
    EXPECT_TRUE(render(plugin, kBlocks) == referenceRender(preset));
}

INSTANTIATE_TEST_SUITE_P(Formats, HostPresets, testing::Values(Format::vst3, Format::lv2), hosted::formatName);

} // namespace
