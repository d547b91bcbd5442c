/*
 * Renders components into software images and scans their pixels for colours, saves images as PNG
 * files named after the running gtest test, and builds mouse events for calling a component's
 * handlers directly. It also drives JUCE's message loop on the test's own thread.
 * dispatchMessagesUntil is the loop the other waiting helpers use: it dispatches pending messages,
 * checks a condition, and every 20 ms touches a property on the test's X windows so events stuck
 * in Xlib's queue get read. xdotool and waitUntilViewable run external X tools while that loop
 * keeps the windows answering.
 */
#include "ui/support/GuiTest.h"

#include "ui/support/XEventNudge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's own message dispatch on Linux (modal loops, which would offer it publicly, are off).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace gravlox::test
{

juce::Image paintToImage(juce::Component& component)
{
    // Each side is at least one pixel, so a component laid out with zero width or height still
    // yields an image with pixels to query.
    juce::Image image(juce::Image::ARGB, juce::jmax(component.getWidth(), 1),
                      juce::jmax(component.getHeight(), 1), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    // Black goes down first, so pixels the component leaves unpainted read as opaque black rather
    // than transparent.
    g.fillAll(juce::Colours::black);
    // The second argument tells JUCE to ignore the component's own alpha level, so a faded
    // component is captured at full strength.
    component.paintEntireComponent(g, true);
    return image;
}

juce::Colour colourAt(const juce::Image& image, int x, int y)
{
    // getPixelAt is only reached for coordinates inside the image; anything outside reads as
    // transparent black.
    if (!image.getBounds().contains(x, y))
        return juce::Colours::transparentBlack;
    return image.getPixelAt(x, y);
}

bool coloursMatch(juce::Colour a, juce::Colour b, int tolerance)
{
    // Channels are widened to int before subtracting so the difference can be negative. With
    // tolerance 2, channel values 200 and 202 match, but 200 and 203 do not.
    const auto near = [tolerance](juce::uint8 p, juce::uint8 q)
    { return std::abs(int(p) - int(q)) <= tolerance; };
    return near(a.getAlpha(), b.getAlpha()) && near(a.getRed(), b.getRed()) &&
           near(a.getGreen(), b.getGreen()) && near(a.getBlue(), b.getBlue());
}

juce::Rectangle<int> boundsOfColour(const juce::Image& image, juce::Colour colour, int tolerance)
{
    // The bounds start inverted, and right stays -1 until a pixel matches, which is how "no match"
    // is detected below.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (coloursMatch(pixels.getPixelColour(x, y), colour, tolerance))
            {
                left = juce::jmin(left, x);
                top = juce::jmin(top, y);
                right = juce::jmax(right, x);
                bottom = juce::jmax(bottom, y);
            }
    // No pixel matched, so the result is an empty rectangle.
    if (right < 0)
        return {};
    // right and bottom are inclusive, hence the +1: matches from x 3 to 5 give a width of 3.
    return {left, top, right - left + 1, bottom - top + 1};
}

int countColour(const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    // Only the part of the area inside the image is scanned; an area wholly outside gives 0.
    const auto clipped = area.getIntersection(image.getBounds());
    int count = 0;
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (coloursMatch(pixels.getPixelColour(x, y), colour, tolerance))
                ++count;
    return count;
}

juce::Colour brightestIn(const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const auto clipped = area.getIntersection(image.getBounds());
    // The search starts at brightness zero and needs a strictly brighter pixel to replace it. An
    // empty or all-black area returns transparent black, and among equally bright pixels the first
    // in row order wins.
    juce::Colour brightest = juce::Colours::transparentBlack;
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (const auto c = pixels.getPixelColour(x, y);
                c.getPerceivedBrightness() > brightest.getPerceivedBrightness())
                brightest = c;
    return brightest;
}

namespace
{

juce::File imageFolder()
{
    // GRAVLOX_TEST_IMAGES overrides the folder; without it, images go to test-images under the
    // working directory.
    if (const char* folder = std::getenv("GRAVLOX_TEST_IMAGES"))
        return juce::File(folder);
    return juce::File::getCurrentWorkingDirectory().getChildFile("test-images");
}

} // namespace

juce::File writeImage(const juce::Image& image, const std::string& name)
{
    // current_test_info is null when no test is running; the name then falls back to "no-test".
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const juce::String testName = info != nullptr ? juce::String(info->test_suite_name()) + "." + info->name()
                                                  : juce::String("no-test");
    const auto folder = imageFolder();
    folder.createDirectory();
    // createLegalFileName removes characters that cannot appear in a file name, such as those in
    // suite or test names.
    const auto file = folder.getChildFile(juce::File::createLegalFileName(testName + "-" + name + ".png"));
    // FileOutputStream writes after any existing content, so an older image of the same name is
    // deleted first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    // ADD_FAILURE is non-fatal, so the test goes on, and the path is printed whether or not the
    // write worked.
    if (!out.openedOk() || !png.writeImageToStream(image, out))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    std::printf("image: %s\n", file.getFullPathName().toRawUTF8());
    return file;
}

KeepImageOnFailure::KeepImageOnFailure(const juce::Image& imageToKeep, std::string imageName)
    : image(imageToKeep), name(std::move(imageName))
{
}

KeepImageOnFailure::~KeepImageOnFailure()
{
    // HasFailure covers every failure of the current test so far, including those from before this
    // object existed.
    if (testing::Test::HasFailure())
        writeImage(image, name);
}

juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                              juce::Point<float> pressedAt, juce::ModifierKeys modifiers)
{
    const auto now = juce::Time::getCurrentTime();
    // The main mouse source and JUCE's default pressure, orientation, rotation and tilt are used.
    // The component is both the event and the originating component, and the event and press times
    // are the same. The click count is 1, and the event counts as dragged exactly when position
    // differs from pressedAt.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, pressedAt, now,
                            1, position != pressedAt);
}

void dispatchPendingMessages()
{
    // With true, the call returns false instead of blocking once the queue is empty, which ends
    // the loop.
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

namespace
{

// Sends an event to each window on the desktop, so that X events waiting in Xlib's queue get
// handled (see XEventNudge.h).
void nudgeDesktopWindows()
{
    // Only desktop components that have a native peer contribute a window.
    std::vector<unsigned long> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* peer = desktop.getComponent(i)->getPeer())
            windows.push_back(static_cast<unsigned long>(reinterpret_cast<juce::pointer_sized_int>(peer->getNativeHandle())));
    nudgeXWindows(windows);
}

} // namespace

bool dispatchMessagesUntil(const std::function<bool()>& done)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The first nudge comes 20 ms after the start, then one every 20 ms while waiting.
    auto nextNudge = Clock::now() + std::chrono::milliseconds(20);
    // done is checked before each round; if it is already true, the function returns true without
    // dispatching anything.
    while (!done())
    {
        const auto now = Clock::now();
        if (now > deadline)
            return false;
        if (now > nextNudge)
        {
            nudgeDesktopWindows();
            nextNudge = now + std::chrono::milliseconds(20);
        }
        dispatchPendingMessages();
        // A short sleep between rounds keeps the loop from spinning the CPU.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void xdotool(const juce::String& arguments)
{
    juce::ChildProcess tool;
    // ASSERT_* returns from this function only; a caller that must stop should check for a fatal
    // failure afterwards.
    ASSERT_TRUE(tool.start("xdotool " + arguments)) << "xdotool is not installed";
    // The message loop runs while xdotool works, so the test's windows keep handling X events; a
    // run longer than ten seconds fails here.
    ASSERT_TRUE(dispatchMessagesUntil([&] { return !tool.isRunning(); }));
    ASSERT_EQ(tool.getExitCode(), 0u) << "xdotool " << arguments;
}

bool waitUntilViewable(juce::Component& window)
{
    // xwininfo takes the window id in hexadecimal with a 0x prefix.
    const auto id = juce::String::toHexString(reinterpret_cast<juce::pointer_sized_int>(window.getWindowHandle()));
    return dispatchMessagesUntil(
        [&]
        {
            juce::ChildProcess info;
            // Each check starts a new xwininfo. A failed start counts as not viewable yet, so a
            // missing xwininfo ends in a timeout and false.
            if (!info.start("xwininfo -id 0x" + id))
                return false;
            const auto output = info.readAllProcessOutput();
            return output.contains("Map State: IsViewable");
        });
}

std::string describe(juce::Colour colour)
{
    // toDisplayString(true) includes alpha, so the text is the full ARGB value.
    return "0x" + colour.toDisplayString(true).toStdString();
}

} // namespace gravlox::test
