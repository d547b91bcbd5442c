#include "plugin/wrapper/StandaloneSettings.h"

#include "plugin/GravloxProcessor.h"
#include "plugin/wrapper/HostStateFraming.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace gravlox::wrapper
{
namespace
{

constexpr const char* kStateKey = "filterState";

// The settings file copied to a free name beside it; nothing is ever replaced.
juce::File keepDamagedCopy(const juce::File& settingsFile)
{
    if (!settingsFile.existsAsFile())
        return {};
    const auto copy = settingsFile.getSiblingFile(settingsFile.getFileName() + ".damaged")
                          .getNonexistentSibling(false);
    return settingsFile.copyFileTo(copy) ? copy : juce::File();
}

void reportUnreadableSettings(juce::AudioProcessor& processor, juce::PropertySet& settings)
{
    auto* file = dynamic_cast<juce::PropertiesFile*>(&settings);
    const auto kept = file != nullptr ? keepDamagedCopy(file->getFile()) : juce::File();

    juce::String message = "The saved sound in the application's settings could not be read, so the "
                           "application started with Init.";
    if (kept != juce::File())
    {
        message << " The damaged settings file is kept as " << kept.getFullPathName() << ".";
        // Only once a copy exists may the file lose the value; otherwise it is left as it was.
        settings.removeValue(kStateKey);
        if (file != nullptr)
            file->saveIfNeeded();
    }
    else if (file != nullptr)
    {
        message << " A copy of the damaged settings file could not be kept beside "
                << file->getFile().getFullPathName() << "; it is replaced when the application closes.";
    }

    if (auto* gravlox = dynamic_cast<GravloxProcessor*>(&processor))
        gravlox->noteUnreadableSettings(message.toStdString());
}

} // namespace

void restoreStandaloneSettings(juce::AudioProcessor& processor, juce::PropertySet& settings) noexcept
{
    try
    {
        // An empty file holds nothing to lose; the framework starts afresh from it.
        if (auto* file = dynamic_cast<juce::PropertiesFile*>(&settings);
            file != nullptr && !file->isValidFile() && file->getFile().getSize() > 0)
        {
            reportUnreadableSettings(processor, settings);
            return;
        }

        const auto text = settings.getValue(kStateKey);
        if (text.isEmpty())
            return;

        const char* utf8 = text.toRawUTF8();
        const auto decoded = decodeLv2StateText(utf8, std::strlen(utf8));
        if (!decoded)
        {
            reportUnreadableSettings(processor, settings);
            return;
        }
        // The framework writes an empty document as "0.": nothing was saved.
        if (!decoded->empty())
            processor.setStateInformation(decoded->data(), static_cast<int>(decoded->size()));
    }
    catch (...)
    {
        // The application starts with whatever the processor holds.
    }
}

} // namespace gravlox::wrapper
