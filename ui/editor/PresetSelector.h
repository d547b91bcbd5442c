#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gravlox
{

// The header's preset list. The arrow keys step through it the way the previous and next
// buttons do (wrapping at both ends, through the same confirmation), instead of the plain
// combo box's nudge, which stops at the ends and skips the confirmation's snap-back.
class PresetSelector final : public juce::ComboBox
{
  public:
    // Called with -1 (Up, Left) or +1 (Down, Right).
    std::function<void(int)> onStep;

    // Shows `text` in place of the selected item's text (a name with its edited mark, or a
    // sound no item stands for), keeping the selection. Selecting an item shows its own text
    // again until the next call.
    void showText(const juce::String& text)
    {
        for (auto* child : getChildren())
            if (auto* shown = dynamic_cast<juce::Label*>(child); shown != nullptr && shown->getText() != text)
            {
                shown->setText(text, juce::dontSendNotification);
                repaint();
            }
    }

    bool keyPressed(const juce::KeyPress& key) override
    {
        const int direction = key == juce::KeyPress::upKey || key == juce::KeyPress::leftKey      ? -1
                              : key == juce::KeyPress::downKey || key == juce::KeyPress::rightKey ? 1
                                                                                                  : 0;
        if (direction == 0 || onStep == nullptr)
            return juce::ComboBox::keyPressed(key);
        onStep(direction);
        return true;
    }
};

} // namespace gravlox
