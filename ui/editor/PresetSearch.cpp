/*
 * Filters a fixed list of preset entries as the user types and hands the chosen entry's id to a
 * callback. setQuery rebuilds two parallel vectors: matches holds the ids shown and matchEntries
 * holds, row by row, the index into `all` used for painting. Typing, arrow keys, Enter, clicks and
 * Escape each end in setQuery, a row selection or the callback. The callback is given 0 when the
 * search is given up.
 */
#include "ui/editor/PresetSearch.h"

#include "ui/controls/Theme.h"

#include <utility>

namespace gravlox
{

namespace
{

// The height set in the constructor is 30 + 8 + 24 * 10 = 278.
constexpr int kWidth = 420; // wider than tall: the call-out then opens below the selector
constexpr int kFieldHeight = 30;
constexpr int kRowHeight = 24;
constexpr int kRowsShown = 10;

} // namespace

PresetSearch::PresetSearch(std::vector<Entry> entries, std::function<void(int id)> onChosen)
    : all(std::move(entries)), chosen(std::move(onChosen))
{
    query.setTextToShowWhenEmpty("Search presets", theme::dim);
    query.setTitle("Search presets");
    query.setComponentID("preset-search");
    query.addListener(this);
    query.addKeyListener(this);
    list.setModel(this);
    list.setRowHeight(kRowHeight);
    list.setTitle("Matching presets");
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(query);
    addAndMakeVisible(list);
    // An empty query lists every entry, with the first row highlighted.
    setQuery({});
    setSize(kWidth, kFieldHeight + 8 + kRowHeight * kRowsShown);
}

void PresetSearch::setQuery(const juce::String& text)
{
    // The text is trimmed, so a blank or whitespace-only query matches everything; otherwise the
    // name or the collection must contain it, ignoring case.
    const auto needle = text.trim();
    matches.clear();
    matchEntries.clear();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (needle.isEmpty() || all[i].name.containsIgnoreCase(needle) ||
            all[i].collection.containsIgnoreCase(needle))
        {
            matches.push_back(all[i].id);
            matchEntries.push_back(i);
        }
    list.updateContent();
    // The first match is highlighted so that Enter straight after typing chooses it.
    if (!matches.empty())
        list.selectRow(0);
    list.repaint();
}

bool PresetSearch::chooseHighlighted()
{
    if (matches.empty())
        return false;
    // With no row selected (-1) the first row is taken, and the upper clamp keeps the index inside
    // matches.
    const int row = std::max(list.getSelectedRow(), 0);
    const int id = matches[static_cast<std::size_t>(std::min(row, getNumRows() - 1))];
    // Nothing after the call touches members, since the callback may have destroyed this
    // component.
    if (chosen)
        chosen(id); // may delete this component
    return true;
}

PresetSearch::~PresetSearch()
{
    // Unregisters from the text field before it is destroyed with the other members.
    query.removeKeyListener(this);
    query.removeListener(this);
}

void PresetSearch::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    // 0 tells the owner that nothing was chosen.
    if (chosen)
        chosen(0);
}

bool PresetSearch::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Up and Down move through the list while the typing stays in the field.
    const int step = key == juce::KeyPress::downKey ? 1 : key == juce::KeyPress::upKey ? -1 : 0;
    if (step == 0 || matches.empty())
        return false;
    // Clamped to the rows shown; Down with no selection (-1) lands on row 0.
    list.selectRow(juce::jlimit(0, getNumRows() - 1, list.getSelectedRow() + step));
    return true;
}

void PresetSearch::resized()
{
    query.setBounds(0, 0, getWidth(), kFieldHeight);
    list.setBounds(0, kFieldHeight + 8, getWidth(), std::max(getHeight() - kFieldHeight - 8, 0));
}

// Paints nothing, so together with the list's transparent background the call-out's own background
// shows through.
void PresetSearch::paint(juce::Graphics&) {}

void PresetSearch::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Guards against the list painting a row that a newer query has removed.
    if (!juce::isPositiveAndBelow(row, getNumRows()))
        return;
    const auto& entry = all[matchEntries[static_cast<std::size_t>(row)]];
    if (selected)
        g.fillAll(theme::hot.withAlpha(0.25f));
    g.setFont(theme::font(13.0f, false));
    g.setColour(theme::ink);
    g.drawText(entry.name, 8, 0, width - 16, height, juce::Justification::centredLeft, true);
    g.setColour(theme::dim);
    g.setFont(theme::font(11.0f, false));
    g.drawText(entry.collection, 8, 0, width - 16, height, juce::Justification::centredRight, true);
}

void PresetSearch::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    list.selectRow(row);
    chooseHighlighted();
}

} // namespace gravlox
