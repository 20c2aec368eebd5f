// The program's one connection to the X server, and Xlib error trapping. Only the platform
// layer includes this header.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// The connection, opened from $DISPLAY on first use; nullptr when there is no X display.
Display* display();
// The same, but a missing display ends the program with one line on standard error.
Display* require_display();

// Whether an id lies in the range the server gave this connection: a resource of our own, or
// one we may yet make. Ids are handed out per client slot, so an id of a client that ended can
// be ours now.
bool own_id(XID id);

// Catches the Xlib errors of the calls between begin and end (which syncs first).
// end() answers the first error code seen, 0 when none. Traps nest.
void trap_errors_begin();
int trap_errors_end();

}  // namespace x11
