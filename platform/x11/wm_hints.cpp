// What a form's window tells the window manager before it is mapped: its caption, icon,
// class, process, the close protocol, where it goes and whether it may be resized, and (in
// the Motif hints) its frame. Properties only; the window's state on the screen (top-most,
// task list) is windows.cpp's.
#include <X11/Xatom.h>
#include <unistd.h>

#include <vector>

#include "platform/forms.h"
#include "platform/x11/internal.h"

namespace x11 {
namespace {

struct MotifHints {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
};

void set_caption(Display* d, Window w, const std::string& caption) {
    XStoreName(d, w, caption.c_str());
    XChangeProperty(d, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption.data()), static_cast<int>(caption.size()));
}

void set_icon(Display* d, Window w, const rt::Picture& icon) {
    if (icon.empty()) return;
    const rt::Pixels& p = icon.pixels();
    std::vector<long> data;
    data.reserve(2 + static_cast<std::size_t>(p.width * p.height));
    data.push_back(p.width);
    data.push_back(p.height);
    for (int i = 0; i < p.width * p.height; ++i) {
        const std::uint8_t* px = &p.rgb[static_cast<std::size_t>(i) * 3];
        data.push_back(static_cast<long>(0xFF000000UL | (unsigned long)px[0] << 16 | (unsigned long)px[1] << 8 | px[2]));
    }
    XChangeProperty(d, w, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
}

}  // namespace

void set_class_hint(Display* d, Window w) {
    char name[] = "telvara", class_name[] = "Telvara";
    XClassHint hint{name, class_name};
    XSetClassHint(d, w, &hint);
}

void set_form_hints(Display* d, Window w, const rt::Form& form, int x, int y, unsigned width, unsigned height) {
    Atom protocols[] = {atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(d, w, protocols, 1);
    set_class_hint(d, w);
    long pid = getpid();
    XChangeProperty(d, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XSizeHints* size = XAllocSizeHints();
    size->flags = PPosition | USPosition;
    size->x = x;
    size->y = y;
    if (form.border_style == rt::BorderStyle::FixedSingle) {
        size->flags |= PMinSize | PMaxSize;
        size->min_width = size->max_width = static_cast<int>(width);
        size->min_height = size->max_height = static_cast<int>(height);
    }
    XSetWMNormalHints(d, w, size);
    XFree(size);
    XWMHints* wm = XAllocWMHints();
    wm->flags = InputHint | StateHint;
    wm->input = True;
    wm->initial_state = NormalState;
    XSetWMHints(d, w, wm);
    XFree(wm);
    MotifHints motif{};
    motif.flags = 1 | 2;  // functions and decorations
    if (form.border_style == rt::BorderStyle::Borderless) {
        motif.functions = 1;    // all
        motif.decorations = 0;  // no frame, no title bar
    } else {
        motif.functions = 4 | 32;      // move and close: no resize, no maximise, no minimise
        motif.decorations = 2 | 8 | 16;  // border, title, menu
    }
    XChangeProperty(d, w, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&motif), 5);
    set_caption(d, w, form.caption);
    set_icon(d, w, form.icon);
}

void set_position_hint(Display* d, Window w, int x, int y) {
    XSizeHints* size = XAllocSizeHints();
    long supplied = 0;
    XGetWMNormalHints(d, w, size, &supplied);
    size->flags |= PPosition | USPosition;
    size->x = x;
    size->y = y;
    XSetWMNormalHints(d, w, size);
    XFree(size);
}

}  // namespace x11
