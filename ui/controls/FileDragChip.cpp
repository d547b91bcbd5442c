#include "ui/controls/FileDragChip.h"

namespace gravlox
{
namespace
{

constexpr int kDragThresholdPixels = 3;

} // namespace

void FileDragChip::setFiles(const juce::StringArray& newFiles, const juce::String& title)
{
    files = newFiles;
    chipTitle = title;
    setDescription(title + ". Drag onto a track in your DAW or into a folder.");
    repaint();
}

void FileDragChip::mouseDrag(const juce::MouseEvent& e)
{
    if (dragging || files.isEmpty() || e.getDistanceFromDragStart() <= kDragThresholdPixels)
        return;
    dragging = true;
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
    dragging = false;
}

bool FileDragChip::startExternalDrag(const juce::StringArray& filesToDrag, std::function<void()> onEnd)
{
    return juce::DragAndDropContainer::performExternalDragDropOfFiles(filesToDrag, false, this,
                                                                      std::move(onEnd));
}

void FileDragChip::paint(juce::Graphics&) {}

} // namespace gravlox
