// The X windows of the runtime's forms and controls: each is made with its visual (a box that
// draws with OpenGL gets the one of its format, glx.cpp), its background and its pointer, and
// a record (windows.cpp) that maps the window to its control; then it is placed, shown,
// focused, repainted and destroyed as the runtime asks (platform/forms.cpp decides when).
// A window without width or height stays unmapped: X has no such window.
#include "platform/forms.h"
#include "platform/x11/internal.h"

namespace x11 {
namespace {

constexpr long kChildEvents = ExposureMask | StructureNotifyMask | KeyPressMask | PointerMotionMask |
                              ButtonPressMask | ButtonReleaseMask;
constexpr long kFormEvents = kChildEvents | FocusChangeMask;

}  // namespace

HWND create_control_window(rt::Control& control) {
    Display* d = require_display();
    rt::Control* container = control.container();
    Window parent = container ? container->window() : RootWindow(d, DefaultScreen(d));
    auto* box = dynamic_cast<rt::PictureBox*>(&control);
    const WindowVisual visual = window_visual(box && box->opengl_format ? &*box->opengl_format : nullptr);
    XSetWindowAttributes attributes{};
    unsigned long mask = CWEventMask | CWBorderPixel | CWColormap;
    attributes.event_mask = container ? kChildEvents : kFormEvents;
    attributes.border_pixel = 0;
    attributes.colormap = visual.colormap;
    if (box && box->on_paint) {
        attributes.background_pixmap = None;  // it paints every pixel itself
        mask |= CWBackPixmap;
    } else {
        attributes.background_pixel = rgb_pixel(control.back_color.r, control.back_color.g, control.back_color.b);
        mask |= CWBackPixel;
    }
    const rt::Control::WindowRect rect = control.window_rect();
    Window w = XCreateWindow(d, parent, rect.x, rect.y, rect.width, rect.height, 0, visual.depth, InputOutput,
                             visual.visual, mask, &attributes);
    WindowRecord& r = add_record(w, &control, container == nullptr);
    r.visual = visual.visual;
    r.depth = visual.depth;
    r.colormap = visual.colormap;
    r.width = static_cast<int>(rect.width);
    r.height = static_cast<int>(rect.height);
    r.empty = rect.empty;
    r.blank_pointer = box && box->no_pointer;
    if (!container) {
        set_form_hints(d, w, control.form(), rect.x, rect.y, rect.width, rect.height);
        apply_net_wm_state(r);
    } else if (control.visible()) {
        r.mapped = true;
        if (shows(r)) XMapWindow(d, w);
    }
    apply_cursor(r);
    return static_cast<HWND>(w);
}

void place_control_window(rt::Control& control) {
    Display* d = require_display();
    const Window w = control.window();
    const rt::Control::WindowRect rect = control.window_rect();
    WindowRecord* r = find_record(w);
    // A size of nothing still gives the X window a pixel: the window goes off the screen
    // first and comes back only once it has a size again.
    if (r && rect.empty && shows(*r)) XUnmapWindow(d, w);
    XMoveResizeWindow(d, w, rect.x, rect.y, rect.width, rect.height);
    if (r) {
        const bool was_shown = shows(*r);
        r->width = static_cast<int>(rect.width);
        r->height = static_cast<int>(rect.height);
        r->empty = rect.empty;
        if (!was_shown && shows(*r)) XMapWindow(d, w);
    }
}

void show_child_window(rt::Control& control, bool visible) {
    Display* d = require_display();
    const Window w = control.window();
    WindowRecord* r = find_record(w);
    if (r) {
        if (r->destroyed) return;
        r->mapped = visible;
    }
    if (!visible)
        XUnmapWindow(d, w);
    else if (!r || shows(*r))
        XMapRaised(d, w);
    XFlush(d);
}

void show_form_window(rt::Form& form) {
    Display* d = require_display();
    WindowRecord* r = find_record(form.window());
    if (!r) return;
    const rt::Control::WindowRect rect = form.window_rect();
    set_position_hint(d, r->id, rect.x, rect.y);
    r->mapped = true;
    if (shows(*r)) XMapRaised(d, r->id);
    request_focus(*r);
    XFlush(d);
}

bool focus_control_window(rt::Control& control) {
    const HWND w = control.window();
    WindowRecord* r = find_record(w);
    if (!r || r->destroyed) return false;
    if (focus_control() == w) return true;
    set_focus_control(w);
    // Within the program only: the focus is never taken from another program.
    if (program_has_focus()) request_focus(*r);
    return true;
}

void invalidate_control_window(rt::Control& control) {
    Display* d = require_display();
    XClearArea(d, control.window(), 0, 0, 0, 0, True);
    XFlush(d);
}

void destroy_control_window(rt::Control& control) {
    const Window w = control.window();
    Display* d = require_display();
    if (auto* r = find_record(w); r && !r->destroyed) {
        send_message(w, WM_DESTROY, 0, 0);
        // Gone already when it lay in another program's window that was destroyed, before
        // its DestroyNotify was read.
        trap_errors_begin();
        XDestroyWindow(d, w);
        trap_errors_end();
    }
    // A box that draws with OpenGL may have a colormap of its own for its visual.
    if (auto* r = find_record(w); r && r->colormap && r->colormap != DefaultColormap(d, DefaultScreen(d)))
        XFreeColormap(d, r->colormap);
    forget_record(w);
    forget_image(w);
}

void close_child_window(HWND window) {
    if (WindowRecord* r = find_record(window); r && !r->destroyed) XDestroyWindow(require_display(), window);
}

}  // namespace x11
