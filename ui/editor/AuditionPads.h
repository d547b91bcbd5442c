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

// The footer: a "PLAY" caption and seven pads that audition the sound on G0..G1 while pressed
// or while their computer key (Z..M) is held. No note is left sounding when it goes.
class AuditionPads final : public juce::Component
{
  public:
    explicit AuditionPads(EditorModel& model);
    ~AuditionPads() override;

    // Reads the keys' state and starts or ends their notes; true when any key changed. Called by
    // the window that receives the key events.
    bool updateHeldKeys();

    NotePad& pad(int index) { return *pads[static_cast<size_t>(index)]; }
    bool keyHeld(int index) const { return keysHeld[static_cast<size_t>(index)]; }

    void resized() override;
    void paint(juce::Graphics& g) override;

  private:
    // The pads' row and the caption beside it, in the footer's own coordinates.
    struct Layout
    {
        juce::Rectangle<int> caption;
        std::array<juce::Rectangle<int>, editor::kPadCount> pads;
    };
    Layout layoutFor(int width, int height) const;

    void padStateChanged(int pad);
    void send(int pad, bool on);

    EditorModel& model;
    std::vector<std::unique_ptr<NotePad>> pads;
    std::array<bool, editor::kPadCount> keysHeld{};
    std::array<bool, editor::kPadCount> padsHeld{};
};

} // namespace gravlox
