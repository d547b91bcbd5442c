// The EXPORT page: three cards that render the current sound as four stems (32-bit float or
// 24-bit) or write the pattern as a MIDI file, a status line, and a chip that offers the files
// of the last export for dragging.
#include "ui/editor/GravloxEditor.h"

#include "ui/controls/PaintPanel.h"
#include "ui/controls/Theme.h"

#include <filesystem>

namespace theme = gravlox::theme;

namespace
{

constexpr int kMargin = 22;
constexpr int kCardGap = 12;
constexpr int kShowFilesWidth = 150;
constexpr int kShowFilesHeight = 44;

struct ExportCard
{
    const char* tag;
    const char* title;
    const char* text;
    const char* buttonText;
    const char* buttonTitle;
    const char* buttonDescription;
};

constexpr std::array<ExportCard, 3> kExportCards{{
    {"AUDIO", "32-bit float stems",
     "Main mix, clean sub, character and transient as four phase-aligned WAV files, cut 10 ms after "
     "the sound ends. Headroom for any mix.",
     "Render 32-bit float stems", "Render 32-bit float audio stems",
     "Render main, clean sub, character and transient stems, ready to drag into a DAW"},
    {"AUDIO", "24-bit stems",
     "The same four stems as dither-free 24-bit WAV, for sample packs and older workflows.",
     "Render 24-bit stems", "Render 24-bit audio stems",
     "Render dither-free 24-bit main, clean sub, character and transient stems"},
    {"PATTERN", "MIDI pattern",
     "Notes, accents, slides and timing from the 64-step pattern as a standard MIDI file.",
     "Export MIDI pattern", "Export MIDI pattern",
     "Export the current 64-step pattern as a standard MIDI file"},
}};

// The cards' width: three side by side with two gaps in the content width.
int cardWidth(int contentWidth)
{
    return (contentWidth - 2 * kCardGap) / 3;
}

} // namespace

void GravloxEditor::buildExportPage()
{
    exportStatusLabel.setComponentID("export-status");
    exportStatusLabel.setFont(theme::font(13.0f, false));
    exportStatusLabel.setColour(juce::Label::textColourId, theme::muted);
    exportStatusLabel.setText("Exports render through the same engine you hear, at Ultra quality.",
                              juce::dontSendNotification);
    addChildComponent(exportStatusLabel);

    juce::TextButton* buttons[] = {&renderFloatButton, &renderPcmButton, &exportMidiButton};
    for (size_t k = 0; k < kExportCards.size(); ++k)
    {
        auto& button = *buttons[k];
        button.setButtonText(kExportCards[k].buttonText);
        button.setTitle(kExportCards[k].buttonTitle);
        button.setDescription(kExportCards[k].buttonDescription);
        button.setTooltip(kExportCards[k].buttonDescription);
        addChildComponent(button);
    }
    renderFloatButton.setColour(juce::TextButton::buttonColourId, theme::hot);
    renderFloatButton.setColour(juce::TextButton::textColourOffId, theme::onHot);
    renderFloatButton.setColour(juce::TextButton::textColourOnId, theme::onHot);

    renderFloatButton.onClick = [this] { exportAudio(ostrel::WaveEncoding::Float32); };
    renderPcmButton.onClick = [this] { exportAudio(ostrel::WaveEncoding::Pcm24); };
    exportMidiButton.onClick = [this] { exportMidi(); };

    exportChip.setTitle("Rendered export");
    exportChip.setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    addChildComponent(exportChip);

    showFilesButton.setButtonText("Show files");
    showFilesButton.setTitle("Show exported files");
    showFilesButton.setDescription("Open the folder that holds the last export");
    showFilesButton.setTooltip(showFilesButton.getDescription());
    showFilesButton.onClick = [this] { showExportedFiles(); };
    addChildComponent(showFilesButton);
}

void GravloxEditor::showExportPage(bool shown)
{
    for (juce::Component* c : std::initializer_list<juce::Component*>{&exportStatusLabel, &renderFloatButton,
                                                                      &renderPcmButton, &exportMidiButton})
        c->setVisible(shown);
    const bool holdsFiles = !exportChip.getFiles().isEmpty();
    exportChip.setVisible(shown && holdsFiles);
    showFilesButton.setVisible(shown && holdsFiles);
}

void GravloxEditor::applyExportButtonsEnabled(bool stateRetained)
{
    const bool enabled = !exportBusy && !stateRetained;
    for (auto* button : {&renderFloatButton, &renderPcmButton, &exportMidiButton})
        button->setEnabled(enabled);
}

void GravloxEditor::exportAudio(ostrel::WaveEncoding encoding)
{
    beginExport(processor.startAudioExport(
        encoding, *this, [this](const gravlox::ExportOutcome& outcome) { finishExport(outcome); }));
}

void GravloxEditor::exportMidi()
{
    beginExport(processor.startMidiExport(*this, [this](const gravlox::ExportOutcome& outcome)
                                          { finishExport(outcome); }));
}

void GravloxEditor::beginExport(const gravlox::ExportStart& start)
{
    exportStatusLabel.setText(start.statusText, juce::dontSendNotification);
    exportBusy = start.started;
    applyExportButtonsEnabled(processor.soundStatus().stateRetained);
}

// Runs on the message thread, and only while this editor exists.
void GravloxEditor::finishExport(const gravlox::ExportOutcome& outcome)
{
    exportBusy = false;
    applyExportButtonsEnabled(processor.soundStatus().stateRetained);
    exportStatusLabel.setText(outcome.statusText, juce::dontSendNotification);
    if (!outcome.succeeded)
        return; // the chip keeps the files of the last export that succeeded
    exportChip.setFiles(outcome.files, outcome.chipTitle);
    showExportPage(currentPage == gravlox::editor::kExportPage);
}

void GravloxEditor::showExportedFiles()
{
    // Not File::revealToUser: JUCE 7.0.5 runs the path through a shell command line.
    const auto& files = exportChip.getFiles();
    if (!files.isEmpty())
        processor.showFolder(
            std::filesystem::path(juce::File(files[0]).getParentDirectory().getFullPathName().toStdString()));
}

void GravloxEditor::layoutExportPage(juce::Rectangle<int> body)
{
    const int cw = body.getWidth();
    const int bh = body.getHeight();
    const int x = body.getX();

    const int statusHeight = std::min(bh, 30);
    exportStatusLabel.setBounds(x, body.getY(), cw, statusHeight);
    int rest = bh - statusHeight;
    const int gap = std::min(rest, 14);
    rest -= gap;

    const int top = body.getY() + statusHeight + gap;
    const int cardHeight = std::min(rest, 210);
    rest -= cardHeight;
    const int width = cardWidth(cw);
    const int buttonHeight = std::min(std::max(cardHeight - 40, 0), 44);
    const int buttonY = top + std::max(cardHeight - 40, 0) - buttonHeight + 20;
    juce::TextButton* buttons[] = {&renderFloatButton, &renderPcmButton, &exportMidiButton};
    for (int k = 0; k < 3; ++k)
        buttons[k]->setBounds(x + k * (width + kCardGap) + 20, buttonY, std::max(width - 40, 0),
                              buttonHeight);

    const int rowGap = std::min(rest, 16);
    rest -= rowGap;
    const int rowTop = top + cardHeight + rowGap;
    const int rowHeight = std::min(rest, 76);
    const int showWidth = std::min(cw, kShowFilesWidth);
    showFilesButton.setBounds(x + cw - showWidth, rowTop + (rowHeight - kShowFilesHeight) / 2, showWidth,
                              kShowFilesHeight);
    exportChip.setBounds(x, rowTop, std::max(cw - showWidth - 12, 0), rowHeight);
}

void GravloxEditor::paintExportCards(juce::Graphics& g, juce::Rectangle<int> body)
{
    const int bh = body.getHeight();
    const int width = cardWidth(body.getWidth());
    const int top = body.getY() + std::min(bh, 44);
    const int height = std::min(bh - 44, 210);
    if (width <= 0 || height <= 0)
        return;

    for (int k = 0; k < 3; ++k)
    {
        const auto& card = kExportCards[static_cast<size_t>(k)];
        const juce::Rectangle<int> area(body.getX() + k * (width + kCardGap), top, width, height);
        gravlox::paintPanel(g, area.toFloat(), k == 0);

        const int textX = area.getX() + 18;
        const int textWidth = std::max(width - 40, 0);
        int y = area.getY() + 20;
        int rest = height - 36;

        const int tagHeight = std::min(rest, 16);
        g.setColour(theme::hotSoft);
        g.setFont(theme::font(10.5f, true).withExtraKerningFactor(0.16f));
        g.drawText(card.tag, textX, y, textWidth, std::max(tagHeight, 0), juce::Justification::centredLeft,
                   false);
        y += tagHeight;
        rest -= tagHeight;

        const int titleGap = std::min(rest, 8);
        y += titleGap;
        rest -= titleGap;
        const int titleHeight = std::min(rest, 28);
        g.setColour(theme::ink);
        g.setFont(theme::font(19.0f, true));
        g.drawText(card.title, textX, y, textWidth, std::max(titleHeight, 0),
                   juce::Justification::centredLeft, false);
        y += titleHeight;
        rest -= titleHeight;

        const int bodyHeight = std::min(rest, 64);
        g.setColour(theme::muted);
        g.setFont(theme::font(13.0f, false));
        g.drawFittedText(card.text, textX, y, textWidth, std::max(bodyHeight, 0),
                         juce::Justification::topLeft, 4, 1.0f);
    }
}
