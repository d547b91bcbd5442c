#pragma once

#include "model/PatchState.h"
#include "model/PatternFields.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace gravlox
{

// One step field across the steps that play, as a row of bars drawn with the mouse: pitch and
// timing from a middle line, the others from the bottom. Buttons above the bars choose the
// field. A press, the drag after it and the release are one drawing: `onDrawStart`, then
// `onDraw` with the steps the pointer set (a fast drag fills the steps it skipped), then
// `onDrawEnd`.
class StepLanes final : public juce::Component
{
  public:
    StepLanes();

    // The fields a lane can show, in the order of its buttons.
    static constexpr std::array<ostrel::StepField, 5> kFields{
        ostrel::StepField::Pitch, ostrel::StepField::Velocity, ostrel::StepField::Chance,
        ostrel::StepField::Timing, ostrel::StepField::Repeats};

    void show(const ostrel::PatternState& pattern, int length);
    void selectField(ostrel::StepField field);
    ostrel::StepField field() const noexcept { return shownField; }
    juce::TextButton& fieldButton(size_t i) { return buttons[i]; }
    // The bars' area, in this component's coordinates.
    juce::Rectangle<int> barArea() const;

    struct StepValue
    {
        int step;
        float value;
    };
    std::function<void()> onDrawStart, onDrawEnd;
    std::function<void(const std::vector<StepValue>&)> onDraw;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

  private:
    int stepAt(int x) const;
    float valueAt(int y) const;
    void drawTo(juce::Point<int> p);

    std::array<juce::TextButton, kFields.size()> buttons;
    ostrel::StepField shownField = ostrel::StepField::Velocity;
    std::array<ostrel::PatternStep, ostrel::kPatternStepCapacity> steps{};
    int count = 16;
    int lastStep = -1; // the step the drawing last set
    bool drawing = false;
};

} // namespace gravlox
