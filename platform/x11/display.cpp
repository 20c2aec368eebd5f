// The program's one X connection, opened on first use, and the trap for Xlib's delayed
// errors. Traps nest: each begin has its own first error code, and the handler that was in
// place before the outermost begin comes back with the outermost end.
#include "platform/x11/display.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace x11 {
namespace {

Display* connection = nullptr;
bool tried = false;

std::vector<int> trap_codes;  // one per open trap, innermost last
XErrorHandler previous_handler = nullptr;

int trap_handler(Display*, XErrorEvent* event) {
    if (!trap_codes.empty() && trap_codes.back() == 0) trap_codes.back() = event->error_code;
    return 0;
}

}  // namespace

Display* display() {
    if (!tried) {
        tried = true;
        connection = XOpenDisplay(nullptr);
    }
    return connection;
}

Display* require_display() {
    if (Display* d = display()) return d;
    std::fprintf(stderr, "telvara: cannot open the X display \"%s\"\n", XDisplayName(nullptr));
    std::exit(1);
}

void trap_errors_begin() {
    Display* d = display();
    if (d) XSync(d, False);  // errors of earlier calls are not this trap's
    if (trap_codes.empty()) previous_handler = XSetErrorHandler(trap_handler);
    trap_codes.push_back(0);
}

int trap_errors_end() {
    if (trap_codes.empty()) return 0;
    if (Display* d = display()) XSync(d, False);
    int code = trap_codes.back();
    trap_codes.pop_back();
    if (trap_codes.empty()) XSetErrorHandler(previous_handler);
    return code;
}

}  // namespace x11
