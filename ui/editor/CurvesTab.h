#pragma once

#include "ui/controls/CurveView.h"
#include "ui/controls/ValueKnob.h"
#include "ui/editor/EditSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace gravlox
{

// The SCULPT page's Curves tab: the pitch and amplitude curves of the patch, a curve view to drag
// their nodes, and knobs and toggles that fine-tune the selected node. Edits are submitted as a
// modified copy of the patch's editable parts: toggles at once, knob and drag moves on the next
// tick, so a drag costs one edit per tick.
class CurvesTab final : public juce::Component
{
  public:
    static constexpr int kPitchCurveId = 1;
    static constexpr int kAmplitudeCurveId = 2;
    static constexpr int kTimeKnob = 0;
    static constexpr int kValueKnob = 1;
    static constexpr int kTensionKnob = 2;

    explicit CurvesTab(EditSession& session);

    // Fills the controls from the current patch.
    void refresh();
    // Submits the selected node as the controls set it (nothing with an empty curve), under the
    // name the undo history shows ("Pitch curve node 3 time").
    void commit(const juce::String& actionName = "Curve node");
    // Every timer tick: commits a knob or drag move made since the last.
    void tick();
    bool editPending() const noexcept { return pendingEdit; }

    // A node added at a time (note lengths) and value, or removed; the new or the next node is
    // selected after. A curve holds 2 to 16 nodes: beyond, the tab shows why nothing happened.
    void addNode(float time, float value);
    void removeNode(int node);

    // An accepted edit (the sound changed) and a refused one, with its text.
    std::function<void()> onEdited;
    std::function<void(const juce::String&)> onRefused;

    CurveView& view() noexcept { return curveView; }
    juce::ComboBox& curveSelector() noexcept { return curveChoice; }
    juce::ComboBox& nodeSelector() noexcept { return nodeChoice; }
    ValueKnob& nodeKnob(int index) { return *nodeKnobs[static_cast<size_t>(index)]; }
    juce::ToggleButton& keytrackButton() noexcept { return keytrackToggle; }
    juce::ToggleButton& phaseLockButton() noexcept { return phaseLockToggle; }
    // The last refusal, shown in place of the hint until the next accepted edit.
    const juce::String& refusal() const noexcept { return curveRefusal; }

    void resized() override;
    void paint(juce::Graphics& g) override;

  private:
    // Everything placed or drawn on the tab, in its own coordinates.
    struct Layout
    {
        juce::Rectangle<int> title, hint;
        juce::Rectangle<int> curveChoice, nodeChoice, keytrack, phaseLock;
        juce::Rectangle<int> view;
        std::array<juce::Rectangle<int>, 3> knobs;
    };
    Layout layoutFor(int width, int height) const;

    void nodeSelected(int node);
    void nodeMoved(int node, float time, float value);
    void knobChanged(int knob);
    void showRefusal(const juce::String& error);
    void submitStructureEdit(const ostrel::PatchEdit& edit, const juce::String& name, int selectAfter);
    // "Pitch curve node 3 " + what, for the selected node.
    juce::String nodeActionName(const juce::String& what) const;
    // Ends a knob or node drag: commits its last move, then closes the gesture.
    void endGesture();
    // The Length parameter in seconds: a curve time of 1 is heard that long after the note on.
    float heardLengthSeconds() const;
    // Redraws the times when Length moved since they were shown.
    void followLength();

    EditSession& session;
    CurveView curveView;
    juce::ComboBox curveChoice;
    juce::ComboBox nodeChoice;
    std::array<std::unique_ptr<ValueKnob>, 3> nodeKnobs; // Time, Value, Tension
    juce::ToggleButton keytrackToggle{"Keytrack node"};
    juce::ToggleButton phaseLockToggle{"Phase lock"};
    juce::String curveRefusal;
    float lengthSeconds = 1.0f; // the Length the times are shown with
    bool updating = false;
    bool pendingEdit = false;
    juce::String pendingAction; // the name the pending edit is submitted under
};

} // namespace gravlox
