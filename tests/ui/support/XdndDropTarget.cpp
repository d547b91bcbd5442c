// xdnd-drop-target NAME X Y WIDTH HEIGHT: a window that accepts drops through the X drag and
// drop protocol (XDND, version 5), as a file manager or a DAW's track would. It prints the data
// types the source offers ("offered: <type>" per line), takes the drop as text/uri-list, prints
// that data after a line "uri-list:", tells the source the drop is finished and exits 0.
// Exits 1 when the X server is missing, 2 when a drop offers no text/uri-list.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Atom ids in the order internAtoms fills them, so the two lists must stay aligned.
struct Atoms
{
    Atom aware, enter, position, status, leave, drop, finished, selection, typeList, actionCopy, uriList,
        property;
};

Atoms internAtoms(Display* display)
{
    // With False, each atom is created if the server does not have it yet.
    const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    return {atom("XdndAware"),    atom("XdndEnter"),     atom("XdndPosition"),    atom("XdndStatus"),
            atom("XdndLeave"),    atom("XdndDrop"),      atom("XdndFinished"),    atom("XdndSelection"),
            atom("XdndTypeList"), atom("XdndActionCopy"), atom("text/uri-list"), atom("GRAVLOX_DROP")};
}

// Sends an XDND client message to the drag source. The first data slot is always this target
// window, and the other four come from the caller. An empty event mask delivers it to the source
// window's owner.
void sendToSource(Display* display, Window source, Window self, Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = source;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(self);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, source, False, NoEventMask, &event);
    // Flushed at once, because main then blocks in XNextEvent and nothing else would send it.
    XFlush(display);
}

// The types an XdndEnter offers: up to three in the message, more in the source's XdndTypeList.
std::vector<Atom> offeredTypes(Display* display, const Atoms& atoms, const XClientMessageEvent& enter)
{
    std::vector<Atom> types;
    const Window source = static_cast<Window>(enter.data.l[0]);
    // Bit 0 of the second slot says the source offers more than three types; without it, the types
    // are in the message itself.
    if ((enter.data.l[1] & 1) == 0)
    {
        // Slots 2 to 4 hold up to three type atoms, and None marks an unused slot.
        for (int i = 2; i < 5; ++i)
            if (enter.data.l[i] != None)
                types.push_back(static_cast<Atom>(enter.data.l[i]));
        return types;
    }
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads up to 64 atoms of the source's type list without deleting the property.
    if (XGetWindowProperty(display, source, atoms.typeList, 0, 64, False, XA_ATOM, &actualType, &format, &count,
                           &after, &data) == Success &&
        data != nullptr)
    {
        const auto* list = reinterpret_cast<const Atom*>(data);
        // Xlib returns format-32 property data as an array of longs, the same size as Atom, so the
        // list is copied directly.
        types.assign(list, list + count);
        XFree(data);
    }
    return types;
}

} // namespace

int main(int argc, char** argv)
{
    // The program name plus the five geometry and name arguments.
    if (argc != 6)
    {
        std::fprintf(stderr, "usage: %s NAME X Y WIDTH HEIGHT\n", argv[0]);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "xdnd-drop-target: no X server\n");
        return 1;
    }
    const Atoms atoms = internAtoms(display);
    // The geometry comes from the arguments; atoi turns non-numeric text into 0.
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), std::atoi(argv[2]), std::atoi(argv[3]),
                            static_cast<unsigned>(std::atoi(argv[4])), static_cast<unsigned>(std::atoi(argv[5])),
                            0, 0, WhitePixel(display, DefaultScreen(display)));
    XStoreName(display, window, argv[1]);
    // XdndAware holds the highest XDND version this window speaks.
    const Atom version = 5;
    XChangeProperty(display, window, atoms.aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
    XMapWindow(display, window);
    XFlush(display);

    // The source comes from the latest XdndEnter, and position and drop replies go to it.
    Window source = None;
    bool uriListOffered = false;
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == atoms.enter)
        {
            source = static_cast<Window>(event.xclient.data.l[0]);
            // Reset on each XdndEnter so a new drag's types replace those of an earlier one.
            uriListOffered = false;
            for (const Atom type : offeredTypes(display, atoms, event.xclient))
            {
                char* name = XGetAtomName(display, type);
                std::printf("offered: %s\n", name != nullptr ? name : "?");
                XFree(name);
                uriListOffered = uriListOffered || type == atoms.uriList;
            }
            std::fflush(stdout);
        }
        else if (event.type == ClientMessage && event.xclient.message_type == atoms.position)
        {
            // XdndStatus: accepted only when a uri-list is offered, with an empty rectangle so the
            // source keeps sending positions, and the copy action.
            sendToSource(display, source, window, atoms.status, uriListOffered ? 1 : 0, 0, 0,
                         static_cast<long>(atoms.actionCopy));
        }
        else if (event.type == ClientMessage && event.xclient.message_type == atoms.drop)
        {
            if (!uriListOffered)
            {
                // XdndFinished reporting the drop as not accepted, with no action.
                sendToSource(display, source, window, atoms.finished, 0, None, 0, 0);
                return 2;
            }
            // Asks the owner of XdndSelection for the data as text/uri-list, stored in
            // GRAVLOX_DROP on this window, using the timestamp from the drop message.
            XConvertSelection(display, atoms.selection, atoms.uriList, atoms.property, window,
                              static_cast<Time>(event.xclient.data.l[2]));
            XFlush(display);
        }
        else if (event.type == SelectionNotify && event.xselection.property == atoms.property)
        {
            Atom actualType = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // Reads up to 1 << 20 units and deletes the property once it has been read.
            XGetWindowProperty(display, window, atoms.property, 0, 1 << 20, True, AnyPropertyType, &actualType,
                               &format, &count, &after, &data);
            // Xlib appends a terminating zero to returned property data, so it prints as a C
            // string.
            std::printf("uri-list:\n%s\n", data != nullptr ? reinterpret_cast<const char*>(data) : "");
            std::fflush(stdout);
            if (data != nullptr)
                XFree(data);
            // XdndFinished with the drop accepted and the copy action performed.
            sendToSource(display, source, window, atoms.finished, 1, static_cast<long>(atoms.actionCopy), 0, 0);
            XCloseDisplay(display);
            return 0;
        }
        else if (event.type == SelectionNotify)
        {
            std::printf("uri-list refused by the source\n");
            std::fflush(stdout);
            return 2;
        }
    }
}
