#pragma once

#include "plugin/EditorModel.h"
#include "ui/controls/FileDragChip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace gravlox
{

// The EXPORT page: three cards that render the current sound as four stems (32-bit float or
// 24-bit) or write the pattern as a MIDI file, a status line, and a chip that offers the files
// of the last export for dragging.
class ExportPage final : public juce::Component
{
  public:
    explicit ExportPage(EditorModel& model);

    void exportAudio(ostrel::WaveEncoding encoding);
    void exportMidi();
    // Buttons enabled exactly when no export runs and no unread state is retained.
    void applyButtonsEnabled(bool stateRetained);
    bool busy() const noexcept { return exportBusy; }

    juce::Label& status() noexcept { return statusLabel; }
    juce::TextButton& renderFloatButton() noexcept { return buttons[0]; }
    juce::TextButton& renderPcmButton() noexcept { return buttons[1]; }
    juce::TextButton& exportMidiButton() noexcept { return buttons[2]; }
    FileDragChip& chip() noexcept { return exportChip; }
    juce::TextButton& showFilesButton() noexcept { return showFiles; }

    void resized() override;
    void paint(juce::Graphics& g) override;

  private:
    // The cards, their buttons, and the row of the chip and "Show files", in the page's coordinates.
    struct Layout
    {
        juce::Rectangle<int> status;
        std::array<juce::Rectangle<int>, 3> cards;
        std::array<juce::Rectangle<int>, 3> buttons;
        juce::Rectangle<int> chip, showFiles;
    };
    Layout layoutFor(int width, int height) const;

    void beginExport(const ExportStart& start);
    void finishExport(const ExportOutcome& outcome);
    void showExportedFiles();
    void showChipIfItHoldsFiles();

    EditorModel& model;
    juce::Label statusLabel;
    std::array<juce::TextButton, 3> buttons;
    FileDragChip exportChip;
    juce::TextButton showFiles;
    bool exportBusy = false;
};

} // namespace gravlox
