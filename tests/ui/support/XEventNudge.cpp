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
    Display* display = XOpenDisplay(nullptr);
    Atom property = display != nullptr ? XInternAtom(display, "GRAVLOX_TEST_NUDGE", False) : 0;

    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

} // namespace

void nudgeXWindows(const std::vector<unsigned long>& windows)
{
    static Connection connection;
    if (connection.display == nullptr || windows.empty())
        return;
    const auto previousHandler = XSetErrorHandler(ignoreXError);
    const unsigned long value = 1;
    for (const auto window : windows)
        XChangeProperty(connection.display, window, connection.property, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(connection.display, False);
    XSetErrorHandler(previousHandler);
}

} // namespace gravlox::test
