/*
 * A titled panel that owns its child controls and lays them out in two groups. addControl sends
 * each control either to a single row of choices and switches or to a centred grid of knobs. paint
 * draws the background, title and subtitle. resized places the row under the header and then fits
 * the grid into the remaining height, balancing its rows and centring each one.
 */
#include "ui/controls/SectionPanel.h"

#include "ui/controls/Theme.h"

namespace gravlox
{
namespace
{

constexpr int kInset = 14;     // content inset from the panel's edge
constexpr int kHeader = 30;    // height given to the title
constexpr int kRowHeight = 56; // choices and switches
constexpr int kRowGap = 6;
constexpr int kMaxRowSlot = 200;
constexpr int kMinGridCell = 104; // narrowest knob cell that still makes a column
constexpr int kMaxGridCell = 150;
constexpr int kMaxGridRow = 140;

} // namespace

SectionPanel::SectionPanel(const juce::String& titleText, const juce::String& subtitleText)
    : title(titleText), subtitle(subtitleText)
{
    setTitle(title);
}

SectionPanel::~SectionPanel() = default;

void SectionPanel::addControl(std::unique_ptr<juce::Component> control, bool inRow)
{
    // The component is made visible before the move; moving the unique_ptr moves only the pointer,
    // so the child stays valid.
    addAndMakeVisible(*control);
    (inRow ? rowControls : gridControls).push_back(std::move(control));
}

void SectionPanel::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    constexpr float kCorner = 5.0f;

    g.setColour(theme::panel);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), kCorner);
    g.setColour(theme::line);
    g.drawRoundedRectangle(0.5f, 0.5f, static_cast<float>(w) - 1.0f, static_cast<float>(h) - 1.0f, kCorner,
                           1.0f);

    const auto titleFont = theme::font(16.0f, true);
    // The title row is at most 22 px high and shrinks to 0 as the panel falls below 50 px.
    const int th = juce::jlimit(0, 22, h - 28);
    const int a = juce::jmax(w - 36, 0);
    // The title gets its measured width plus 14 px of padding, capped by the usable width `a`; the
    // subtitle starts right after it in whatever width is left.
    const int tw = juce::jmin(a, juce::roundToInt(titleFont.getStringWidthFloat(title)) + 14);

    g.setFont(titleFont);
    g.setColour(theme::ink);
    g.drawText(title, 18, 14, tw, th, juce::Justification::centredLeft, true);

    g.setFont(theme::font(12.0f, false));
    g.setColour(theme::dim);
    g.drawText(subtitle, tw + 18, 14, a - tw, th, juce::Justification::centredLeft, true);
}

void SectionPanel::resized()
{
    const int w = getWidth();
    const int d = juce::jmax(w - 2 * kInset, 0);
    int remaining = juce::jmax(getHeight() - 2 * kInset, 0);

    const int header = juce::jmin(remaining, kHeader);
    int y = kInset + header;
    remaining -= header;

    if (!rowControls.empty())
    {
        const int count = static_cast<int>(rowControls.size());
        const int rh = juce::jmin(remaining, kRowHeight);
        int x = kInset;
        int widthLeft = d;
        for (auto& control : rowControls)
        {
            // Each slot is an equal share, capped at 200 px and at the width left, so the row sits
            // at the left. Example: d = 600 with 4 controls gives 150 px slots and controls 142 px
            // wide inside 4 px margins.
            const int sw = juce::jmin(d / count, widthLeft, kMaxRowSlot);
            control->setBounds(x + 4, y, juce::jmax(sw - 8, 0), rh);
            x += sw;
            widthLeft -= sw;
        }
        const int gap = juce::jmin(remaining - rh, kRowGap);
        y += rh + gap;
        remaining -= rh + gap;
    }

    if (!gridControls.empty())
    {
        const int n = static_cast<int>(gridControls.size());
        // A first guess at the column count is how many 104 px cells fit, at least one. The count
        // is then rebalanced: n = 7 with d = 600 gives 5, so 2 rows, then 4 columns, which makes
        // rows of 4 and 3 instead of 5 and 2.
        const int firstColumns = w - 2 * kInset < kMinGridCell ? 1 : juce::jmin(n, d / kMinGridCell);
        const int rows = (n + firstColumns - 1) / firstColumns;
        // cellGrowth raises the caps on cell size; values below 1 act as 1.
        const float growth = juce::jmax(cellGrowth, 1.0f);
        const int cellHeight = juce::jmin(remaining / juce::jmax(rows, 1),
                                          juce::roundToInt(static_cast<float>(kMaxGridRow) * growth));
        const int columns = (n + rows - 1) / rows;
        const int cellWidth =
            juce::jmin(d / columns, juce::roundToInt(static_cast<float>(kMaxGridCell) * growth));
        // Only a grown grid is centred vertically in the leftover height; otherwise it starts
        // right under the row.
        if (growth > 1.0f)
            y += (remaining - cellHeight * rows) / 2;

        for (int i = 0; i < n; ++i)
        {
            const int row = i / columns;
            const int column = i % columns;
            const int inThisRow = juce::jmin(columns, n - row * columns);
            // Each row is centred on its own, so a short last row is centred too. Example: d = 600
            // with 150 px cells puts a row of 3 at an offset of 75.
            const int x = (d - cellWidth * inThisRow) / 2 + cellWidth * column + kInset;
            gridControls[static_cast<size_t>(i)]->setBounds(x, y + cellHeight * row, cellWidth, cellHeight);
        }
    }
}

} // namespace gravlox
