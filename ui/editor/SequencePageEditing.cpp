// The SEQUENCE page's editing by mouse and keys, and its pattern tools.
#include "ui/editor/SequencePage.h"

#include "model/ParameterCatalogue.h"
#include "model/PatternText.h"
#include "ui/editor/RandomizePanel.h"

#include <algorithm>

namespace gravlox
{
namespace
{

// The pattern's full step capacity as an int: selection is clamped to it, and the length parameter
// is normalised over it.
constexpr int kStepCount = static_cast<int>(ostrel::kPatternStepCapacity);
constexpr int kRowSteps = 16; // up and down move by one row of the grid

// Menu item IDs start at 1 because an async JUCE popup menu reports 0 when it is dismissed without
// a choice, which falls to the default case below.
enum ToolId
{
    kCopy = 1,
    kPaste,
    kClear,
    kShiftLeft,
    kShiftRight,
    kReverse,
    kDuplicate,
    kRandomize,
};

} // namespace

// The clamp is to the capacity, not the pattern length, so a step beyond the current length can
// still be selected.
void SequencePage::selectStep(int step)
{
    // A knob edit of the previously selected step is committed before the selection moves.
    if (stepEditPending)
        commitSelectedStep();
    selected = juce::jlimit(0, kStepCount - 1, step);
    refresh();
}

void SequencePage::moveSelection(int by)
{
    // The double modulo wraps negative moves: with length 32, selected 3 and Up (by -16), (3 - 16)
    // % 32 is -13, plus 32 is 19, and 19 % 32 is 19. It relies on patternLength() being at least
    // 1.
    const int length = patternLength();
    selectStep((((selected + by) % length) + length) % length);
}

// Returns true only when the key maps to an action, so unmapped keys pass on to JUCE's other key
// handlers.
bool SequencePage::keyPressed(const juce::KeyPress& key)
{
    const auto action = keyAction(key);
    if (action)
        action();
    return static_cast<bool>(action);
}

// Maps a key to the action it triggers, or to an empty function when no binding matches, so
// keyPressed can both run the action and report whether the key was used.
std::function<void()> SequencePage::keyAction(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const bool command = mods.isCommandDown();
    // Plain means neither Command nor Alt; Shift may still be down, which Space uses for accents.
    const bool plain = !command && !mods.isAltDown();
    const bool left = code == juce::KeyPress::leftKey;

    // Arrows move the selection only with no modifier at all. Shift with an arrow and no Command
    // reaches the check below and is not handled.
    if (plain && !mods.isShiftDown())
    {
        if (left || code == juce::KeyPress::rightKey)
            return [this, left] { moveSelection(left ? -1 : 1); };
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        {
            const int by = code == juce::KeyPress::upKey ? -kRowSteps : kRowSteps;
            return [this, by] { moveSelection(by); };
        }
    }
    if (plain && code == juce::KeyPress::spaceKey)
        return [this, accent = mods.isShiftDown()] { clickStep(selected, accent); };

    // Every binding below needs Command and no Alt.
    if (!command || mods.isAltDown())
        return {};
    const auto shortcut = [&key](char letter, int extra = 0)
    { return key == juce::KeyPress(letter, juce::ModifierKeys::commandModifier | extra, 0); };
    if (shortcut('c'))
        return [this] { copyPattern(); };
    if (shortcut('v'))
        return [this] { pastePattern(); };
    if (!mods.isShiftDown() && (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey))
        return [this] { clearPattern(); };
    // With Command, Left and Right rotate the whole pattern by one step instead of moving the
    // selection.
    if (!mods.isShiftDown() && (left || code == juce::KeyPress::rightKey))
        return [this, left] { shiftPattern(left ? -1 : 1); };
    if (shortcut('r'))
        return [this] { reversePattern(); };
    if (shortcut('d'))
        return [this] { duplicatePattern(); };
    if (shortcut('r', juce::ModifierKeys::shiftModifier))
        return [this] { randomizeAgain(); };
    if (shortcut('l'))
        return [this] { showLanes(!lanesShown()); };
    return {};
}

// ---- Painting ------------------------------------------------------------------------------

void SequencePage::padPressed(int step, const juce::MouseEvent& e)
{
    // The pads refuse keyboard focus, so a press hands it to the page, where the arrows and Space
    // are handled.
    grabKeyboardFocus();
    // Right-click or Alt-click only selects; it never toggles.
    if (e.mods.isPopupMenu() || e.mods.isAltDown())
    {
        selectStep(step);
        return;
    }
    // Other buttons start no stroke, so later drags and the release do nothing.
    if (!e.mods.isLeftButtonDown())
        return;

    // The pending knob edit is committed before the selection moves, so it lands on the step it
    // was made for.
    if (stepEditPending)
        commitSelectedStep();
    selected = step;
    auto& pad = *stepPads[static_cast<size_t>(step)];
    stroke = {};
    stroke.down = true;
    stroke.accents = e.mods.isShiftDown();
    // The stroke paints the opposite of the pressed pad's state. Pressing an inactive pad paints
    // true, and every pad the drag crosses becomes active, even ones that already were.
    stroke.value = !(stroke.accents ? pad.accent : pad.active);
    stroke.painted[static_cast<size_t>(step)] = true;
    // The pad shows its new state at once; a click is submitted on release, and a drag as
    // soon as it reaches a second pad, so that a click and a drag are each one named edit.
    refresh();
    (stroke.accents ? pad.accent : pad.active) = stroke.value;
    pad.repaint();
}

void SequencePage::padDragged(const juce::MouseEvent& e)
{
    if (!stroke.down)
        return;
    // Drag events arrive from the pad that was pressed, so the position is hit-tested in page
    // coordinates against every pad.
    const auto at = e.getEventRelativeTo(this).getPosition();
    const auto hit = std::find_if(stepPads.begin(), stepPads.end(),
                                  [at](const auto& pad) { return pad->getBounds().contains(at); });
    // Each pad is painted at most once per stroke, and the pad that started the stroke is already
    // marked.
    if (hit == stepPads.end() || stroke.painted[static_cast<size_t>((*hit)->index)])
        return;
    stroke.painted[static_cast<size_t>((*hit)->index)] = true;
    // The second pad starts the named gesture. Each submit rewrites every painted step, so the
    // latest submit holds the whole stroke.
    if (!stroke.gesture)
    {
        stroke.gesture = true;
        session.beginGesture(stroke.accents ? "Paint accents" : "Paint steps");
    }
    submitStroke();
}

void SequencePage::padReleased()
{
    if (!stroke.down)
        return;
    // A drag only closes its gesture. A click that never reached a second pad is submitted here as
    // a single toggle.
    if (stroke.gesture)
        session.endGesture();
    else
        submitStroke();
    stroke = {};
}

bool SequencePage::submitStroke()
{
    // The edit starts from the model's current parts, and only the painted steps change. A step's
    // active flag is stored as 0 or 1.
    ostrel::PatchEdit edit = model.editableParts();
    for (size_t i = 0; i < stroke.painted.size(); ++i)
    {
        if (!stroke.painted[i])
            continue;
        auto& s = edit.pattern.steps[i];
        if (stroke.accents)
            s.accent = stroke.value;
        else
            s.active = stroke.value ? 1 : 0;
    }
    // Built from the 1-based selected step: a click on step index 4 is named "Toggle step 5".
    const juce::String stepName = "step " + juce::String(selected + 1);
    const juce::String name = stroke.gesture ? juce::String(stroke.accents ? "Paint accents" : "Paint steps")
                                             : (stroke.accents ? "Accent " : "Toggle ") + stepName;
    return submitPattern(edit, name);
}

// ---- Pattern tools -------------------------------------------------------------------------

void SequencePage::setPatternLength(int steps)
{
    // An unchanged length returns early, so no empty gesture reaches the host.
    if (steps == patternLength())
        return;
    // A host parameter: changed as one gesture the host can record and undo.
    auto& length = model.parameter(ostrel::ParameterId::SequencerLength);
    length.beginChangeGesture();
    // Maps 1..kStepCount steps onto 0..1: one step gives 0 and kStepCount steps give 1.
    length.setValueNotifyingHost(static_cast<float>(steps - 1) / static_cast<float>(kStepCount - 1));
    length.endChangeGesture();
}

bool SequencePage::applyTool(const juce::String& actionName,
                             const std::function<void(ostrel::PatternState&, int)>& tool)
{
    // Committing first lets the tool see the pending knob edit, and the tool then works on a copy
    // of the pattern at the current length.
    if (stepEditPending)
        commitSelectedStep();
    ostrel::PatchEdit edit = model.editableParts();
    tool(edit.pattern, patternLength());
    return submitPattern(edit, actionName);
}

void SequencePage::copyPattern()
{
    const auto pattern = model.editableParts().pattern;
    // The copied text comes from the pattern and the current length; the hint reports that length.
    const int length = patternLength();
    juce::SystemClipboard::copyTextToClipboard(
        juce::String::fromUTF8(ostrel::patternToText(pattern, length).c_str()));
    showHint("Pattern copied: " + juce::String(length) + " steps, as text.");
}

bool SequencePage::pastePattern()
{
    return pasteText(juce::SystemClipboard::getTextFromClipboard());
}

bool SequencePage::pasteText(const juce::String& text)
{
    ostrel::PatternText pasted;
    std::string error;
    // A parse failure shows the parser's message and leaves the pattern and any pending edit
    // untouched.
    if (!ostrel::patternFromText(text.toStdString(), pasted, &error))
    {
        showHint("Not pasted. " + juce::String::fromUTF8(error.c_str()));
        return false;
    }
    if (stepEditPending)
        commitSelectedStep();
    ostrel::PatchEdit edit = model.editableParts();
    edit.pattern.steps = pasted.steps;
    // The length is written into the pattern. After the submit succeeds, it is also set on the
    // host parameter, which setPatternLength skips when it is unchanged.
    edit.pattern.length = static_cast<std::uint8_t>(pasted.length);
    if (!submitPattern(edit, "Paste pattern"))
        return false;
    setPatternLength(pasted.length);
    refresh();
    return true;
}

bool SequencePage::clearPattern()
{
    return applyTool("Clear pattern", [](auto& p, int length) { ostrel::clearPattern(p, length); });
}

bool SequencePage::shiftPattern(int by)
{
    return applyTool(by < 0 ? "Shift pattern left" : "Shift pattern right",
                     [by](auto& p, int length) { ostrel::rotatePattern(p, length, by); });
}

bool SequencePage::reversePattern()
{
    return applyTool("Reverse pattern", [](auto& p, int length) { ostrel::reversePattern(p, length); });
}

bool SequencePage::duplicatePattern()
{
    // The lambda stores the length returned by duplicatePattern in both the pattern and this
    // variable, so the host parameter can follow afterwards.
    int doubled = patternLength();
    const bool done = applyTool("Duplicate pattern",
                                [&doubled](auto& p, int length)
                                {
                                    doubled = ostrel::duplicatePattern(p, length);
                                    p.length = static_cast<std::uint8_t>(doubled);
                                });
    if (done)
    {
        setPatternLength(doubled);
        refresh();
    }
    return done;
}

bool SequencePage::randomizePattern(const ostrel::RandomPatternSettings& settings)
{
    return applyTool("Randomize pattern",
                     [settings](auto& p, int length) { ostrel::randomizePattern(p, length, settings); });
}

bool SequencePage::randomizeAgain()
{
    // Only the copy gets the new seed, so the stored panel settings stay as they are. Advancing
    // nextSeed makes each call produce a different pattern.
    auto settings = randomize;
    settings.seed = nextSeed;
    nextSeed = nextSeed * 6364136223846793005ull + 1442695040888963407ull; // the next seed of a LCG
    return randomizePattern(settings);
}

void SequencePage::showToolsMenu()
{
    const auto item = [](int id, const char* text, const char* keys)
    {
        juce::PopupMenu::Item i(text);
        i.itemID = id;
        i.shortcutKeyDescription = keys;
        return i;
    };
    juce::PopupMenu menu;
    // The shortcut texts are display only; keyAction binds the keys themselves.
    menu.addItem(item(kCopy, "Copy pattern", "Ctrl+C"));
    menu.addItem(item(kPaste, "Paste pattern", "Ctrl+V"));
    menu.addSeparator();
    menu.addItem(item(kClear, "Clear", "Ctrl+Backspace"));
    menu.addItem(item(kShiftLeft, "Shift left", "Ctrl+Left"));
    menu.addItem(item(kShiftRight, "Shift right", "Ctrl+Right"));
    menu.addItem(item(kReverse, "Reverse", "Ctrl+R"));
    menu.addItem(item(kDuplicate, "Duplicate to double length", "Ctrl+D"));
    menu.addSeparator();
    menu.addItem(item(kRandomize, "Randomize...", "Ctrl+Shift+R"));

    menu.showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(&patternToolsButton),
        [page = juce::Component::SafePointer<SequencePage>(this)](int chosen)
        {
            if (page == nullptr)
                return;
            switch (chosen)
            {
            case kCopy:
                page->copyPattern();
                break;
            case kPaste:
                page->pastePattern();
                break;
            case kClear:
                page->clearPattern();
                break;
            case kShiftLeft:
                page->shiftPattern(-1);
                break;
            case kShiftRight:
                page->shiftPattern(1);
                break;
            case kReverse:
                page->reversePattern();
                break;
            case kDuplicate:
                page->duplicatePattern();
                break;
            case kRandomize:
            {
                auto* parent = page->getTopLevelComponent();
                // The panel's callback checks its own SafePointer again, because the callout can
                // outlive the page.
                auto panel = std::make_unique<RandomizePanel>(page->randomize,
                                                              [page]
                                                              {
                                                                  if (page != nullptr)
                                                                      page->randomizeAgain();
                                                              });
                juce::CallOutBox::launchAsynchronously(
                    std::move(panel),
                    parent->getLocalArea(page.getComponent(), page->patternToolsButton.getBounds()), parent);
                break;
            }
            default:
                break;
            }
        });
}

} // namespace gravlox
