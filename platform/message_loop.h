// The form runtime's message loop, on the one thread: X events become the system's messages
// for the current procedure of their window, and timers tick when no input is waiting
// (platform/x11/message_loop.cpp). Every event runs guarded: an error that escapes it shows
// the run-time error box and ends the program (platform/message_loop.cpp).
#pragma once

#include <functional>

namespace rt {

// Runs the message loop until no form is loaded.
void run_message_loop();

// Dispatches what is waiting and what falls due within the given time (tests use this to let
// the loop work without giving it control for good).
void pump_messages(double milliseconds);

// Runs a procedure of the system the way the runtime runs an event: an error that escapes it
// shows the run-time error box and ends the program with status 1.
void run_guarded(const std::function<void()>& procedure);

}  // namespace rt
