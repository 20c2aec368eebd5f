// Catching the Xlib errors of a few calls on one connection, so that a test can ask whether a
// window exists or a grab is refused without Xlib's default handler ending the process.
// Errors of other connections go on to the handler that was installed before. Where gtest is
// used too, include it first: it uses names (None, Bool) that the X headers define as macros.
#pragma once

#include <X11/Xlib.h>

namespace test {

class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();  // syncs, so the errors of the trapped calls arrive, then restores the handler
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Syncs and answers the first error code of the trapped calls so far, 0 when none.
    int error();

private:
    static int handle(Display* display, XErrorEvent* event);

    Display* display_;
    XErrorHandler previous_;
    XErrorTrap* outer_;
    int code_ = 0;
};

}  // namespace test
