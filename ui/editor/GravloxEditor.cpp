#include "ui/editor/GravloxEditor.h"

#include "model/ParameterCatalogue.h"
#include "plugin/Utf8Text.h"
#include "ui/controls/Theme.h"

using namespace gravlox::editor;
namespace theme = gravlox::theme;

namespace
{

// The timer runs at kTimerMilliseconds while anything it tends moves, and falls back to
// kRestingTimerMilliseconds once nothing has for kQuietTicksBeforeResting ticks: each tick wakes
// the message thread, and at rest the ticks would only find nothing to do. Input to the editor
// and parameter changes made on the message thread speed it up at once.
constexpr int kTimerMilliseconds = 33;
constexpr int kRestingTimerMilliseconds = 100;
constexpr int kQuietTicksBeforeResting = 15;
// The standalone application without an audio device runs no blocks: after this long without
// one, a press or the pattern's transport says why nothing is heard, for this long.
constexpr double kNoAudioAfterMs = 400.0;
constexpr double kNoticeMs = 4000.0;
const char* const kNoAudioDevice = "No audio device: choose one in Options";

// The window's frame; all sizes are pixels, and nothing goes below zero.
constexpr int kMargin = 22; // left and right margin of all content
constexpr int kHeaderHeight = 76;
constexpr int kTabRowHeight = 38;
constexpr int kTabSlot = 112; // a page tab and the gap after it
constexpr int kTabGap = 6;
constexpr int kBodyTop = 130;
constexpr int kFooterReserve = 142; // bottom of the window kept for the footer
constexpr int kFooterRow = 96;      // the pads' row, at most
constexpr int kFooterBottom = 30;   // below the pads
constexpr int kRuleGap = 8;         // the line under the tab row
constexpr int kBlurbLeft = 514;     // the page's blurb, right-aligned in the tab row
constexpr int kBlurbRightShift = 492;
constexpr int kKeepPatternWidth = 150; // the SEQUENCE page's toggle, at the tab row's right end

struct Frame
{
    int contentWidth; // between the margins
    int headerHeight;
    int tabHeight;
    juce::Rectangle<int> body; // the page shown
    juce::Rectangle<int> footer;
};

Frame frameFor(int w, int h)
{
    Frame f{};
    f.contentWidth = std::max(w - 2 * kMargin, 0);
    f.headerHeight = std::min(h, kHeaderHeight);
    f.tabHeight = std::max(std::min(h - f.headerHeight, kTabRowHeight), 0);
    const int bodyTop = std::min(h, kBodyTop);
    const int bodyHeight = h - bodyTop - std::min(h - bodyTop, kFooterReserve);
    f.body = {kMargin, bodyTop, f.contentWidth, std::max(bodyHeight, 0)};
    const int footerRow = std::max(std::min(std::max(h, kFooterBottom) - kFooterBottom, kFooterRow), 0);
    f.footer = {kMargin, h - kFooterBottom - footerRow, f.contentWidth, footerRow + kFooterBottom};
    return f;
}

template <typename Visit> void forEachParameterKey(Visit&& visit)
{
    const auto* descriptors = ostrel::parameterDescriptors();
    for (std::size_t i = 0; i < ostrel::kParameterCount; ++i)
        visit(gravlox::toJuce(descriptors[i].key));
}

} // namespace

GravloxEditor::GravloxEditor(gravlox::EditorModel& editorModel)
    : juce::AudioProcessorEditor(editorModel.audioProcessor()), model(editorModel), session(editorModel),
      editorHeader(session), make(editorModel), sculpt(session), sequence(session), exporter(editorModel),
      pads(editorModel)
{
    setResizable(true, true);
    setResizeLimits(940, 700, 1600, 1100);
    setWantsKeyboardFocus(true);

    addAndMakeVisible(editorHeader);
    for (int i = 0; i < kPageCount; ++i)
    {
        auto& tab = pageTabs[static_cast<size_t>(i)];
        const juce::String text = kPageNames[static_cast<size_t>(i)];
        tab.setButtonText(text);
        tab.setTitle(text);
        tab.setDescription("Open the " + text.toLowerCase() + " page");
        tab.setTooltip(tab.getDescription());
        tab.setRadioGroupId(1);
        tab.setClickingTogglesState(true);
        tab.onClick = [this, i] { selectPage(i); };
        addAndMakeVisible(tab);
    }
    for (auto* page : std::initializer_list<juce::Component*>{&make, &sculpt, &sequence, &exporter})
        addChildComponent(page);
    addAndMakeVisible(pads);
    keepPatternButton.setComponentID("keep-pattern");
    keepPatternButton.setTooltip("Keep this pattern and the sequencer settings when loading a preset");
    keepPatternButton.setToggleState(editorHeader.keepsPattern(), juce::dontSendNotification);
    keepPatternButton.onClick = [this] { editorHeader.setKeepPattern(keepPatternButton.getToggleState()); };
    editorHeader.onKeepPatternChanged = [this](bool keep)
    { keepPatternButton.setToggleState(keep, juce::dontSendNotification); };
    addChildComponent(keepPatternButton);
    // A click on a control that takes no focus (a pad, a step or curve knob) moves the focus to
    // the nearest part that does; without this a part would keep it on the button clicked before.
    // Keys still reach the editor, which holds every part (a focused parameter knob keeps only
    // the arrow keys).
    for (auto* part :
         std::initializer_list<juce::Component*>{&editorHeader, &make, &sculpt, &sequence, &exporter, &pads})
        part->setWantsKeyboardFocus(true);
    // After the children are in: setting the look and feel tells every child (a slider's value
    // box takes its colours then); children added later would keep the default ones.
    setLookAndFeel(&lookAndFeel);

    auto& curves = sculpt.curves();
    editorHeader.onPatchReplaced = [this] { refreshPages(); };
    editorHeader.onPatchChangedElsewhere = [this]
    {
        // A step or curve edit still waiting to be committed keeps its controls; it commits onto
        // the new patch next.
        if (!sequence.editPending())
            sequence.refresh();
        if (!sculpt.curves().editPending())
            sculpt.curves().refresh();
        make.requestPreview();
        // Another state (the host's undo, another project): the steps recorded here no longer
        // lead back to anything the user made.
        session.clearHistory();
        session.markUnedited();
    };
    editorHeader.onRetainedState = [this](bool retained, const juce::String& required)
    {
        make.showRetainedState(retained, required);
        exporter.applyButtonsEnabled(retained);
        if (retained)
            session.clearHistory();
    };
    session.onHistoryChanged = [this] { editorHeader.refreshHistoryButtons(); };
    session.onRestored = [this](bool wholePatch)
    {
        if (wholePatch)
            editorHeader.syncPresetSelector();
        else
            editorHeader.refreshShownName();
        refreshPages();
    };
    editorHeader.onRefused = [this](const juce::String& text) { sequence.showHint(text); };
    curves.onEdited = [this] { make.requestPreview(); };
    curves.onRefused = [this](const juce::String& text) { sequence.showHint(text); };

    forEachParameterKey([this](const juce::String& key)
                        { model.parameterTree().addParameterListener(key, this); });

    setSize(1040, 740);

    editorHeader.syncPresetSelector();
    editorHeader.refreshSoundStatus();
    curves.refresh();
    sequence.refresh();
    selectPage(kMakePage);
    make.requestPreview();

    // Every child's mouse events reach mouseDown and mouseDrag as well: input wakes the timer.
    addMouseListener(this, true);
    startTimer(kTimerMilliseconds);
}

GravloxEditor::~GravloxEditor()
{
    stopTimer();
    forEachParameterKey([this](const juce::String& key)
                        { model.parameterTree().removeParameterListener(key, this); });
    setLookAndFeel(nullptr);
}

void GravloxEditor::refreshPages()
{
    sequence.refresh();
    sculpt.curves().refresh();
    make.requestPreview();
}

void GravloxEditor::selectPage(int page)
{
    currentPage = juce::jlimit(0, kPageCount - 1, page);
    for (int i = 0; i < kPageCount; ++i)
        pageTabs[static_cast<size_t>(i)].setToggleState(i == currentPage, juce::dontSendNotification);

    const std::array<juce::Component*, kPageCount> pages{&make, &sculpt, &sequence, &exporter};
    for (int i = 0; i < kPageCount; ++i)
        pages[static_cast<size_t>(i)]->setVisible(i == currentPage);

    keepPatternButton.setVisible(currentPage == kSequencePage);
    sequence.refreshPlayhead();
    resized();
    repaint();
}

juce::Rectangle<int> GravloxEditor::pageBounds() const
{
    return frameFor(getWidth(), getHeight()).body;
}

void GravloxEditor::resized()
{
    const auto f = frameFor(getWidth(), getHeight());
    editorHeader.setBounds(0, 0, getWidth(), f.headerHeight);

    int x = kMargin;
    int room = f.contentWidth;
    for (auto& tab : pageTabs)
    {
        const int slot = std::min(room, kTabSlot);
        tab.setBounds(x, f.headerHeight, std::max(slot - kTabGap, 0), f.tabHeight);
        x += slot;
        room -= slot;
    }

    for (auto* page : std::initializer_list<juce::Component*>{&make, &sculpt, &sequence, &exporter})
        page->setBounds(f.body);
    pads.setBounds(f.footer);
    const int keepWidth = std::min(kKeepPatternWidth, f.contentWidth);
    keepPatternButton.setBounds(kMargin + f.contentWidth - keepWidth, f.headerHeight, keepWidth, f.tabHeight);
}

void GravloxEditor::paint(juce::Graphics& g)
{
    const auto f = frameFor(getWidth(), getHeight());
    g.fillAll(theme::background);

    if (f.contentWidth > 0)
    {
        g.setColour(theme::line);
        g.fillRect(kMargin, f.headerHeight + f.tabHeight + kRuleGap, f.contentWidth, 1);
    }

    g.setColour(theme::dim);
    g.setFont(theme::font(12.5f, false));
    const int toggleRoom = keepPatternButton.isVisible() ? keepPatternButton.getWidth() + kTabGap : 0;
    g.drawText(kPageBlurbs[static_cast<size_t>(currentPage)], kBlurbLeft, f.headerHeight,
               std::max(f.contentWidth - kBlurbRightShift - toggleRoom, 0), f.tabHeight,
               juce::Justification::centredRight, true);
}

void GravloxEditor::timerCallback()
{
    takeFocusOnceShown();
    takeBackLostFocus();
    explainSilence();
    editorHeader.refreshSoundStatus();
    editorHeader.updateMeter();
    sequence.tick();
    sculpt.curves().tick();
    make.tick();
    if (sequenceDirty.exchange(false, std::memory_order_acq_rel))
        sequence.refresh();
    sequence.refreshPlayhead();

    const bool resting = editorHeader.atRest() && sequence.playingStep() < 0 && !sequence.editPending() &&
                         !sculpt.curves().editPending() && !model.localTransportIsRunning();
    quietTicks = resting ? quietTicks + 1 : 0;
    runTimerAt(quietTicks >= kQuietTicksBeforeResting ? kRestingTimerMilliseconds : kTimerMilliseconds);
}

void GravloxEditor::wake()
{
    quietTicks = 0;
    runTimerAt(kTimerMilliseconds);
}

void GravloxEditor::runTimerAt(int milliseconds)
{
    if (getTimerInterval() != milliseconds)
        startTimer(milliseconds);
}

void GravloxEditor::mouseDown(const juce::MouseEvent&)
{
    wake();
}

void GravloxEditor::mouseDrag(const juce::MouseEvent&)
{
    wake();
}

void GravloxEditor::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    wake();
}

void GravloxEditor::takeFocusOnceShown()
{
    // Audition keys need the keyboard focus somewhere in the editor; without it the standalone
    // window's keys never reach it. The wrapper shows the editor after constructing it, so the
    // first tick on screen takes the focus if nothing in the window holds it. In a host the
    // focus stays where the host put it (its own keys keep working) until the user clicks here.
    if (focusTaken || !isShowing() || !model.runsStandalone())
        return;
    focusTaken = true;
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focused == nullptr || !isParentOf(focused))
        grabKeyboardFocus();
}

void GravloxEditor::explainSilence()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (const auto blocks = model.processedBlocks(); blocks != lastBlockCount || lastBlockSeenMs < 0.0)
    {
        lastBlockCount = blocks;
        lastBlockSeenMs = now;
    }
    const bool silent = model.runsStandalone() && now - lastBlockSeenMs > kNoAudioAfterMs;
    pads.showNotice(silent && pads.pressedWithin(kNoticeMs) ? kNoAudioDevice : "");

    const bool patternSilent = silent && model.localTransportIsRunning();
    if (patternSilent && !silentPatternExplained)
        sequence.showHint(kNoAudioDevice);
    silentPatternExplained = patternSilent;
}

void GravloxEditor::takeBackLostFocus()
{
    // A text field of the editor that closes (a typed tempo or knob value) leaves the keyboard
    // focus with no component; the window's keys then stop at the window that holds the editor
    // (the standalone application's) and the audition keys are dead until a click. When the
    // focus was inside the editor on the last tick and is now nowhere, while no modal window
    // (an alert) is up and this window has the desktop's focus, the editor takes it back.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool wasInside = focusWasInside;
    focusWasInside = focused != nullptr && (focused == this || isParentOf(focused));
    if (focused != nullptr || !wasInside || !isShowing() ||
        juce::Component::getCurrentlyModalComponent() != nullptr)
        return;
    if (auto* peer = getPeer(); peer != nullptr && peer->isFocused())
        grabKeyboardFocus();
}

void GravloxEditor::parameterChanged(const juce::String& parameterID, float)
{
    if (parameterID == "sequencer.length")
        sequenceDirty.store(true, std::memory_order_release);
    else
        make.markSoundChanged();
    // A change from another thread (the host's) waits for the next tick, however slow.
    if (juce::MessageManager::existsAndIsCurrentThread())
        wake();
}

bool GravloxEditor::keyStateChanged(bool)
{
    wake();
    return pads.updateHeldKeys();
}

bool GravloxEditor::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (!mods.isCommandDown() || mods.isAltDown())
        return false;
    const auto letter = juce::CharacterFunctions::toLowerCase(static_cast<juce::juce_wchar>(key.getKeyCode()));
    if (letter == 'f' && !mods.isShiftDown())
    {
        editorHeader.openSearch();
        return true;
    }
    const bool undo = letter == 'z' && !mods.isShiftDown();
    const bool redo = (letter == 'z' && mods.isShiftDown()) || (letter == 'y' && !mods.isShiftDown());
    if (!undo && !redo)
        return false;
    editorHeader.stepHistory(redo);
    return true;
}
