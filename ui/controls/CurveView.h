#pragma once

#include "model/PatchState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gravlox
{

// One of the patch's two breakpoint envelopes drawn over a labelled grid, with its nodes
// draggable. The view shows a copy of the curve: edits go out through the callbacks, and the
// owner hands back a fresh copy. Curve times are in note lengths; the time axis is labelled in
// the seconds the user hears (times x `secondsPerTimeUnit`, the hit's Length).
//
// A double-click on empty space asks for a node there; Delete, Backspace or the right-click
// menu asks for the selected node's removal; Ctrl (Cmd) during a drag snaps the time to the
// axis' ticks. The owner decides (a curve holds 2 to 16 nodes).
class CurveView : public juce::Component
{
  public:
    CurveView() = default;
    ~CurveView() override;

    std::function<void(int)> onNodeSelected;            // node index, when a press lands on a node
    std::function<void(int, float, float)> onNodeMoved; // node index, time, value, per drag step
    std::function<void(int)> onDragEnded;               // node index, when a node drag ends
    std::function<void(float, float)> onAddRequested;   // time, value of a new node
    std::function<void(int)> onRemoveRequested;         // node index

    ostrel::Curve curve;
    bool amplitude = false; // false: the pitch curve
    int selectedNode = 0;
    int dragNode = -1;         // -1 when no drag is under way
    float dragTimeSpan = 0.0f; // time span frozen during a drag; 0 otherwise
    float secondsPerTimeUnit = 1.0f; // the hit's Length: one curve time unit in seconds

    // The values the plot spans: the curve kind's usual range, grown in grid steps to include
    // every node (frozen during a drag, like the time span).
    struct ValueSpan
    {
        float minimum = 0.0f;
        float maximum = 1.0f;
        float gridStep = 0.25f;
        float span() const noexcept { return maximum - minimum; }
    };
    ValueSpan valueSpan() const noexcept;

    // Time shown across the plot: the frozen span while dragging, else the last node's time,
    // at least 0.05.
    float timeSpan() const noexcept;
    juce::Rectangle<float> plotArea() const noexcept;
    juce::Point<float> nodePosition(int index) const noexcept;
    // The nearest node closer than 14 pixels (the earlier one on a tie), or -1.
    int nodeAt(juce::Point<float> position) const noexcept;
    // The time span in heard seconds as the plot's corner caption shows it, "1.78 S".
    juce::String timeSpanCaption() const;
    // The time axis' tick step in seconds for the plot's width: a 1-2-5 step with ticks at
    // least 64 pixels apart.
    double timeTickSeconds() const noexcept;
    // A tick label: "250 ms", "1.5 s".
    static juce::String timeLabel(double seconds);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

    // The curve time and value under a point of the plot (the value limited to the range shown).
    std::pair<float, float> pointAt(juce::Point<float> position) const noexcept;
    void paint(juce::Graphics& g) override;

  private:
    int nodeCount() const noexcept;
    // Height of a value in the plot; values outside the shown range sit on its edge.
    float valueY(float value) const noexcept;
    ValueSpan fittedValueSpan() const noexcept;
    void paintTimeTicks(juce::Graphics& g, juce::Rectangle<float> plot);
    void showMenu(int node, juce::Point<float> position);

    ValueSpan dragValueSpan; // valid while dragNode >= 0

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurveView)
};

} // namespace gravlox
