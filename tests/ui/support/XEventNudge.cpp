/*
 * Opens a second Xlib connection once and changes a private property on given windows through it,
 * so the X server reports a property change to clients watching those windows. Errors from windows
 * that disappear in the meantime are swallowed by swapping in an error handler for the duration of
 * each call. nudgeAllXWindows collects every window under the root and passes them, minus the
 * root, to nudgeXWindows.
 */
#include "ui/support/XEventNudge.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace gravlox::test
{
namespace
{

// Ignores the error of a window that closed between listing and nudging it.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

struct Connection
{
    // display is null when no X server is reachable, and property is then 0.
    Display* display = XOpenDisplay(nullptr);
    Atom property = display != nullptr ? XInternAtom(display, "GRAVLOX_TEST_NUDGE", False) : 0;

    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

Connection& theConnection()
{
    // Created on first use and closed by its destructor at program exit.
    static Connection connection;
    return connection;
}

void addWindowAndDescendants(Display* display, Window window, std::vector<unsigned long>& windows)
{
    // A window is listed before its descendants, so the root always comes first in the list
    // nudgeAllXWindows builds.
    windows.push_back(window);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree returns 0 on failure, for example for a window that has just closed; its children
    // are then skipped.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
        addWindowAndDescendants(display, children[i], windows);
    if (children != nullptr)
        XFree(children);
}

} // namespace

void nudgeXWindows(const std::vector<unsigned long>& windows)
{
    auto& connection = theConnection();
    if (connection.display == nullptr || windows.empty())
        return;
    const auto previousHandler = XSetErrorHandler(ignoreXError);
    const unsigned long value = 1;
    for (const auto window : windows)
        XChangeProperty(connection.display, window, connection.property, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    // XSync waits until the server has handled the requests, so their errors arrive while
    // ignoreXError is still installed.
    XSync(connection.display, False);
    XSetErrorHandler(previousHandler);
}

void nudgeAllXWindows()
{
    auto& connection = theConnection();
    if (connection.display == nullptr)
        return;
    std::vector<unsigned long> windows;
    const auto previousHandler = XSetErrorHandler(ignoreXError);
    addWindowAndDescendants(connection.display, DefaultRootWindow(connection.display), windows);
    XSetErrorHandler(previousHandler);
    windows.erase(windows.begin()); // the root window: every client may watch it
    nudgeXWindows(windows);
}

} // namespace gravlox::test
