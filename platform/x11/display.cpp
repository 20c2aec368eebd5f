// The program's X connection and the trapping of Xlib's asynchronous errors.
#include "platform/x11/display.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// Last: it defines min and max as macros. It is the one header that tells the connection's
// range of ids.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace x11 {
namespace {

Display* g_display = nullptr;
bool g_tried = false;

struct Trap {
    int first_error = 0;
};
std::vector<Trap> g_traps;
XErrorHandler g_previous_handler = nullptr;

int trap_handler(Display*, XErrorEvent* event) {
    if (!g_traps.empty() && g_traps.back().first_error == 0) g_traps.back().first_error = event->error_code;
    return 0;
}

// Outside a trap an X error is a fault of ours: report it the way Xlib would, but go on,
// since a window that vanished under us (a host's preview window) is no reason to die.
int quiet_handler(Display* display, XErrorEvent* event) {
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "telvara: X11: %s (request %d)\n", text, event->request_code);
    return 0;
}

}  // namespace

Display* display() {
    if (!g_tried) {
        g_tried = true;
        g_display = XOpenDisplay(nullptr);
        if (g_display) XSetErrorHandler(quiet_handler);
    }
    return g_display;
}

Display* require_display() {
    Display* d = display();
    if (!d) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "telvara: X11: cannot open the display \"%s\"\n", name ? name : "");
        std::fflush(stderr);
        std::_Exit(1);
    }
    return d;
}

bool own_id(XID id) {
    Display* d = display();
    return d && id && (id & ~d->resource_mask) == d->resource_base;
}

void trap_errors_begin() {
    Display* d = require_display();
    XSync(d, False);
    if (g_traps.empty()) g_previous_handler = XSetErrorHandler(trap_handler);
    g_traps.push_back({});
}

int trap_errors_end() {
    Display* d = require_display();
    XSync(d, False);
    int code = g_traps.back().first_error;
    g_traps.pop_back();
    if (g_traps.empty()) XSetErrorHandler(g_previous_handler ? g_previous_handler : quiet_handler);
    return code;
}

}  // namespace x11
