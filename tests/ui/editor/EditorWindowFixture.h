#pragma once

// The editor in a real window on the test's X server, for tests that drive it with xdotool.
#include "plugin/GravloxProcessor.h"
#include "ui/editor/GravloxEditor.h"
#include "ui/support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace gravlox::test
{

class EditorWindowFixture : public testing::Test
{
  protected:
    void SetUp() override
    {
        editor = std::make_unique<GravloxEditor>(processor);
        editor->setTopLeftPosition(0, 0);
        if (insideWindow)
        {
            // As the standalone application shows it: inside a window of the wrapper's.
            window = std::make_unique<juce::Component>();
            window->setBounds(0, 0, editor->getWidth(), editor->getHeight() + 30);
            window->addAndMakeVisible(*editor);
            editor->setTopLeftPosition(0, 30);
            window->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
            window->setVisible(true);
        }
        else
        {
            editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        }
        editor->setVisible(true);
        ASSERT_TRUE(dispatchMessagesUntil([&] { return editor->isShowing(); }));
        ASSERT_TRUE(waitUntilViewable(*editor));
        dispatchPendingMessages();
        moveTo(editor->getLocalBounds().getCentre()); // key events go to the window under the pointer
        editor->grabKeyboardFocus();
        dispatchPendingMessages();
    }

    void TearDown() override
    {
        editor.reset();
        window.reset();
    }

    // The screen position of a point of `component`.
    juce::Point<int> onScreen(juce::Component& component, juce::Point<int> local) const
    {
        return editor->getLocalPoint(&component, local) + editor->getScreenPosition();
    }
    static juce::String at(juce::Point<int> p) { return juce::String(p.x) + " " + juce::String(p.y); }
    void moveTo(juce::Point<int> editorPoint)
    {
        xdotool("mousemove --sync " + at(editorPoint + editor->getScreenPosition()));
    }
    // xdotool's --sync waits for the pointer to move, for ever when it is there already: the
    // pointer goes next to the point first.
    void pointAt(juce::Point<int> screen)
    {
        xdotool("mousemove " + at(screen + juce::Point<int>(3, 3)));
        xdotool("mousemove --sync " + at(screen));
    }
    void clickCentreOf(juce::Component& component, int clicks = 1)
    {
        pointAt(onScreen(component, component.getLocalBounds().getCentre()));
        xdotool("click --repeat " + juce::String(clicks) + " --delay 60 1");
    }
    // Lets the window handle what the X server has delivered.
    void settle(int milliseconds = 150)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
        dispatchMessagesUntil([&] { return juce::Time::getMillisecondCounter() >= end; });
    }

    bool insideWindow = false; // set before SetUp
    GravloxProcessor processor;
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<GravloxEditor> editor;
};

} // namespace gravlox::test
