// The program's one connection to the X server, and Xlib error trapping. Only the platform
// layer includes this header.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// The connection, opened from $DISPLAY on first use; nullptr when there is no X display.
Display* display();
// The same, but a missing display ends the program with one line on standard error.
Display* require_display();

// Catches the Xlib errors of the calls between begin and end (which syncs first).
// end() answers the first error code seen, 0 when none. Traps nest.
void trap_errors_begin();
int trap_errors_end();

}  // namespace x11
