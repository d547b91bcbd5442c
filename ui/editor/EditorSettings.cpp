/*
 * Stores the editor's single keepPattern flag in an XML properties file under the user's config
 * folder. Each call builds a fresh PropertiesFile from file() through open(), and open() returns
 * null when no folder is known. In that case a read gives false and a write does nothing.
 * setKeepPattern creates the folder before setting the value, since the value is saved at once.
 */
#include "ui/editor/EditorSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdlib>
#include <memory>

namespace gravlox::editorSettings
{

namespace
{

constexpr const char* kKeepPatternKey = "keepPattern";

std::unique_ptr<juce::PropertiesFile> open()
{
    const auto path = file();
    if (path == juce::File())
        return nullptr;
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 0; // written as each value is set
    return std::make_unique<juce::PropertiesFile>(path, options);
}

} // namespace

juce::File file()
{
    juce::String base;
    // Only an absolute XDG_CONFIG_HOME counts; an empty or relative one falls back to
    // HOME/.config, and HOME must also be absolute.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        base = juce::String::fromUTF8(config);
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        base = juce::String::fromUTF8(home) + "/.config";
    else
        return {};
    return juce::File(base).getChildFile("Gravlox").getChildFile("Editor.settings");
}

bool keepPattern()
{
    const auto settings = open();
    // A missing file or a missing key also reads as false.
    return settings != nullptr && settings->getBoolValue(kKeepPatternKey, false);
}

void setKeepPattern(bool keep)
{
    if (const auto settings = open())
    {
        // The folder must exist before setValue, because with no saving delay the value is written
        // as soon as it is set.
        settings->getFile().getParentDirectory().createDirectory();
        settings->setValue(kKeepPatternKey, keep);
    }
}

} // namespace gravlox::editorSettings
