// The processor's side of the editor: the window it opens, and the editor model's calls that
// hand work to other parts of the plug-in. The only file of the plug-in that includes the editor.
#include "plugin/ExportActions.h"
#include "plugin/FolderOpener.h"
#include "plugin/GravloxProcessor.h"
#include "ui/editor/GravloxEditor.h"

juce::AudioProcessorEditor* GravloxProcessor::createEditor()
{
    return new GravloxEditor(*this);
}

double GravloxProcessor::previewSampleRate() const noexcept
{
    const double rate = getSampleRate();
    return rate > 0.0 ? rate : 48000.0;
}

gravlox::ExportStart GravloxProcessor::startAudioExport(ostrel::WaveEncoding encoding,
                                                        juce::Component& receiver,
                                                        gravlox::ExportCallback onDone)
{
    return gravlox::startAudioExport(*this, encoding, receiver, std::move(onDone));
}

gravlox::ExportStart GravloxProcessor::startMidiExport(juce::Component& receiver,
                                                       gravlox::ExportCallback onDone)
{
    return gravlox::startMidiExport(*this, receiver, std::move(onDone));
}

bool GravloxProcessor::showFolder(const std::filesystem::path& folder)
{
    return gravlox::openFolderInFileBrowser(folder, exportWorkers);
}
