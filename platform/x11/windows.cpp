// Window records and the window-manager calls: procedures and subclassing, finding windows by
// caption (through the frames of a reparenting window manager), reparenting, client
// rectangles, the top-most band, activation and the program's notion of the active window.
#include <X11/Xatom.h>

#include <cstring>
#include <unordered_map>

#include "platform/forms.h"
#include "platform/x11/internal.h"

namespace x11 {
namespace {

std::unordered_map<Window, WindowRecord>& records() {
    static std::unordered_map<Window, WindowRecord> table;
    return table;
}

bool g_skip_taskbar = false;
HWND g_focus_control = 0;

std::string text_property(Display* d, Window w, Atom property, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (actual == type && format == 8) text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

bool caption_matches(Display* d, Window w, const char* name) {
    if (text_property(d, w, atom("_NET_WM_NAME"), atom("UTF8_STRING")) == name) return true;
    char* wm_name = nullptr;
    bool match = false;
    if (XFetchName(d, w, &wm_name) && wm_name) {
        match = std::strcmp(wm_name, name) == 0;
        XFree(wm_name);
    }
    return match;
}

// Depth-first below a top-level window: a reparenting window manager puts the client one or
// two levels inside its frame.
Window search(Display* d, Window w, const char* name, int depth) {
    if (caption_matches(d, w, name)) return w;
    if (depth == 0) return 0;
    Window root_return = 0, parent_return = 0;
    Window* kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root_return, &parent_return, &kids, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = search(d, kids[i], name, depth - 1);
    if (kids) XFree(kids);
    return found;
}

Window top_level_of(Display* d, Window w) {
    // Our own records know which windows are forms; climb until one is.
    for (int guard = 0; w && guard < 64; ++guard) {
        if (auto* r = find_record(w); r && r->top_level) return w;
        Window root_return = 0, parent_return = 0;
        Window* kids = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &root_return, &parent_return, &kids, &count)) return 0;
        if (kids) XFree(kids);
        if (parent_return == root_return) return 0;
        w = parent_return;
    }
    return 0;
}

void send_net_wm_state(Display* d, Window w, bool add, Atom state) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(state);
    event.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

Atom atom(const char* name) {
    static std::unordered_map<std::string, Atom> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    Atom a = XInternAtom(require_display(), name, False);
    cache.emplace(name, a);
    return a;
}

WindowRecord* find_record(Window window) {
    auto it = records().find(window);
    return it == records().end() ? nullptr : &it->second;
}

WindowRecord& add_record(Window id, rt::Control* control, bool top_level) {
    WindowRecord& r = records()[id];
    r = WindowRecord{};
    r.id = id;
    r.proc = rt::runtime_window_proc;
    r.control = control;
    r.top_level = top_level;
    return r;
}

void forget_record(Window window) {
    if (g_focus_control == window) g_focus_control = 0;
    records().erase(window);
}

void for_each_record_fn(void (*f)(WindowRecord&, void*), void* context) {
    for (auto& [id, r] : records()) f(r, context);
}

bool window_manager_running() {
    Display* d = require_display();
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool running = false;
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                           XA_WINDOW, &actual, &format, &count, &after, &data) == Success &&
        data) {
        running = count == 1;
        XFree(data);
    }
    return running;
}

void apply_net_wm_state(WindowRecord& r) {
    if (!r.top_level || r.destroyed) return;
    Display* d = require_display();
    Atom states[2];
    int n = 0;
    if (g_skip_taskbar) states[n++] = atom("_NET_WM_STATE_SKIP_TASKBAR");
    if (r.above) states[n++] = atom("_NET_WM_STATE_ABOVE");
    XChangeProperty(d, r.id, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), n);
    if (r.mapped && window_manager_running()) {
        // A managed, mapped window changes its state only through a request to the manager.
        send_net_wm_state(d, r.id, g_skip_taskbar, atom("_NET_WM_STATE_SKIP_TASKBAR"));
        send_net_wm_state(d, r.id, r.above, atom("_NET_WM_STATE_ABOVE"));
    }
}

void set_skip_taskbar_everywhere(bool skip) {
    g_skip_taskbar = skip;
    for (auto& [id, r] : records()) apply_net_wm_state(r);
}

void request_focus(WindowRecord& r) {
    if (r.destroyed) return;
    WindowRecord* top = &r;
    if (!r.top_level) {
        Window t = top_level_of(require_display(), r.id);
        if (auto* tr = find_record(t)) top = tr;
    }
    if (!top->viewable) {
        r.focus_pending = true;
        return;
    }
    r.focus_pending = false;
    Display* d = require_display();
    trap_errors_begin();
    XSetInputFocus(d, r.id, RevertToParent, CurrentTime);
    trap_errors_end();
}

void on_map_notify(WindowRecord& r) {
    r.viewable = true;
    if (!r.top_level) return;
    // Focus requests made while the form was not yet on the screen take effect now.
    for (auto& [id, other] : records()) {
        if (!other.focus_pending || other.destroyed) continue;
        if (other.id == r.id || top_level_of(require_display(), other.id) == r.id) request_focus(other);
    }
}

HWND focus_control() { return g_focus_control; }
void set_focus_control(HWND window) { g_focus_control = window; }

bool program_has_focus() {
    Display* d = require_display();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus == None || focus == PointerRoot) return false;
    return top_level_of(d, focus) != 0;
}

// --- the calls ---------------------------------------------------------------------------

WNDPROC set_window_long(HWND window, int index, WNDPROC procedure) {
    WindowRecord* r = find_record(window);
    if (index != GWL_WNDPROC || !r || r->destroyed || !procedure) return nullptr;
    WNDPROC previous = r->proc;
    r->proc = procedure;
    return previous;
}

LRESULT call_window_proc(WNDPROC procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!procedure) return 0;
    return procedure(window, message, wparam, lparam);
}

LRESULT send_message(Window window, UINT message, WPARAM wparam, LPARAM lparam) {
    WindowRecord* r = find_record(window);
    if (!r || !r->proc) return 0;
    return r->proc(static_cast<HWND>(window), message, wparam, lparam);
}

HWND find_window(const char* class_name, const char* window_name) {
    (void)class_name;  // the system only ever asks by caption
    if (!window_name) return 0;
    Display* d = display();
    if (!d) return 0;
    Window root_return = 0, parent_return = 0;
    Window* kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent_return, &kids, &count)) return 0;
    Window found = 0;
    trap_errors_begin();  // windows of other clients may vanish while we look
    for (unsigned i = 0; i < count && !found; ++i) found = search(d, kids[i], window_name, 3);
    trap_errors_end();
    if (kids) XFree(kids);
    return static_cast<HWND>(found);
}

HWND set_parent(HWND child, HWND new_parent) {
    Display* d = require_display();
    WindowRecord* r = find_record(child);
    if (!r || r->destroyed) return 0;
    Window root_return = 0, old_parent = 0;
    Window* kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, r->id, &root_return, &old_parent, &kids, &count)) return 0;
    if (kids) XFree(kids);
    int x = 0, y = 0;
    if (r->control) {
        x = static_cast<int>(r->control->pixel_left());
        y = static_cast<int>(r->control->pixel_top());
    }
    trap_errors_begin();
    if (!r->top_level) {
        // A control moved onto the desktop stays a child window: a window manager must not
        // frame it and show it as a window of its own.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = new_parent ? False : True;
        XChangeWindowAttributes(d, r->id, CWOverrideRedirect, &attributes);
    }
    XReparentWindow(d, r->id, new_parent ? new_parent : DefaultRootWindow(d), x, y);
    if (shows(*r)) XMapWindow(d, r->id);
    int error = trap_errors_end();
    return error ? 0 : static_cast<HWND>(old_parent);
}

BOOL get_client_rect(HWND window, RECT* rect) {
    Display* d = display();
    if (!d || !window || !rect) return 0;
    Window root_return = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    trap_errors_begin();
    Status ok = XGetGeometry(d, window, &root_return, &x, &y, &w, &h, &border, &depth);
    int error = trap_errors_end();
    if (!ok || error) return 0;
    *rect = RECT{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    return 1;
}

BOOL is_window(HWND window) {
    Display* d = display();
    if (!d || !window) return 0;
    XWindowAttributes attributes;
    trap_errors_begin();
    Status ok = XGetWindowAttributes(d, window, &attributes);
    int error = trap_errors_end();
    return ok && !error ? 1 : 0;
}

BOOL set_window_pos(HWND window, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    Display* d = require_display();
    WindowRecord* r = find_record(window);
    if (!r || r->destroyed) return 0;
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        XWindowChanges changes{};
        unsigned mask = 0;
        if (!(flags & SWP_NOMOVE)) { changes.x = x; changes.y = y; mask |= CWX | CWY; }
        if (!(flags & SWP_NOSIZE)) {
            changes.width = cx > 0 ? cx : 1;
            changes.height = cy > 0 ? cy : 1;
            mask |= CWWidth | CWHeight;
        }
        XConfigureWindow(d, r->id, mask, &changes);
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insert_after == HWND_TOPMOST) r->above = true;
        if (insert_after == HWND_NOTOPMOST) r->above = false;
        apply_net_wm_state(*r);
    }
    if (flags & SWP_SHOWWINDOW) {
        r->mapped = true;
        if (shows(*r)) XMapWindow(d, r->id);
    }
    if (flags & SWP_HIDEWINDOW) {
        r->mapped = false;
        XUnmapWindow(d, r->id);
    }
    if (!(flags & SWP_NOZORDER) && (insert_after == HWND_TOPMOST || insert_after == HWND_TOP)) XRaiseWindow(d, r->id);
    XFlush(d);
    return 1;
}

HWND get_active_window() {
    Display* d = display();
    if (!d) return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus == None || focus == PointerRoot) return 0;
    return static_cast<HWND>(top_level_of(d, focus));
}

}  // namespace x11
