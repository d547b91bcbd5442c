/*
 * Builds the export page: three cards, each with a button that starts an export through
 * EditorModel with a callback into finishExport. beginExport shows the model's status text and
 * disables the buttons while an export runs. finishExport enables them again and, after a success,
 * loads the files into a draggable chip and shows "Show files". resized and paint both take their
 * geometry from layoutFor, so the painted cards sit behind their buttons.
 */
#include "ui/editor/ExportPage.h"

#include "ui/controls/PaintPanel.h"
#include "ui/controls/Theme.h"

#include <filesystem>

namespace gravlox
{
namespace
{

constexpr int kStatusHeight = 30;
constexpr int kStatusGap = 14;
constexpr int kCardGap = 12;
constexpr int kCardHeight = 210;
constexpr int kCardInset = 20; // the button inside its card, either side and below
constexpr int kCardTextLeft = 18;
constexpr int kButtonHeight = 44;
constexpr int kRowGap = 16; // between the cards and the chip's row
constexpr int kRowHeight = 76;
constexpr int kShowFilesWidth = 150;
constexpr int kShowFilesHeight = 44;
constexpr int kChipGap = 12; // between the chip and "Show files"

// A card's static texts. buttonTitle and buttonDescription become the button's accessible title
// and description, and the description is also its tooltip.
struct ExportCard
{
    const char* tag;
    const char* title;
    const char* text;
    const char* buttonText;
    const char* buttonTitle;
    const char* buttonDescription;
};

// Entry k belongs to buttons[k]; paint draws only the first card with paintPanel's flag set.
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

} // namespace

ExportPage::ExportPage(EditorModel& editorModel) : model(editorModel)
{
    statusLabel.setComponentID("export-status");
    statusLabel.setFont(theme::font(13.0f, false));
    statusLabel.setColour(juce::Label::textColourId, theme::muted);
    statusLabel.setText("Exports render through the same engine you hear, at Ultra quality.",
                        juce::dontSendNotification);
    addAndMakeVisible(statusLabel);

    for (size_t k = 0; k < kExportCards.size(); ++k)
    {
        auto& button = buttons[k];
        button.setButtonText(kExportCards[k].buttonText);
        button.setTitle(kExportCards[k].buttonTitle);
        button.setDescription(kExportCards[k].buttonDescription);
        button.setTooltip(kExportCards[k].buttonDescription);
        addAndMakeVisible(button);
    }
    auto& renderFloat = renderFloatButton();
    renderFloat.setColour(juce::TextButton::buttonColourId, theme::hot);
    renderFloat.setColour(juce::TextButton::textColourOffId, theme::onHot);
    renderFloat.setColour(juce::TextButton::textColourOnId, theme::onHot);

    renderFloat.onClick = [this] { exportAudio(ostrel::WaveEncoding::Float32); };
    renderPcmButton().onClick = [this] { exportAudio(ostrel::WaveEncoding::Pcm24); };
    exportMidiButton().onClick = [this] { exportMidi(); };

    exportChip.setTitle("Rendered export");
    exportChip.setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    // Added hidden; the chip shows only once a successful export has given it files.
    addChildComponent(exportChip);

    showFiles.setButtonText("Show files");
    showFiles.setTitle("Show exported files");
    showFiles.setDescription("Open the folder that holds the last export");
    showFiles.setTooltip(showFiles.getDescription());
    showFiles.onClick = [this] { showExportedFiles(); };
    addChildComponent(showFiles);
}

// The chip and "Show files" are shown and hidden together, and only while the chip holds files.
void ExportPage::showChipIfItHoldsFiles()
{
    const bool holdsFiles = !exportChip.getFiles().isEmpty();
    exportChip.setVisible(holdsFiles);
    showFiles.setVisible(holdsFiles);
}

void ExportPage::applyButtonsEnabled(bool stateRetained)
{
    // The buttons are off while an export runs or while the processor keeps a state it could not
    // read; both callers pass the model's current stateRetained.
    const bool enabled = !exportBusy && !stateRetained;
    for (auto& button : buttons)
        button.setEnabled(enabled);
}

void ExportPage::exportAudio(ostrel::WaveEncoding encoding)
{
    beginExport(model.startAudioExport(encoding, *this,
                                       [this](const ExportOutcome& outcome) { finishExport(outcome); }));
}

void ExportPage::exportMidi()
{
    beginExport(
        model.startMidiExport(*this, [this](const ExportOutcome& outcome) { finishExport(outcome); }));
}

void ExportPage::beginExport(const ExportStart& start)
{
    statusLabel.setText(start.statusText, juce::dontSendNotification);
    // Busy only if the model really started, so a refused start leaves the buttons enabled with
    // its reason shown.
    exportBusy = start.started;
    applyButtonsEnabled(model.soundStatus().stateRetained);
}

// Runs on the message thread, and only while this page exists.
void ExportPage::finishExport(const ExportOutcome& outcome)
{
    exportBusy = false;
    applyButtonsEnabled(model.soundStatus().stateRetained);
    statusLabel.setText(outcome.statusText, juce::dontSendNotification);
    if (!outcome.succeeded)
        return; // the chip keeps the files of the last export that succeeded
    exportChip.setFiles(outcome.files, outcome.chipTitle);
    showChipIfItHoldsFiles();
}

void ExportPage::showExportedFiles()
{
    // Not File::revealToUser: JUCE 7.0.5 runs the path through a shell command line.
    const auto& files = exportChip.getFiles();
    // Opens the folder of the first file only; does nothing until an export has filled the chip.
    if (!files.isEmpty())
        model.showFolder(
            std::filesystem::path(juce::File(files[0]).getParentDirectory().getFullPathName().toStdString()));
}

// Stacks the status line (30), a gap (14), the cards (210), a gap (16) and the chip row (76), each
// clamped to what is left. For 956 × 400 the cards start at 44 and are 310 px wide, the button
// spans y 190 to 234, and the chip row starts at 270 with the chip 794 px wide.
ExportPage::Layout ExportPage::layoutFor(int width, int height) const
{
    Layout layout;
    const int statusHeight = std::min(height, kStatusHeight);
    layout.status = {0, 0, width, statusHeight};
    int rest = height - statusHeight;
    const int gap = std::min(rest, kStatusGap);
    rest -= gap;

    const int top = statusHeight + gap;
    const int cardHeight = std::min(rest, kCardHeight);
    rest -= cardHeight;
    // Three cards side by side with two gaps.
    const int cardWidth = (width - 2 * kCardGap) / 3;
    const int buttonRoom = std::max(cardHeight - 2 * kCardInset, 0);
    const int buttonHeight = std::min(buttonRoom, kButtonHeight);
    // The button sits kCardInset above the card's bottom, at full height when the card has room
    // for it.
    const int buttonY = top + buttonRoom - buttonHeight + kCardInset;
    for (size_t k = 0; k < layout.cards.size(); ++k)
    {
        const int x = static_cast<int>(k) * (cardWidth + kCardGap);
        layout.cards[k] = {x, top, std::max(cardWidth, 0), std::max(cardHeight, 0)};
        layout.buttons[k] = {x + kCardInset, buttonY, std::max(cardWidth - 2 * kCardInset, 0), buttonHeight};
    }

    const int rowGap = std::min(rest, kRowGap);
    rest -= rowGap;
    const int rowTop = top + cardHeight + rowGap;
    const int rowHeight = std::min(rest, kRowHeight);
    const int showWidth = std::min(width, kShowFilesWidth);
    // "Show files" keeps its 44 px height and is centred on the chip row.
    layout.showFiles = {width - showWidth, rowTop + (rowHeight - kShowFilesHeight) / 2, showWidth,
                        kShowFilesHeight};
    layout.chip = {0, rowTop, std::max(width - showWidth - kChipGap, 0), rowHeight};
    return layout;
}

void ExportPage::resized()
{
    const auto layout = layoutFor(getWidth(), getHeight());
    statusLabel.setBounds(layout.status);
    for (size_t k = 0; k < buttons.size(); ++k)
        buttons[k].setBounds(layout.buttons[k]);
    showFiles.setBounds(layout.showFiles);
    exportChip.setBounds(layout.chip);
}

void ExportPage::paint(juce::Graphics& g)
{
    const auto layout = layoutFor(getWidth(), getHeight());
    for (size_t k = 0; k < kExportCards.size(); ++k)
    {
        const auto& card = kExportCards[k];
        const auto& area = layout.cards[k];
        // A card squeezed to nothing is not painted at all.
        if (area.isEmpty())
            continue;
        paintPanel(g, area.toFloat(), k == 0);

        const int textX = area.getX() + kCardTextLeft;
        const int textWidth = std::max(area.getWidth() - 2 * kCardInset, 0);
        int y = area.getY() + kCardInset;
        // The text gets the card height less 36. At the full 210 px the tag (16), gap (8), title
        // (28) and body (64) end 136 px down, 10 px above the button.
        int rest = area.getHeight() - 36;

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
        // At most four lines, with a minimum horizontal scale of 1.0 so the body text is never
        // squeezed narrower.
        g.drawFittedText(card.text, textX, y, textWidth, std::max(bodyHeight, 0),
                         juce::Justification::topLeft, 4, 1.0f);
    }
}

} // namespace gravlox
