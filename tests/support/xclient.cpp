// The test's own X connection. Lookups run inside an error trap, since the windows they look
// at belong to another client and may vanish at any moment; input goes through XTest, so the
// server treats it as coming from the devices.
#include "support/xclient.h"

#include "support/wait.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

namespace test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

// One channel of a TrueColor pixel, scaled to 0..255.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<uint8_t>((value * 255 + max / 2) / max);
}

unsigned long to_channel(uint8_t value, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return ((value * max + 127) / 255) << shift;
}

}  // namespace

XClient::XClient(const std::string& display) {
    const char* name = display.empty() ? nullptr : display.c_str();
    display_ = XOpenDisplay(name);
    if (!display_) {
        const char* env = std::getenv("DISPLAY");
        throw std::runtime_error("XClient: cannot open display " +
                                 (display.empty() ? std::string(env ? env : "(DISPLAY not set)") : display));
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display_);
        throw std::runtime_error("XClient: the server has no XTEST extension");
    }
}

XClient::~XClient() {
    if (display_) XCloseDisplay(display_);
}

Window XClient::root() const { return DefaultRootWindow(display_); }
int XClient::screen_width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
int XClient::screen_height() const { return DisplayHeight(display_, DefaultScreen(display_)); }
void XClient::sync() { XSync(display_, False); }
Atom XClient::atom(const char* name) { return XInternAtom(display_, name, False); }

// Finding windows.

namespace {

// A text property read without a trap of its own (the caller holds one).
std::string read_text(Display* display, Window window, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8) {
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        const Atom compound = XInternAtom(display, "COMPOUND_TEXT", False);
        if (type == XA_STRING || type == utf8 || type == compound)
            text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return text;
}

std::vector<Window> query_children(Display* display, Window window, Window* parent_out = nullptr) {
    Window root, parent;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &list, &count)) {
        result.assign(list, list + count);
        if (parent_out) *parent_out = parent;
    }
    if (list) XFree(list);
    return result;
}

}  // namespace

std::vector<Window> XClient::search(const std::string& name, bool first_only) {
    const Atom wm_name = XA_WM_NAME;
    const Atom net_wm_name = atom("_NET_WM_NAME");
    XErrorTrap trap(display_);  // windows may vanish during the walk; they are just skipped
    std::vector<Window> found;
    std::function<void(Window, int)> visit = [&](Window window, int level) {
        if (first_only && !found.empty()) return;
        if (read_text(display_, window, wm_name) == name || read_text(display_, window, net_wm_name) == name) {
            found.push_back(window);
            if (first_only) return;
        }
        if (level < 3)
            for (Window child : query_children(display_, window)) visit(child, level + 1);
    };
    for (Window top : query_children(display_, root())) visit(top, 0);
    return found;
}

Window XClient::find_window(const std::string& name, std::chrono::milliseconds timeout) {
    Window window = 0;
    wait_until([&] {
        auto found = search(name, true);
        if (!found.empty()) window = found.front();
        return window != 0;
    }, timeout);
    return window;
}

std::vector<Window> XClient::find_windows(const std::string& name) { return search(name, false); }

// Window state.

bool XClient::window_exists(Window window) {
    if (window == 0) return false;
    XErrorTrap trap(display_);
    XWindowAttributes attributes;
    Status ok = XGetWindowAttributes(display_, window, &attributes);
    return ok != 0 && trap.error() == 0;
}

bool XClient::is_viewable(Window window) {
    if (window == 0) return false;
    XErrorTrap trap(display_);
    XWindowAttributes attributes;
    Status ok = XGetWindowAttributes(display_, window, &attributes);
    return ok != 0 && trap.error() == 0 && attributes.map_state == IsViewable;
}

bool XClient::wait_mapped(Window window, std::chrono::milliseconds timeout) {
    return wait_until([&] { return is_viewable(window); }, timeout);
}

bool XClient::wait_unmapped(Window window, std::chrono::milliseconds timeout) {
    return wait_until([&] { return window_exists(window) && !is_viewable(window); }, timeout);
}

bool XClient::wait_gone(Window window, std::chrono::milliseconds timeout) {
    return wait_until([&] { return !window_exists(window); }, timeout);
}

Geometry XClient::geometry(Window window) {
    XErrorTrap trap(display_);
    XWindowAttributes attributes;
    Window child;
    Geometry g;
    if (XGetWindowAttributes(display_, window, &attributes) &&
        XTranslateCoordinates(display_, window, root(), 0, 0, &g.x, &g.y, &child) && trap.error() == 0) {
        g.width = attributes.width;
        g.height = attributes.height;
        return g;
    }
    throw std::runtime_error("XClient::geometry: no window " + hex(window));
}

Window XClient::parent(Window window) {
    XErrorTrap trap(display_);
    Window result = 0;
    query_children(display_, window, &result);
    if (trap.error() != 0 || result == 0) throw std::runtime_error("XClient::parent: no window " + hex(window));
    return result;
}

std::vector<Window> XClient::children(Window window) {
    XErrorTrap trap(display_);
    Window parent_window = 0;
    auto result = query_children(display_, window, &parent_window);
    if (trap.error() != 0) throw std::runtime_error("XClient::children: no window " + hex(window));
    return result;
}

// Properties.

std::string XClient::property_string(Window window, const char* property) {
    XErrorTrap trap(display_);
    std::string text = read_text(display_, window, atom(property));
    return trap.error() == 0 ? text : std::string();
}

std::vector<long> XClient::property_atoms_or_cardinals(Window window, const char* property) {
    XErrorTrap trap(display_);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display_, window, atom(property), 0, 1 << 20, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return trap.error() == 0 ? values : std::vector<long>();
}

std::vector<std::string> XClient::property_atom_names(Window window, const char* property) {
    std::vector<std::string> names;
    XErrorTrap trap(display_);
    for (long value : property_atoms_or_cardinals(window, property)) {
        char* text = XGetAtomName(display_, static_cast<Atom>(value));
        names.push_back(text ? text : "");
        if (text) XFree(text);
    }
    return names;
}

bool XClient::has_property(Window window, const char* property) {
    XErrorTrap trap(display_);
    Atom type = None;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display_, window, atom(property), 0, 0, False, AnyPropertyType, &type, &format,
                                    &count, &after, &data);
    if (data) XFree(data);
    return status == Success && trap.error() == 0 && type != None;
}

// Input.

KeyCode XClient::keycode(KeySym sym) {
    KeyCode code = XKeysymToKeycode(display_, sym);
    if (code == 0) {
        const char* name = XKeysymToString(sym);
        throw std::runtime_error(std::string("XClient: no key for keysym ") + (name ? name : std::to_string(sym)));
    }
    return code;
}

void XClient::key_down(KeySym sym) {
    XTestFakeKeyEvent(display_, keycode(sym), True, CurrentTime);
    XSync(display_, False);
}

void XClient::key_up(KeySym sym) {
    XTestFakeKeyEvent(display_, keycode(sym), False, CurrentTime);
    XSync(display_, False);
}

void XClient::key(KeySym sym, std::vector<KeySym> modifiers) {
    std::vector<KeyCode> held;
    for (KeySym modifier : modifiers) held.push_back(keycode(modifier));
    const KeyCode code = keycode(sym);
    for (KeyCode m : held) XTestFakeKeyEvent(display_, m, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    for (auto m = held.rbegin(); m != held.rend(); ++m) XTestFakeKeyEvent(display_, *m, False, CurrentTime);
    XSync(display_, False);
}

void XClient::type_text(const std::string& ascii) {
    for (char c : ascii) {
        KeySym sym;
        if (c == '\n') sym = XK_Return;
        else if (c == '\t') sym = XK_Tab;
        else if (c >= 0x20 && c < 0x7f) sym = static_cast<KeySym>(c);  // Latin-1 keysyms are the codes
        else throw std::runtime_error("XClient::type_text: not a printable ASCII character");
        const KeyCode code = keycode(sym);
        int per_key = 0;
        KeySym* syms = XGetKeyboardMapping(display_, code, 1, &per_key);
        const bool shifted = syms && per_key > 1 && syms[0] != sym && syms[1] == sym;
        if (syms) XFree(syms);
        if (shifted) key(sym, {XK_Shift_L});
        else key(sym);
    }
}

void XClient::move_pointer(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void XClient::button_down(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned int>(button), True, CurrentTime);
    XSync(display_, False);
}

void XClient::button_up(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned int>(button), False, CurrentTime);
    XSync(display_, False);
}

void XClient::click(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned int>(button), True, CurrentTime);
    XTestFakeButtonEvent(display_, static_cast<unsigned int>(button), False, CurrentTime);
    XSync(display_, False);
}

void XClient::set_xft_dpi(int dpi) {
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(display_, root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XSync(display_, False);
}

void XClient::wheel(int button) {
    if (button != 4 && button != 5) throw std::invalid_argument("XClient::wheel: button 4 or 5");
    click(button);
}

std::pair<int, int> XClient::pointer() {
    Window root_return, child;
    int x = 0, y = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(display_, root(), &root_return, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
}

// Windows of this client.

Window XClient::create_window(int width, int height, const std::string& name, bool map) {
    const int screen = DefaultScreen(display_);
    Window window = XCreateSimpleWindow(display_, root(), 0, 0, static_cast<unsigned int>(width),
                                        static_cast<unsigned int>(height), 0, BlackPixel(display_, screen),
                                        BlackPixel(display_, screen));
    XStoreName(display_, window, name.c_str());
    XChangeProperty(display_, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()));
    Atom delete_window = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(display_, window, &delete_window, 1);
    XSelectInput(display_, window,
                 StructureNotifyMask | SubstructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                     ButtonReleaseMask | PointerMotionMask | FocusChangeMask | ExposureMask);
    if (map) {
        XMapWindow(display_, window);
        if (!wait_mapped(window)) throw std::runtime_error("XClient::create_window: " + name + " did not map");
    }
    XSync(display_, False);
    return window;
}

void XClient::destroy_window(Window window) {
    XErrorTrap trap(display_);
    XDestroyWindow(display_, window);
}

void XClient::move_resize(Window window, int x, int y, int width, int height) {
    XErrorTrap trap(display_);
    XMoveResizeWindow(display_, window, x, y, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    if (trap.error() != 0) throw std::runtime_error("XClient::move_resize: no window " + hex(window));
}

void XClient::set_background(Window window, uint8_t r, uint8_t g, uint8_t b) {
    Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    if (visual->c_class != TrueColor) throw std::runtime_error("XClient::set_background needs a TrueColor visual");
    const unsigned long pixel = to_channel(r, visual->red_mask) | to_channel(g, visual->green_mask) |
                                to_channel(b, visual->blue_mask);
    XErrorTrap trap(display_);
    XSetWindowBackground(display_, window, pixel);
    XClearWindow(display_, window);
    if (trap.error() != 0) throw std::runtime_error("XClient::set_background: no window " + hex(window));
}

void XClient::select_input(Window window, long mask) {
    XErrorTrap trap(display_);
    XSelectInput(display_, window, mask);
    if (trap.error() != 0) throw std::runtime_error("XClient::select_input: no window " + hex(window));
}

bool XClient::wait_event(Window window, int type, XEvent* event, std::chrono::milliseconds timeout) {
    XEvent local;
    XEvent* out = event ? event : &local;
    return wait_until([&] { return XCheckTypedWindowEvent(display_, window, type, out) == True; }, timeout);
}

void XClient::discard_events() { XSync(display_, True); }

bool XClient::send_protocol(Window window, const char* protocol, long time) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom(protocol));
    event.xclient.data.l[1] = time;
    event.xclient.data.l[2] = static_cast<long>(window);
    XErrorTrap trap(display_);
    // An empty event mask sends it to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    return trap.error() == 0;
}

bool XClient::ping(Window window, std::chrono::milliseconds timeout) {
    // The answer goes to the root window, for the clients that select its substructure; the
    // time field tells this ping's answer from others.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, root(), &attributes);
    XSelectInput(display_, root(), attributes.your_event_mask | SubstructureNotifyMask);
    const long stamp = ++pings_;
    const bool sent = send_protocol(window, "_NET_WM_PING", stamp);
    const bool answered = sent && wait_until(
                                      [&] {
                                          XEvent reply;
                                          while (XCheckTypedWindowEvent(display_, root(), ClientMessage, &reply))
                                              if (reply.xclient.data.l[1] == stamp) return true;
                                          return false;
                                      },
                                      timeout, 1ms);
    XSelectInput(display_, root(), attributes.your_event_mask);
    if (!sent) throw std::runtime_error("XClient::ping: no window " + hex(window));
    return answered;
}

void XClient::send_close_request(Window window) {
    if (!send_protocol(window, "WM_DELETE_WINDOW", CurrentTime))
        throw std::runtime_error("XClient::send_close_request: no window " + hex(window));
}

void XClient::focus(Window window) {
    XErrorTrap trap(display_);
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    if (int code = trap.error())
        throw std::runtime_error("XClient::focus: cannot focus " + hex(window) + " (X error " + std::to_string(code) +
                                 ", is it viewable?)");
}

Window XClient::focused_window() {
    Window window = 0;
    int revert;
    XGetInputFocus(display_, &window, &revert);
    return window;
}

bool XClient::focus_within(Window window) {
    // None and PointerRoot (0 and 1) are no windows.
    for (Window f = focused_window(); f > PointerRoot && f != root(); f = parent(f))
        if (f == window) return true;
    return false;
}

bool XClient::grab_key_fails(KeySym sym, unsigned int modifiers) {
    const KeyCode code = keycode(sym);
    XErrorTrap trap(display_);
    XGrabKey(display_, code, modifiers, root(), False, GrabModeAsync, GrabModeAsync);
    const int error = trap.error();
    if (error == BadAccess) return true;
    if (error != 0) throw std::runtime_error("XClient::grab_key_fails: X error " + std::to_string(error));
    XUngrabKey(display_, code, modifiers, root());
    return false;
}

// Screenshots.

Image XClient::capture(int x, int y, int width, int height) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, screen_width()), y1 = std::min(y + height, screen_height());
    Image image;
    if (x1 <= x0 || y1 <= y0) return image;
    Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    if (visual->c_class != TrueColor && visual->c_class != DirectColor)
        throw std::runtime_error("XClient::screenshot needs a TrueColor visual");
    XImage* shot = XGetImage(display_, root(), x0, y0, static_cast<unsigned int>(x1 - x0),
                             static_cast<unsigned int>(y1 - y0), AllPlanes, ZPixmap);
    if (!shot) throw std::runtime_error("XClient::screenshot: XGetImage failed");
    const unsigned long red = shot->red_mask ? shot->red_mask : visual->red_mask;
    const unsigned long green = shot->green_mask ? shot->green_mask : visual->green_mask;
    const unsigned long blue = shot->blue_mask ? shot->blue_mask : visual->blue_mask;
    image.width = x1 - x0;
    image.height = y1 - y0;
    image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    const bool fast = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst;
    uint8_t* out = image.rgb.data();
    for (int row = 0; row < image.height; ++row) {
        const auto* line = reinterpret_cast<const uint8_t*>(shot->data) + static_cast<ptrdiff_t>(row) * shot->bytes_per_line;
        for (int column = 0; column < image.width; ++column) {
            unsigned long pixel;
            if (fast) {
                const uint8_t* p = line + column * 4;
                pixel = static_cast<unsigned long>(p[0]) | static_cast<unsigned long>(p[1]) << 8 |
                        static_cast<unsigned long>(p[2]) << 16 | static_cast<unsigned long>(p[3]) << 24;
            } else {
                pixel = XGetPixel(shot, column, row);
            }
            *out++ = channel(pixel, red);
            *out++ = channel(pixel, green);
            *out++ = channel(pixel, blue);
        }
    }
    XDestroyImage(shot);
    return image;
}

Image XClient::screenshot() { return capture(0, 0, screen_width(), screen_height()); }

Image XClient::screenshot(Window window) {
    Geometry g = geometry(window);
    return capture(g.x, g.y, g.width, g.height);
}

}  // namespace test
