#pragma once

#include "model/PatchState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gravlox
{

// One of the patch's two breakpoint envelopes drawn over a labelled grid, with its nodes
// draggable. The view shows a copy of the curve: edits go out through the callbacks, and the
// owner hands back a fresh copy. It never adds or removes nodes.
class CurveView : public juce::Component
{
  public:
    CurveView() = default;
    ~CurveView() override;

    std::function<void(int)> onNodeSelected;            // node index, when a press lands on a node
    std::function<void(int, float, float)> onNodeMoved; // node index, time, value, per drag step

    ostrel::Curve curve;
    bool amplitude = false; // false: the pitch curve
    int selectedNode = 0;
    int dragNode = -1;         // -1 when no drag is under way
    float dragTimeSpan = 0.0f; // time span frozen during a drag; 0 otherwise

    // Time shown across the plot: the frozen span while dragging, else the last node's time,
    // at least 0.05.
    float timeSpan() const noexcept;
    juce::Rectangle<float> plotArea() const noexcept;
    juce::Point<float> nodePosition(int index) const noexcept;
    // The nearest node closer than 14 pixels (the earlier one on a tie), or -1.
    int nodeAt(juce::Point<float> position) const noexcept;
    // The time span as the plot's corner caption shows it, "1.20 S".
    juce::String timeSpanCaption() const;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

  private:
    int nodeCount() const noexcept;
    // Height of a value in the plot; values outside the shown range sit on its edge.
    float valueY(float value) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurveView)
};

} // namespace gravlox
