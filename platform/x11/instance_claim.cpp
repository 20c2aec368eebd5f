// The claim that lets one copy of the program at a time run its captioned forms on a screen:
// the X selection _TELVARA_INSTANCE_S<screen>, owned by a small window of ours that is never
// mapped, the way ICCCM managers hold WM_S<screen>. The caption search looks at one screen's
// root, so the claim is named per screen like the managers' selections (a selection belongs to
// the whole display). The server gives a selection up when its owner's connection closes, so
// the claim ends with the process however the process ends, and leaves nothing behind.
#include <X11/Xatom.h>

#include <string>

#include "platform/x11/internal.h"

namespace x11 {
namespace {

bool g_asked = false;
BOOL g_held = 0;

// A server timestamp, which ICCCM asks for in place of CurrentTime: the time of an empty
// change to a property of a window of ours.
Time server_time(Display* d, Window window, Atom property) {
    static const unsigned char nothing = 0;
    XChangeProperty(d, window, property, XA_STRING, 8, PropModeAppend, &nothing, 0);
    XEvent event;
    XWindowEvent(d, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

}  // namespace

BOOL claim_instance() {
    if (g_asked) return g_held;
    g_asked = true;
    Display* d = require_display();
    const int screen = DefaultScreen(d);
    const Atom selection = XInternAtom(d, ("_TELVARA_INSTANCE_S" + std::to_string(screen)).c_str(), False);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = PropertyChangeMask;
    const Window holder = XCreateWindow(d, RootWindow(d, screen), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                        CWOverrideRedirect | CWEventMask, &attributes);
    const Time now = server_time(d, holder, selection);
    // Taking a selection takes it from its owner, so two copies that both found it free would
    // both take it in turn and both go on: the look and the take happen under a server grab.
    XGrabServer(d);
    if (XGetSelectionOwner(d, selection) == None) XSetSelectionOwner(d, selection, holder, now);
    g_held = XGetSelectionOwner(d, selection) == holder ? 1 : 0;
    XUngrabServer(d);
    if (!g_held) XDestroyWindow(d, holder);
    XSync(d, False);
    return g_held;
}

}  // namespace x11
