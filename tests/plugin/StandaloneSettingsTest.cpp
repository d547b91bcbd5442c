// The standalone application's restore of its last sound from its settings file: damaged
// values never crash it or allocate from their byte count, unreadable ones start it with Init
// and keep the damaged file beside the settings, and a document the processor refuses is
// kept and muted as in a host.
#include "model/ParameterCatalogue.h"
#include "plugin/GravloxProcessor.h"
#include "plugin/wrapper/StandaloneSettings.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <string>

namespace
{

using ostrel::ParameterId;

// A settings folder of its own, with the file the framework's standalone application uses.
class SettingsFolder
{
  public:
    // The temp path is only a name until this constructor creates it as a folder; the destructor
    // removes it with everything the restore left inside.
    SettingsFolder() { folder.createDirectory(); }
    ~SettingsFolder() { folder.deleteRecursively(); }

    juce::File file() const { return folder.getChildFile("Gravlox.settings"); }
    // Where the restore is expected to keep an unreadable settings file; when that name is taken,
    // a later copy gets another, as AnEarlierDamagedFileIsNeverReplaced checks.
    juce::File damaged(const juce::String& name = "Gravlox.settings.damaged") const
    {
        return folder.getChildFile(name);
    }
    int fileCount() const { return folder.getNumberOfChildFiles(juce::File::findFiles); }

    // Writes the XML a PropertiesFile reads, with one filterState entry holding `value` as given.
    // Values use MemoryBlock's base64 form: the byte count, a dot, then the text, so "20.AAAA"
    // claims 20 bytes though four characters hold only 3.
    void writeState(const juce::String& value) const
    {
        juce::XmlElement doc("PROPERTIES");
        auto* entry = doc.createNewChildElement("VALUE");
        entry->setAttribute("name", "filterState");
        entry->setAttribute("val", value);
        ASSERT_TRUE(doc.writeTo(file()));
    }

    // A PropertiesFile loads its file when built, so opening again after a restore shows what the
    // restore wrote back.
    std::unique_ptr<juce::PropertiesFile> open() const
    {
        return std::make_unique<juce::PropertiesFile>(file(), juce::PropertiesFile::Options());
    }

  private:
    juce::File folder = juce::File::createTempFile("gravlox-settings");
};

juce::String encoded(const void* data, std::size_t size)
{
    return juce::MemoryBlock(data, size).toBase64Encoding();
}

// The processor's state in the same base64 form the settings store, so equal strings mean equal
// saved sounds.
juce::String savedStateOf(GravloxProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state.toBase64Encoding();
}

struct UnreadableCase
{
    const char* name;
    juce::String value;
};

class UnreadableSettings : public testing::TestWithParam<UnreadableCase>
{
};

// Values whose byte count is not plain digits backed by the text: none is trusted, the
// application starts with Init, says so, and the damaged file is kept.
TEST_P(UnreadableSettings, StartWithInitAndKeepTheDamagedFile)
{
    SettingsFolder folder;
    folder.writeState(GetParam().value);
    // Read before the restore, since afterwards the settings file no longer holds this value.
    const auto original = folder.file().loadFileAsString();

    GravloxProcessor processor;
    auto settings = folder.open();
    gravlox::wrapper::restoreStandaloneSettings(processor, *settings);

    const auto status = processor.soundStatus();
    EXPECT_TRUE(status.settingsUnreadable);
    EXPECT_FALSE(status.stateRetained);
    EXPECT_TRUE(juce::String(status.message).contains("could not be read, so the application started with Init"))
        << status.message;
    EXPECT_TRUE(juce::String(status.message).contains(folder.damaged().getFullPathName())) << status.message;

    // The copy must match the original byte for byte, and the settings saved back must have
    // dropped the entry, so the next start does not meet it again.
    ASSERT_TRUE(folder.damaged().existsAsFile());
    EXPECT_EQ(folder.damaged().loadFileAsString(), original);
    EXPECT_FALSE(folder.open()->containsKey("filterState")) << folder.file().loadFileAsString();

    // The sound is Init's, and it plays.
    GravloxProcessor init;
    EXPECT_EQ(savedStateOf(processor), savedStateOf(init));
}

// Each case is listed under its `name`. "huge" overflows any integer count, "intMax" would ask for
// about 2 GB if its count were trusted, and "signed" has a sign where only digits count.
INSTANTIATE_TEST_SUITE_P(
    Values, UnreadableSettings,
    testing::Values(UnreadableCase{"negative", "-1.AAAA"}, UnreadableCase{"huge", "99999999999999999999.AAAA"},
                    UnreadableCase{"intMax", "2147483647.AAAA"}, UnreadableCase{"pastTheData", "20.AAAA"},
                    UnreadableCase{"notANumber", "abc.AAAA"}, UnreadableCase{"signed", "+3.AAAA"},
                    UnreadableCase{"noCount", ".AAAA"}, UnreadableCase{"noDot", "AAAAAAAA"},
                    UnreadableCase{"text", "this is not a saved sound"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(StandaloneSettings, TheStatusEndsWhenAnotherSoundIsChosen)
{
    SettingsFolder folder;
    folder.writeState("-1.AAAA");
    GravloxProcessor processor;
    gravlox::wrapper::restoreStandaloneSettings(processor, *folder.open());
    ASSERT_TRUE(processor.soundStatus().settingsUnreadable);

    juce::String error;
    // Restoring the processor's own exported state counts as choosing a sound, and the status from
    // startup must end with it.
    ASSERT_TRUE(processor.enqueuePatchState(processor.snapshotForExport(), &error,
                                            {.recover = false, .notifyHost = true, .expectedRevision = std::nullopt}))
        << error;
    EXPECT_FALSE(processor.soundStatus().settingsUnreadable);
    EXPECT_TRUE(processor.soundStatus().message.empty());
}

TEST(StandaloneSettings, AnEarlierDamagedFileIsNeverReplaced)
{
    SettingsFolder folder;
    // A damaged file from an earlier start already holds the default name.
    ASSERT_TRUE(folder.damaged().replaceWithText("kept from before"));
    folder.writeState("-1.AAAA");

    GravloxProcessor processor;
    gravlox::wrapper::restoreStandaloneSettings(processor, *folder.open());

    EXPECT_EQ(folder.damaged().loadFileAsString(), "kept from before");
    // The new copy goes beside it under the next name, and the message names that file.
    EXPECT_TRUE(folder.damaged("Gravlox.settings2.damaged").loadFileAsString().contains("-1.AAAA"));
    EXPECT_TRUE(juce::String(processor.soundStatus().message).contains("Gravlox.settings2.damaged"));
}

TEST(StandaloneSettings, AFileThatIsNotASettingsFileIsKeptToo)
{
    SettingsFolder folder;
    // The XML breaks off inside the attribute, so the file is not even a settings document; the
    // restore still treats it as damaged and keeps it.
    ASSERT_TRUE(folder.file().replaceWithText("<PROPERTIES><VALUE name=\"filterState\" val=\"12.AAA"));
    const auto original = folder.file().loadFileAsString();

    GravloxProcessor processor;
    gravlox::wrapper::restoreStandaloneSettings(processor, *folder.open());

    EXPECT_TRUE(processor.soundStatus().settingsUnreadable);
    EXPECT_EQ(folder.damaged().loadFileAsString(), original);
}

TEST(StandaloneSettings, NothingSavedStartsWithInitQuietly)
{
    // An empty value writes no file at all; "0." and "0.AAAA" claim zero bytes, which counts as
    // nothing saved rather than as damage.
    for (const juce::String& value : {juce::String(), juce::String("0."), juce::String("0.AAAA")})
    {
        SettingsFolder folder;
        if (value.isNotEmpty())
            folder.writeState(value);

        GravloxProcessor processor;
        gravlox::wrapper::restoreStandaloneSettings(processor, *folder.open());

        const auto status = processor.soundStatus();
        EXPECT_FALSE(status.settingsUnreadable) << value;
        EXPECT_FALSE(status.stateRetained) << value;
        // No damaged copy is made: the folder holds only the settings file, or nothing when none
        // was written.
        EXPECT_EQ(folder.fileCount(), value.isEmpty() ? 0 : 1) << value;
    }
}

TEST(StandaloneSettings, ASavedSoundComesBack)
{
    GravloxProcessor saved;
    // A value away from Init's, so the check below tells a restored sound from a fresh one.
    saved.parameter(ParameterId::ToneDrive).setValueNotifyingHost(0.75f);
    SettingsFolder folder;
    folder.writeState(savedStateOf(saved));

    GravloxProcessor processor;
    gravlox::wrapper::restoreStandaloneSettings(processor, *folder.open());

    const auto status = processor.soundStatus();
    EXPECT_FALSE(status.settingsUnreadable);
    EXPECT_FALSE(status.stateRetained);
    EXPECT_FLOAT_EQ(processor.parameter(ParameterId::ToneDrive).getValue(), 0.75f);
    EXPECT_FALSE(folder.damaged().exists());
}

// A decodable document the processor cannot use is kept and muted, as a host's would be, and
// saved back unchanged: the settings lose nothing.
TEST(StandaloneSettings, ARefusedDocumentIsKeptAndMuted)
{
    // Valid base64 of JSON with a schemaVersion of 99, which the processor refuses, as
    // stateRetained below shows.
    const std::string document = R"({"schemaVersion": 99, "name": "from a newer build"})";
    SettingsFolder folder;
    folder.writeState(encoded(document.data(), document.size()));

    GravloxProcessor processor;
    gravlox::wrapper::restoreStandaloneSettings(processor, *folder.open());

    const auto status = processor.soundStatus();
    EXPECT_TRUE(status.stateRetained);
    EXPECT_FALSE(status.settingsUnreadable);
    // The state saved next is the refused document byte for byte, so saving the settings again
    // loses nothing.
    EXPECT_EQ(savedStateOf(processor), encoded(document.data(), document.size()));
    EXPECT_FALSE(folder.damaged().exists());
}

} // namespace
