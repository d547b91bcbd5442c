// GravloxEditor's layout and background. All sizes are pixels; nothing goes below zero.
#include "ui/editor/GravloxEditor.h"

#include "ui/controls/Theme.h"

using namespace gravlox::editor;
namespace theme = gravlox::theme;

namespace
{

// Every band and width below is a plain pixel count, before frameFor clamps it to the window.
constexpr int kMargin = 22; // left and right margin of all content
constexpr int kHeaderHeight = 76;
constexpr int kTabRowHeight = 38;
constexpr int kTabSlot = 112;
// The body starts 16 px below the tab row, since the header and the tab row together take 76 + 38
// = 114 px.
constexpr int kBodyTop = 130;
constexpr int kFooterReserve = 142; // bottom of the window kept for the footer
constexpr int kBrandWidth = 260;
constexpr int kPlayCaptionWidth = 56;

// The window's horizontal bands for one size. resized, layoutHeader, layoutFooter and paint each
// build it from the same width and height, so components and painted parts line up.
struct Frame
{
    int width, height;
    int contentWidth; // between the margins
    int headerHeight;
    int tabHeight;
    int bodyTop, bodyHeight;
    int footerHeight;
};

// Each band is clamped to the height left. For h = 600 this gives header 76, tabs 38, body from
// 130 for 328 px and footer 96. For h = 100 it gives header 76, tabs 24, body 0 and footer 70.
Frame frameFor(int w, int h)
{
    Frame f{};
    f.width = w;
    f.height = h;
    f.contentWidth = std::max(w - 2 * kMargin, 0);
    f.headerHeight = std::min(h, kHeaderHeight);
    f.tabHeight = std::max(std::min(h - f.headerHeight, kTabRowHeight), 0);
    f.bodyTop = std::min(h, kBodyTop);
    // The footer reserve comes only out of what lies below bodyTop, so bodyHeight stays at zero or
    // above for any non-negative height.
    f.bodyHeight = h - f.bodyTop - std::min(h - f.bodyTop, kFooterReserve);
    // The footer is the window height less 30, capped at 96. max(h, 30) keeps a very short window
    // from giving a negative value. layoutFooter puts this band 30 px above the bottom.
    f.footerHeight = std::max(std::min(std::max(h, 30) - 30, 96), 0);
    return f;
}

juce::Font wordmarkFont()
{
    // Both the measuring and the drawing of the wordmark use this font, so "808" starts exactly
    // where "GRAVLOX " ends.
    return theme::font(27.0f, true).withExtraKerningFactor(-0.03f);
}

} // namespace

void GravloxEditor::resized()
{
    // Returns before the knobs and pads exist. layoutMakePage divides by the knob count and
    // layoutFooter indexes kPadCount pads.
    if (macroKnobs.empty() || notePads.empty())
        return;

    const auto f = frameFor(getWidth(), getHeight());
    layoutHeader(getWidth(), getHeight());

    int x = kMargin;
    int room = f.contentWidth;
    // Tabs take 112 px slots from the left until the content width runs out; any tab after that
    // gets a zero-width slot. Each button is 6 px narrower than its slot, which leaves the gap.
    for (auto& tab : pageTabs)
    {
        const int slot = std::min(room, kTabSlot);
        tab.setBounds(x, f.headerHeight, std::max(slot - 6, 0), f.tabHeight);
        x += slot;
        room -= slot;
    }

    // Every page gets laid out into the same body on each resize, whichever page is showing.
    const juce::Rectangle<int> body(kMargin, f.bodyTop, f.contentWidth, std::max(f.bodyHeight, 0));
    layoutMakePage(body);
    layoutSculptPage(body);
    layoutSequencePage(body);
    layoutExportPage(body);
    layoutCurveEditor(body);
    layoutFooter(getWidth(), getHeight());
}

void GravloxEditor::layoutHeader(int width, int height)
{
    const auto f = frameFor(width, height);
    const int cw = f.contentWidth;
    // With the usual 76 px header, meterTop is (76 - 44) / 2 = 16 and blockTop is (76 - 74) / 2 =
    // 1.
    const int b = std::max(f.headerHeight, 12);

    const int brand = std::min(cw, kBrandWidth);
    int rest = cw - brand;
    // The meter takes a quarter of what the wordmark leaves, at most 220 px. For cw = 956 that is
    // 696 / 4 = 174, placed at x = 804 so that it ends at 978, the right margin.
    const int meterWidth = std::min(rest / 4, 220);
    const int meterTop = (b - 44) / 2;
    // The peak readout and the output caption share one 20 px row, the caption 4 px further left.
    // The meter bar sits 24 px below them.
    peakLabel.setBounds(cw - meterWidth + 22, meterTop + 12, meterWidth + 4, 20);
    outputCaption.setBounds(cw - meterWidth + 18, meterTop + 12, meterWidth + 4, 20);
    outputMeter.setBounds(cw - meterWidth + 22, meterTop + 36, meterWidth, 8);

    // The preset block, centred between the wordmark and the meter.
    rest -= meterWidth + std::min(rest - meterWidth, 24);
    const int blockWidth = std::min(rest, 560);
    const int blockX = kMargin + brand + (rest - blockWidth) / 2;
    const int blockTop = (b - 74) / 2;
    soundStatusLabel.setBounds(blockX, blockTop + 12, blockWidth, 18);
    // "<" and ">" are 40 px unless the block is narrower. The selector fills what lies between
    // them, less 6 px on each side.
    const int previousWidth = std::min(rest, 40);
    const int nextWidth = std::min(blockWidth - previousWidth, 40);
    previousPresetButton.setBounds(blockX, blockTop + 34, previousWidth, 40);
    nextPresetButton.setBounds(blockX + blockWidth - nextWidth, blockTop + 34, nextWidth, 40);
    presetSelector.setBounds(blockX + previousWidth + 6, blockTop + 34,
                             std::max(blockWidth - previousWidth - nextWidth - 12, 0), 40);
}

// The knob row takes half the body, capped at 150, and the preview fills the rest above it less a
// 14 px gap. For bh = 328 that is a 150 px row and a 164 px preview.
void GravloxEditor::layoutMakePage(juce::Rectangle<int> body)
{
    const int cw = body.getWidth();
    const int bh = body.getHeight();
    const int knobRow = std::min(bh / 2, 150);
    const int previewHeight = (bh - knobRow) - std::min(bh - knobRow, 14);
    waveformPreview.setBounds(body.getX(), body.getY(), cw, previewHeight);

    const int rowY = body.getY() + bh - knobRow;
    const int count = static_cast<int>(macroKnobs.size());
    // The count is never zero here because resized returns early without knobs. The last knob
    // takes the remainder: for cw = 956 seven knobs get 119 px and the last gets 123.
    const int slot = cw / count;
    for (int i = 0; i < count; ++i)
    {
        const int x = body.getX() + slot * i;
        const int width = i == count - 1 ? cw - slot * i : slot;
        macroKnobs[static_cast<size_t>(i)]->setBounds(x + 4, rowY + 6, std::max(width - 8, 0),
                                                      std::max(knobRow - 12, 0));
    }
}

void GravloxEditor::layoutSculptPage(juce::Rectangle<int> body)
{
    const int cw = body.getWidth();
    const int bh = body.getHeight();
    const int tabHeight = std::min(bh, 34);

    const auto tabFont = theme::font(12.5f, true);
    int x = body.getX();
    int room = cw;
    for (auto& tab : sculptTabs)
    {
        const int textWidth = juce::roundToInt(tabFont.getStringWidthFloat(tab.getButtonText()));
        // A tab whose text measures under 63 px gets a fixed 96 px; a longer one gets its text
        // width plus 34. Either is cut to the room left, and a 6 px gap follows each tab while
        // room remains.
        const int width = std::min(textWidth < 63 ? 96 : textWidth + 34, room);
        tab.setBounds(x, body.getY(), width, tabHeight);
        room -= width;
        const int gap = std::min(room, 6);
        x += width + gap;
        room -= gap;
    }

    const int top = body.getY() + tabHeight + std::min(bh - tabHeight, 12);
    const int panelHeight = body.getBottom() - top;

    // Only the panels belonging to the selected sculpt tab are collected. Bounds are set here only
    // when there are one or two of them.
    std::vector<gravlox::SectionPanel*> shown;
    for (auto& [tab, panel] : sectionPanels)
        if (tab == sculptSection)
            shown.push_back(panel.get());

    if (shown.size() == 1)
        shown[0]->setBounds(body.getX(), top, cw, panelHeight);
    else if (shown.size() == 2)
    {
        // Widths in proportion to the panels' numbers of controls, each between a third and two thirds.
        const int k1 = shown[0]->getNumChildComponents();
        const int k2 = shown[1]->getNumChildComponents();
        // For cw = 900 with 10 and 5 controls, 900 × 10 / 15 = 600, inside [300, 600]. The first
        // panel gets 594 px, then a 12 px gap, and the second gets 294. The max with 1 avoids
        // dividing by zero.
        const int share = juce::jlimit(cw / 3, 2 * cw / 3, cw * k1 / std::max(k1 + k2, 1));
        const int first = juce::jlimit(0, cw, share - 6);
        const int gap = std::min(cw - first, 12);
        shown[0]->setBounds(body.getX(), top, first, panelHeight);
        shown[1]->setBounds(body.getX() + first + gap, top, cw - first - gap, panelHeight);
    }
}

// The pads sit in one row ending 30 px above the bottom, after a 56 px column kept for the painted
// "PLAY" caption. For cw = 956 each slot is 900 / 7 = 128 px and each pad is 122 px, inset 3 px.
// The row height is the footer height less 14.
void GravloxEditor::layoutFooter(int width, int height)
{
    const auto f = frameFor(width, height);
    const int rowY = height - 30 - f.footerHeight;
    const int rowHeight = std::max(f.footerHeight - 14, 0);
    const int slot = std::max(f.contentWidth - kPlayCaptionWidth, 0) / kPadCount;
    for (int i = 0; i < kPadCount; ++i)
        notePads[static_cast<size_t>(i)]->setBounds(kMargin + kPlayCaptionWidth + slot * i + 3, rowY,
                                                    std::max(slot - 6, 0), rowHeight);
}

void GravloxEditor::paint(juce::Graphics& g)
{
    const auto f = frameFor(getWidth(), getHeight());
    const int cw = f.contentWidth;
    g.fillAll(theme::background);

    // Wordmark: "GRAVLOX " in ink, "808" in the accent right after it.
    const int brand = std::min(cw, kBrandWidth);
    const auto font = wordmarkFont();
    const juce::String name = "GRAVLOX ";
    const int nameWidth = juce::roundToInt(font.getStringWidthFloat(name));
    g.setFont(font);
    g.setColour(theme::ink);
    g.drawText(name, kMargin, 32, brand, 34, juce::Justification::centredLeft, false);
    g.setColour(theme::hot);
    g.drawText("808", kMargin + nameWidth, 32, std::max(brand - nameWidth, 0), 34,
               juce::Justification::centredLeft, false);

    if (cw > 0)
    {
        g.setColour(theme::line);
        // A one-pixel divider runs 8 px under the tab row: with full bands it is at y = 76 + 38 +
        // 8 = 122.
        g.fillRect(kMargin, f.headerHeight + f.tabHeight + 8, cw, 1);
    }

    g.setColour(theme::dim);
    g.setFont(theme::font(12.5f, false));
    // The blurb box runs from x = 514 for cw - 492 px, so its right edge is at cw + 22, the right
    // margin. A blurb too long for that box is shortened with an ellipsis.
    g.drawText(kPageBlurbs[static_cast<size_t>(currentPage)], 514, f.headerHeight, std::max(cw - 492, 0),
               f.tabHeight, juce::Justification::centredRight, true);

    const juce::Rectangle<int> body(kMargin, f.bodyTop, cw, std::max(f.bodyHeight, 0));
    // Only the sequence and export pages get painted backdrops here; the curve editor's paint call
    // runs on every page.
    if (currentPage == kSequencePage)
        paintSequencePanels(g, body);
    if (currentPage == kExportPage)
        paintExportCards(g, body);
    paintCurveEditor(g, body);

    g.setColour(theme::dim);
    g.setFont(theme::font(9.5f, true).withExtraKerningFactor(0.16f));
    // The "PLAY" caption starts 6 px below the top of the pad row, which is at height - 30 -
    // footerHeight.
    g.drawText("PLAY", kMargin, getHeight() - f.footerHeight - 24, std::min(cw, kPlayCaptionWidth),
               std::max(f.footerHeight - 20, 0), juce::Justification::topLeft, false);
}
