/*
 * Turns pad presses and computer-key presses into audition notes sent through the model, and lays
 * out the footer that holds them. Key and pad presses are tracked separately (keysHeld, padsHeld),
 * so whichever went down first starts the note and the other is only recorded. Each note-on stamps
 * a due time, noteOffAt, one hit length ahead. A 5 ms timer then sends the note-off once that time
 * has passed and neither the key nor the pad is still down. The sounding flags record which notes
 * still need a note-off, and the destructor uses them to end those notes.
 */
#include "ui/editor/AuditionPads.h"

#include "model/ParameterCatalogue.h"
#include "ui/controls/Theme.h"

#include <algorithm>

namespace gravlox
{
namespace
{

constexpr int kCaptionWidth = 56;
constexpr int kBottomMargin = 30; // below the pads, to the window's edge
constexpr int kPadGap = 6;        // between neighbouring pads
constexpr int kRowShortfall = 14; // the pads are this much shorter than the footer's row
constexpr int kCaptionTop = 6;
// How much shorter than the row the caption box is, so the caption stops above the bottom of the
// pads.
constexpr int kCaptionShortfall = 20;
// The polling interval for waiting note-offs; a note can end up to this many milliseconds after
// its due time.
constexpr int kNoteOffCheckMs = 5;

} // namespace

AuditionPads::AuditionPads(EditorModel& editorModel) : model(editorModel)
{
    using namespace editor;
    for (int i = 0; i < kPadCount; ++i)
    {
        // The same index picks the pad's note name, its computer key and, in send, its MIDI note.
        const auto index = static_cast<size_t>(i);
        const juce::String note = kPreviewNoteNames[index];
        const juce::String key =
            juce::String::charToString(static_cast<juce::juce_wchar>(kPreviewKeys[index]));
        // The third argument marks the pad whose index is kRootPad.
        auto pad = std::make_unique<NotePad>(note, key, i == kRootPad);
        pad->setTitle("Play " + note);
        pad->setDescription("Audition the 808 on " + note + ", or press " + key.toUpperCase() +
                            " on your keyboard");
        pad->setTooltip(pad->getDescription());
        // Triggered on press: otherwise a release that comes before the pressed pad was painted
        // makes JUCE flash the button down again, which would play the note a second time.
        pad->setTriggeredOnMouseDown(true);
        // JUCE calls onStateChange on every state change, hover included; padStateChanged keeps
        // only changes between down and not down.
        pad->onStateChange = [this, i] { padStateChanged(i); };
        addAndMakeVisible(*pad);
        pads.push_back(std::move(pad));
    }
}

AuditionPads::~AuditionPads()
{
    // The timer is stopped first, so timerCallback cannot run while the remaining notes are being
    // ended.
    stopTimer();
    for (int i = 0; i < editor::kPadCount; ++i)
        if (sounding[static_cast<size_t>(i)])
            send(i, false);
}

double AuditionPads::hitMilliseconds() const
{
    const auto& row = ostrel::descriptor(ostrel::ParameterId::SynthLength);
    // Length is stored normalised; the descriptor's range turns it back into seconds.
    const float length = ostrel::normalizedToRange(
        model.parameter(ostrel::ParameterId::SynthLength).getValue(), row.minimum, row.maximum);
    const auto curve = model.editableParts().amplitudeCurve;
    // The count is capped at the curve's capacity, so a damaged count cannot index past the points
    // array.
    const int count = std::min<int>(curve.count, static_cast<int>(ostrel::Curve::kCapacity));
    // The last node's time is in note lengths; with no nodes, one full note length is assumed.
    const float end = count > 0 ? curve.points[static_cast<size_t>(count - 1)].time : 1.0f;
    // For example, a Length of 0.5 s and a last node at 2.0 give 1000 ms; a negative last time
    // gives 0 ms, so the note may end at once.
    return 1000.0 * static_cast<double>(length) * static_cast<double>(std::max(end, 0.0f));
}

void AuditionPads::press(int pad)
{
    const auto index = static_cast<size_t>(pad);
    if (sounding[index])
        send(pad, false); // a new press while the last hit still plays retriggers it
    lastPressMs = juce::Time::getMillisecondCounterHiRes();
    // The due time is counted from this press, so a retrigger restarts the full hit length.
    noteOffAt[index] = lastPressMs + hitMilliseconds();
    send(pad, true);
    if (!isTimerRunning())
        startTimer(kNoteOffCheckMs);
}

void AuditionPads::letGo(int pad)
{
    const auto index = static_cast<size_t>(pad);
    // A release before the hit has played out sends nothing; timerCallback ends the note at
    // noteOffAt instead.
    if (sounding[index] && juce::Time::getMillisecondCounterHiRes() >= noteOffAt[index])
        send(pad, false);
}

void AuditionPads::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    bool waiting = false;
    for (int i = 0; i < editor::kPadCount; ++i)
    {
        const auto index = static_cast<size_t>(i);
        if (!sounding[index])
            continue;
        // Held past the hit's end (a sustaining sound), the note ends when the press does.
        if (now >= noteOffAt[index] && !keysHeld[index] && !padsHeld[index])
            send(i, false);
        else
            waiting = true;
    }
    // The timer runs only while some note still waits for its note-off.
    if (!waiting)
        stopTimer();
}

AuditionPads::Layout AuditionPads::layoutFor(int width, int height) const
{
    Layout layout;
    const int row = std::max(height - kBottomMargin, 0);
    // For example, a 546 by 100 footer has a row of 70 px, so the caption box is {0, 6, 56, 50}.
    layout.caption = {0, kCaptionTop, std::min(width, kCaptionWidth), std::max(row - kCaptionShortfall, 0)};
    // Each pad gets an equal share of the width right of the caption, with the remainder left
    // unused. For example, 490 px over seven pads gives 70 px slots and 64 px pads at x = 59, 129
    // and so on.
    const int slot = std::max(width - kCaptionWidth, 0) / editor::kPadCount;
    // The notice sits 4 px below the pads' bottom edge and spans the whole pad row.
    layout.notice = {kCaptionWidth + kPadGap / 2, std::max(row - kRowShortfall, 0) + 4,
                     std::max(width - kCaptionWidth - kPadGap, 0), 16};
    for (size_t i = 0; i < layout.pads.size(); ++i)
        layout.pads[i] = {kCaptionWidth + slot * static_cast<int>(i) + kPadGap / 2, 0,
                          std::max(slot - kPadGap, 0), std::max(row - kRowShortfall, 0)};
    return layout;
}

void AuditionPads::resized()
{
    const auto layout = layoutFor(getWidth(), getHeight());
    for (size_t i = 0; i < pads.size(); ++i)
        pads[i]->setBounds(layout.pads[i]);
}

void AuditionPads::paint(juce::Graphics& g)
{
    const auto layout = layoutFor(getWidth(), getHeight());
    g.setColour(theme::dim);
    g.setFont(theme::font(9.5f, true).withExtraKerningFactor(0.16f));
    g.drawText("PLAY", layout.caption, juce::Justification::topLeft, false);
    if (noticeText.isNotEmpty())
    {
        g.setColour(theme::hot);
        g.setFont(theme::font(12.0f, true));
        g.drawText(noticeText, layout.notice, juce::Justification::centredLeft, true);
    }
}

bool AuditionPads::pressedWithin(double milliseconds) const
{
    return juce::Time::getMillisecondCounterHiRes() - lastPressMs <= milliseconds;
}

void AuditionPads::showNotice(const juce::String& text)
{
    if (text == noticeText)
        return;
    noticeText = text;
    repaint();
}

bool AuditionPads::updateHeldKeys()
{
    // A letter pressed with Ctrl or Alt is a shortcut (Ctrl+C copies the pattern), not a note;
    // a note already held keeps sounding until its key is released.
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    const bool shortcut = mods.isCommandDown() || mods.isAltDown();
    bool changed = false;
    for (int i = 0; i < editor::kPadCount; ++i)
    {
        const auto index = static_cast<size_t>(i);
        const auto key = static_cast<int>(editor::kPreviewKeys[index]);
        // The key counts as down under either its lower-case or its upper-case code, whichever one
        // the platform reports.
        const bool down = juce::KeyPress::isKeyCurrentlyDown(key) ||
                          juce::KeyPress::isKeyCurrentlyDown(static_cast<int>(
                              juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(key))));
        // A release is always processed, even with Command or Alt down, so a held note cannot be
        // left sounding.
        if (down == keysHeld[index] || (down && shortcut))
            continue;
        changed = true;
        keysHeld[index] = down;
        // While the pad is held with the mouse, the key only updates its flag and the pad's note
        // goes on.
        if (!padsHeld[index])
            down ? press(i) : letGo(i);
        // The pad shows as lit while its key is held.
        pads[index]->setToggleState(down, juce::dontSendNotification);
    }
    return changed;
}

void AuditionPads::padStateChanged(int pad)
{
    const auto index = static_cast<size_t>(pad);
    const bool pressed = pads[index]->getState() == juce::Button::buttonDown;
    if (pressed == padsHeld[index])
        return;
    padsHeld[index] = pressed;
    if (!keysHeld[index])
        pressed ? press(pad) : letGo(pad);
}

void AuditionPads::send(int pad, bool on)
{
    // The flag is set even when the model's queue drops the event, so later calls still treat the
    // note as on or off.
    sounding[static_cast<size_t>(pad)] = on;
    // A full queue drops the event and flags the overflow.
    model.audition(editor::kPreviewNotes[static_cast<size_t>(pad)], on);
}

} // namespace gravlox
