#pragma once

// Helpers for editor tests: paint components into images and look at their pixels.
// The test binary's main (tests/plugin/support/JuceTestMain.cpp) initialises JUCE's GUI once.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gravlox::test
{

// Paints `component` and its children, as they would appear on screen, into an opaque image
// of its size (the area outside what the component paints is black).
juce::Image paintToImage(juce::Component& component);

// The colour at (x, y); transparent black outside the image.
juce::Colour colourAt(const juce::Image& image, int x, int y);

// True when every channel of `a` and `b` differs by at most `tolerance` (0..255).
bool coloursMatch(juce::Colour a, juce::Colour b, int tolerance = 2);

// The smallest rectangle holding every pixel that matches `colour`; empty when none does.
juce::Rectangle<int> boundsOfColour(const juce::Image& image, juce::Colour colour, int tolerance = 2);

// The number of pixels inside `area` that match `colour`.
int countColour(const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance = 2);

// The brightest colour inside `area`: for light text on a dark ground, the text's own colour
// where a glyph's stroke covers whole pixels.
juce::Colour brightestIn(const juce::Image& image, juce::Rectangle<int> area);

// Writes `image` as PNG into the test image folder (printed in the test's output) as
// "<suite>.<test>-<name>.png" and returns the file.
juce::File writeImage(const juce::Image& image, const std::string& name);

// Keeps an image for a person to look at when the current test fails: on destruction, if the
// test has failed, the image is written as with writeImage.
class KeepImageOnFailure
{
  public:
    KeepImageOnFailure(const juce::Image& image, std::string name);
    ~KeepImageOnFailure();

  private:
    juce::Image image;
    std::string name;
};

// A mouse event on `component` at `position` (component coordinates) for a press made at
// `pressedAt`, as JUCE hands it to the component's mouse handlers.
juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                              juce::Point<float> pressedAt, juce::ModifierKeys modifiers = {});

// Delivers the messages posted to the message thread (the test's thread) until none is left.
void dispatchPendingMessages();

// Delivers messages until `done` returns true; false if it still does not after ten seconds.
bool dispatchMessagesUntil(const std::function<bool()>& done);

// Runs xdotool with `arguments` on the test's X server while the message loop keeps running;
// a failed start or a non-zero exit fails the test.
void xdotool(const juce::String& arguments);

// Delivers messages until the X server reports `window`'s native window as viewable (mapped,
// with its parents): input sent before that is dropped by the server. False after ten seconds.
bool waitUntilViewable(juce::Component& window);

// A gtest printer for colours, so that failed comparisons show ARGB values.
std::string describe(juce::Colour colour);

} // namespace gravlox::test

namespace juce
{
inline void PrintTo(const Colour& colour, std::ostream* os)
{
    *os << gravlox::test::describe(colour);
}
} // namespace juce
