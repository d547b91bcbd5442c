#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace gravlox
{

// Type-to-filter over the preset names: a text field above the list of names that contain
// what was typed (letters compared without case). Enter or a click chooses the highlighted
// name; Up and Down move through the list. Shown in a call-out from the preset selector.
class PresetSearch final : public juce::Component,
                           private juce::ListBoxModel,
                           private juce::TextEditor::Listener,
                           private juce::KeyListener
{
  public:
    struct Entry
    {
        juce::String name;
        juce::String collection; // shown after the name, dimmed
        int id = 0;              // the selector's item id
    };

    // `onChosen` gets the chosen name's id, or 0 when the search is given up (Escape).
    PresetSearch(std::vector<Entry> entries, std::function<void(int id)> onChosen);
    ~PresetSearch() override;

    // Filters the list as if `text` had been typed.
    void setQuery(const juce::String& text);
    // The ids of the names shown, in order.
    const std::vector<int>& shownIds() const noexcept { return matches; }
    // Chooses the highlighted name (the first when none is); false when nothing matches.
    bool chooseHighlighted();

    juce::TextEditor& field() noexcept { return query; }
    void resized() override;
    void paint(juce::Graphics& g) override;

  private:
    int getNumRows() override { return static_cast<int>(matches.size()); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void returnKeyPressed(int) override { chooseHighlighted(); }
    void textEditorTextChanged(juce::TextEditor&) override { setQuery(query.getText()); }
    void textEditorReturnKeyPressed(juce::TextEditor&) override { chooseHighlighted(); }
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override;
    using juce::Component::keyPressed;

    std::vector<Entry> all;
    std::vector<int> matches; // ids
    std::vector<std::size_t> matchEntries;
    std::function<void(int)> chosen;
    juce::TextEditor query;
    juce::ListBox list;
};

} // namespace gravlox
