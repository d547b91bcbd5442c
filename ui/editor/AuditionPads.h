#pragma once

#include "plugin/EditorModel.h"
#include "ui/editor/EditorTables.h"
#include "ui/editor/NotePad.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace gravlox
{

// The footer: a "PLAY" caption and seven pads that audition the sound on G0..G1 when pressed or
// when their computer key (Z..M) goes down. A press plays the whole hit: its note-off waits until
// the hit's length has passed, or, with the pad or key held longer, until it is let go. No note
// is left sounding when the footer goes.
class AuditionPads final : public juce::Component, private juce::Timer
{
  public:
    explicit AuditionPads(EditorModel& model);
    ~AuditionPads() override;

    // Reads the keys' state and starts or ends their notes; true when any key changed. Called by
    // the window that receives the key events.
    bool updateHeldKeys();

    NotePad& pad(int index) { return *pads[static_cast<size_t>(index)]; }
    // True when a pad or key was pressed in the last `milliseconds`.
    bool pressedWithin(double milliseconds) const;
    // A short line under the pads (empty: none), such as why nothing is heard.
    void showNotice(const juce::String& text);
    const juce::String& notice() const noexcept { return noticeText; }
    bool keyHeld(int index) const { return keysHeld[static_cast<size_t>(index)]; }

    void resized() override;
    void paint(juce::Graphics& g) override;

  private:
    // The pads' row and the caption beside it, in the footer's own coordinates.
    struct Layout
    {
        juce::Rectangle<int> caption;
        juce::Rectangle<int> notice;
        std::array<juce::Rectangle<int>, editor::kPadCount> pads;
    };
    Layout layoutFor(int width, int height) const;

    void padStateChanged(int pad);
    void send(int pad, bool on);
    // A pad's note from a press of the pad or its key, and the end of that press.
    void press(int pad);
    void letGo(int pad);
    // The time the hit is heard for: Length times the amplitude curve's last node time.
    double hitMilliseconds() const;
    void timerCallback() override;

    EditorModel& model;
    std::vector<std::unique_ptr<NotePad>> pads;
    std::array<bool, editor::kPadCount> keysHeld{};
    std::array<bool, editor::kPadCount> padsHeld{};
    std::array<bool, editor::kPadCount> sounding{};    // a note-on went out, its note-off not yet
    std::array<double, editor::kPadCount> noteOffAt{}; // ms counter of a waiting note-off; 0: none
    double lastPressMs = -1.0e9;
    juce::String noticeText;
};

} // namespace gravlox
