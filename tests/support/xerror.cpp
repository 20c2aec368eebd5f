// The trap stack: the innermost trap on the connection of an error takes it.
#include "support/xerror.h"

namespace test {
namespace {
XErrorTrap* innermost = nullptr;
}

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), previous_(nullptr), outer_(innermost) {
    XSync(display_, False);  // earlier errors belong to whoever made them
    previous_ = XSetErrorHandler(&XErrorTrap::handle);
    innermost = this;
}

XErrorTrap::~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
    innermost = outer_;
}

int XErrorTrap::error() {
    XSync(display_, False);
    return code_;
}

int XErrorTrap::handle(Display* display, XErrorEvent* event) {
    XErrorTrap* bottom = nullptr;
    for (XErrorTrap* trap = innermost; trap; trap = trap->outer_) {
        if (trap->display_ == display) {
            if (trap->code_ == 0) trap->code_ = event->error_code;
            return 0;
        }
        bottom = trap;
    }
    return bottom && bottom->previous_ ? bottom->previous_(display, event) : 0;
}

}  // namespace test
