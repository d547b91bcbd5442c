#pragma once

#include "export/WaveEncoder.h"
#include "model/PatchState.h"
#include "plugin/ExportOutcome.h"
#include "synth/OfflineRender.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

class GravloxProcessor;

namespace gravlox
{

// Start an export of the processor's current sound (four stems) or pattern (a MIDI file) into
// the export folder, on a worker the processor owns. Call on the message thread. The outcome is
// handed to `onDone` on the message thread, and only while `receiver` still exists; once the
// receiver is gone the export still finishes, quietly. Refused while the processor retains an
// unread project state.
ExportStart startAudioExport(GravloxProcessor& processor, ostrel::WaveEncoding encoding,
                             juce::Component& receiver, ExportCallback onDone);
ExportStart startMidiExport(GravloxProcessor& processor, juce::Component& receiver, ExportCallback onDone);

// The hit an audio export renders: the processor's snapshot, at its sample rate limited to
// 44.1..192 kHz, for the patch's Length, note 36 at full velocity with accent, Ultra quality.
std::unique_ptr<ostrel::OfflineRenderRequest> audioExportRequest(const GravloxProcessor& processor);

// The work of one export, on the calling thread: render (stems only), encode and write each file
// as a new file in `folder`. `cancelled` stops a stem export between its steps.
ExportOutcome exportStems(ostrel::OfflineRenderRequest& request, ostrel::WaveEncoding encoding,
                          const std::filesystem::path& folder, const std::atomic<bool>& cancelled);
ExportOutcome exportPattern(const ostrel::PatternState& pattern, double bpm,
                            const std::filesystem::path& folder);

} // namespace gravlox
