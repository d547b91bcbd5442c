#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gravlox
{

// The EXPORT page's card holding the files of the last export: a small stack of file icons,
// a title and a hint. Dragging it more than 3 pixels offers the files (for copying) to other
// applications.
class FileDragChip : public juce::Component
{
  public:
    FileDragChip() = default;
    ~FileDragChip() override = default;

    void setFiles(const juce::StringArray& newFiles, const juce::String& title);

    const juce::StringArray& getFiles() const noexcept { return files; }
    const juce::String& getTitle() const noexcept { return chipTitle; }
    // An external drag started by this chip is under way.
    bool isDragging() const noexcept { return dragging; }
    // File cards drawn: one per file, at least one and at most four.
    int cardCount() const noexcept;

    void paint(juce::Graphics& g) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

  protected:
    // Hands the files to the operating system's drag and drop; `onEnd` runs when that drag
    // ends. False when no drag could start.
    virtual bool startExternalDrag(const juce::StringArray& filesToDrag, std::function<void()> onEnd);

  private:
    juce::StringArray files;
    juce::String chipTitle;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FileDragChip)
};

} // namespace gravlox
