#pragma once

// A second X connection that sends a harmless event to the test's own windows.
//
// JUCE reads X events when its connection's socket becomes readable. A round trip of its own
// outside that handler (a paint waiting for its shared-memory image to land) can pull events
// that have just arrived, such as xdotool's click, into Xlib's queue; the socket then stays
// quiet and the events wait for the next one to arrive, which in a test may be never. A
// property change on the window is that next event. Kept apart from JUCE's headers, whose
// names clash with Xlib's macros.

#include <vector>

namespace gravlox::test
{

// Changes a private property on each of `windows` (native X window ids), so that each one's
// owner gets an event. Does nothing when no X server is reachable.
void nudgeXWindows(const std::vector<unsigned long>& windows);

// Nudges every window on the X server below its root, also those of other X connections in the
// process (a hosted plug-in's framework has one of its own).
void nudgeAllXWindows();

} // namespace gravlox::test
