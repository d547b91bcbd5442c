/*
 * Implements the export chip's drag-out and drawing. setFiles stores the files and title, updates
 * the accessibility description and repaints. mouseDrag starts one external drag once the pointer
 * has moved past the threshold. The `dragging` flag blocks a second start until the drag's end
 * callback, the mouse release or a failed start clears it. paint draws a dashed rounded card, a
 * stack of cardCount file icons, and the title and hint beside them.
 */
#include "ui/controls/FileDragChip.h"

#include "ui/controls/Theme.h"

#include <algorithm>

namespace gravlox
{
namespace
{

// A drag starts only beyond this distance from the press, so a wobble of up to 3 pixels stays a
// click.
constexpr int kDragThresholdPixels = 3;
// The file icon's size; paint centres it in the icon column using these same 28 by 34 figures.
constexpr float kCardWidth = 28.0f;
constexpr float kCardHeight = 34.0f;
constexpr int kMaxCards = 4;

} // namespace

void FileDragChip::setFiles(const juce::StringArray& newFiles, const juce::String& title)
{
    files = newFiles;
    chipTitle = title;
    // The description, which accessibility clients read, repeats the title with the same drag hint
    // the chip paints.
    setDescription(title + ". Drag onto a track in your DAW or into a folder.");
    repaint();
}

void FileDragChip::mouseDrag(const juce::MouseEvent& e)
{
    // Each press starts at most one drag: a drag under way, an empty file list or a pointer still
    // within 3 pixels ends the handler here.
    if (dragging || files.isEmpty() || e.getDistanceFromDragStart() <= kDragThresholdPixels)
        return;
    dragging = true;
    // The end callback can arrive after the chip is gone; the SafePointer is null then, so the
    // flag is only cleared on a live chip.
    juce::Component::SafePointer<FileDragChip> self(this);
    const bool started = startExternalDrag(files,
                                           [self]
                                           {
                                               if (self != nullptr)
                                                   self->dragging = false;
                                           });
    // A drag that never started never calls back.
    if (!started && self != nullptr)
        dragging = false;
}

void FileDragChip::mouseUp(const juce::MouseEvent&)
{
    // A release clears the flag as well, whether or not the drag's end callback has run.
    dragging = false;
}

bool FileDragChip::startExternalDrag(const juce::StringArray& filesToDrag, std::function<void()> onEnd)
{
    // The false argument lets the receiver copy the files but not move them.
    return juce::DragAndDropContainer::performExternalDragDropOfFiles(filesToDrag, false, this,
                                                                      std::move(onEnd));
}

int FileDragChip::cardCount() const noexcept
{
    // No files still draws 1 card; 3 files draw 3; 9 files draw 4.
    return std::clamp(files.size(), 1, kMaxCards);
}

void FileDragChip::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    // The card is inset 1 pixel on each side; max(…, 0) keeps a chip smaller than 2 pixels from
    // getting a negative size.
    const juce::Rectangle<float> card(1.0f, 1.0f, static_cast<float>(std::max(width - 2, 0)),
                                      static_cast<float>(std::max(height - 2, 0)));
    // The fill is a stronger tint while the pointer is over the chip or dragging it.
    g.setColour(theme::hot.withAlpha(static_cast<juce::uint8>(isMouseOverOrDragging() ? 0x29 : 0x1A)));
    g.fillRoundedRectangle(card, 6.0f);

    juce::Path outline;
    outline.addRoundedRectangle(card, 6.0f);
    juce::Path dashed;
    const float dashes[] = {6.0f, 4.0f};
    // The outline becomes dashes of 6 pixels on and 4 off, 1.4 pixels wide, built as a filled
    // path.
    juce::PathStrokeType(1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke(dashed, outline, dashes, 2);
    g.setColour(theme::hot.withAlpha(static_cast<juce::uint8>(0xCC)));
    g.fillPath(dashed);

    // The inner area, from (18, 10): a column for the file icons, then the text.
    const int areaWidth = std::max(width - 36, 0);
    const int areaHeight = std::max(height - 20, 0);
    const int iconWidth = std::min(areaWidth, 38);
    // This centres the card in the icon column and in the inner height. For a 200 by 80 chip:
    // areaWidth 164, areaHeight 60, iconWidth 38, x0 = 18 + 5 = 23, y0 = 10 + 13 = 23.
    const float x0 = 18.0f + static_cast<float>(iconWidth - 28) / 2.0f;
    const float y0 = 10.0f + static_cast<float>(areaHeight - 34) / 2.0f;

    // Back to front, each card behind shifted 3 pixels right and up.
    for (int depth = cardCount() - 1; depth >= 0; --depth)
    {
        // The cards behind are half-transparent muted; the front card (depth 0) is drawn last, in
        // ink.
        g.setColour(depth > 0 ? theme::muted.withAlpha(static_cast<juce::uint8>(0x80)) : theme::ink);
        const auto shift = 3.0f * static_cast<float>(depth);
        g.fillRoundedRectangle(x0 + shift, y0 - shift, kCardWidth, kCardHeight, 3.0f);
    }
    g.setColour(theme::hot);
    g.fillRect(x0 + 6.0f, y0 + 10.0f, 16.0f, 3.0f);
    g.fillRect(x0 + 6.0f, y0 + 17.0f, 16.0f, 3.0f);

    // The gap is never negative, since iconWidth never exceeds areaWidth. For the 200 by 80 chip:
    // gap 12, textX 68, textWidth 114, titleHeight 30.
    const int gap = std::min(areaWidth - iconWidth, 12);
    const int textX = 18 + iconWidth + gap;
    const int textWidth = areaWidth - iconWidth - gap;
    const int titleHeight = areaHeight / 2;
    g.setColour(theme::ink);
    g.setFont(theme::font(15.0f, true));
    // The title sits bottom-aligned in the upper half and the hint top-aligned in the lower half,
    // so the two meet at the middle.
    g.drawText(chipTitle, textX, 10, textWidth, titleHeight, juce::Justification::bottomLeft, true);
    g.setColour(theme::muted);
    g.setFont(theme::font(12.5f, false));
    g.drawText("Drag this onto a track in your DAW, or into any folder.", textX, 10 + titleHeight, textWidth,
               areaHeight - titleHeight, juce::Justification::topLeft, true);
}

} // namespace gravlox
