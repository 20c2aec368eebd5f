// The screen as the server has it: its size in pixels, and the logical dpi from the Xft.dpi
// resource (96 without one, or with one out of reason), read once. The twips are
// platform/screen.cpp's.
#include <X11/Xresource.h>

#include <cstdlib>

#include "platform/x11/internal.h"

namespace x11 {

double screen_dpi() {
    static double value = [] {
        double result = 96.0;
        Display* d = require_display();
        XrmInitialize();
        if (char* resources = XResourceManagerString(d)) {
            XrmDatabase db = XrmGetStringDatabase(resources);
            char* type = nullptr;
            XrmValue v{};
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &v) && v.addr) {
                double parsed = std::atof(v.addr);
                if (parsed >= 24 && parsed <= 960) result = parsed;
            }
            XrmDestroyDatabase(db);
        }
        return result;
    }();
    return value;
}

int screen_width() {
    Display* d = require_display();
    return DisplayWidth(d, DefaultScreen(d));
}

int screen_height() {
    Display* d = require_display();
    return DisplayHeight(d, DefaultScreen(d));
}

}  // namespace x11
