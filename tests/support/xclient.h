// A second X client for the tests, beside the program under test: it finds and inspects the
// program's windows, plays the screen-saver host (a preview window of its own), sends input
// through XTest as a user would, and reads back the pixels on the screen. It opens its own
// connection and never shares one with the program. Calls that fail on the X side throw
// std::runtime_error, except where a result says so (0, false, empty).
#pragma once

// gtest first: it uses names (None, Bool) that the X headers define as macros.
#include <gtest/gtest.h>

#include "support/image.h"
#include "support/xerror.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;  // the inside of the window, in root coordinates
    bool operator==(const Geometry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

class XClient {
public:
    using Geometry = test::Geometry;
    using Image = test::Image;

    // Connects to display (":N"), or to $DISPLAY when it is empty. Throws when it cannot.
    explicit XClient(const std::string& display = {});
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    Display* display() const { return display_; }
    Window root() const;
    int screen_width() const;
    int screen_height() const;
    void sync();
    Atom atom(const char* name);

    // Finding windows. A top-level window is a child of the root or, under a reparenting window
    // manager, a window inside such a child down to three levels; unmapped windows count. A
    // window matches when its WM_NAME or _NET_WM_NAME is name exactly.
    Window find_window(const std::string& name,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5));  // 0 when none
    std::vector<Window> find_windows(const std::string& name);                         // no waiting

    // Map state counts as mapped when the window is viewable (it and all its ancestors mapped).
    bool wait_mapped(Window window, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool wait_unmapped(Window window, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool is_viewable(Window window);
    // Until the window no longer exists.
    bool wait_gone(Window window, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool window_exists(Window window);

    Geometry geometry(Window window);  // throws when the window does not exist
    Window parent(Window window);
    std::vector<Window> children(Window window);  // bottom to top in stacking order

    // Properties: a text of type UTF8_STRING, STRING (or COMPOUND_TEXT, taken as bytes);
    // empty when absent or of another type.
    std::string property_string(Window window, const char* property);
    // The items of a 32-bit property (ATOM, CARDINAL, WINDOW, ...); empty when absent.
    std::vector<long> property_atoms_or_cardinals(Window window, const char* property);
    // The names of the atoms of an ATOM property, e.g. _NET_WM_STATE.
    std::vector<std::string> property_atom_names(Window window, const char* property);
    bool has_property(Window window, const char* property);

    // Input through XTest, as from the keyboard and the mouse of screen 0. Each call syncs, so
    // the server has delivered the events when it returns.
    // The key that carries sym, with the modifiers pressed around it; no Shift is added for an
    // upper-case keysym (that is what type_text does).
    void key(KeySym sym, std::vector<KeySym> modifiers = {});
    void key_down(KeySym sym);
    void key_up(KeySym sym);
    void type_text(const std::string& ascii);  // Shift where the character needs it; '\n' is Return
    void move_pointer(int x, int y);           // absolute
    void button_down(int button);
    void button_up(int button);
    void click(int button = 1);
    void wheel(int button);  // 4: one notch up (away), 5: one notch down (toward)
    std::pair<int, int> pointer();

    // Windows of this client: simple top-level windows with a black background, at (0, 0),
    // taking WM_DELETE_WINDOW, selecting structure, substructure, key, button, pointer-motion,
    // focus and exposure events. map waits until it is viewable.
    Window create_window(int width, int height, const std::string& name = "host", bool map = true);
    void destroy_window(Window window);
    void move_resize(Window window, int x, int y, int width, int height);
    void set_background(Window window, uint8_t r, uint8_t g, uint8_t b);  // and clears to it
    // Asks for events of another client's window too (e.g. StructureNotifyMask on the
    // program's window), so that wait_event sees them.
    void select_input(Window window, long mask);
    // The next event of a type for a window of this client, or one selected with select_input;
    // false when none arrived in time.
    bool wait_event(Window window, int type, XEvent* event = nullptr,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void discard_events();

    // Waits until the client that owns the window has handled every event that reached it
    // before now and the server has carried out what that client asked for meanwhile (its
    // drawing included): a _NET_WM_PING goes to the window behind those events, as a window
    // manager sends one, and the client's answer comes back behind its earlier requests.
    // False when no answer came in time.
    bool ping(Window window, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // A WM_PROTOCOLS client message with WM_DELETE_WINDOW to the window's owner, as a window
    // manager sends when the user closes the window.
    void send_close_request(Window window);
    // Publishes the Xft.dpi resource on the root window, as a desktop's settings daemon does;
    // clients read it when they connect, so it counts for those that connect afterwards.
    void set_xft_dpi(int dpi);
    // Gives the window the input focus (takes it from the program under test).
    void focus(Window window);
    Window focused_window();
    // The window that holds the input focus lies inside window (or is it).
    bool focus_within(Window window);
    // Tries to grab the key with these modifiers on the root window: true when another client
    // holds it (BadAccess); a grab that succeeds is released again.
    bool grab_key_fails(KeySym sym, unsigned int modifiers = 0);

    // What the screen shows: the whole root window, or the rectangle of a window (clipped to
    // the screen, and showing whatever lies on top of it).
    Image screenshot();
    Image screenshot(Window window);

    KeyCode keycode(KeySym sym);  // throws when the keymap has no key for it

private:
    Image capture(int x, int y, int width, int height);
    // A WM_PROTOCOLS client message to the window's owner; false when the window is gone.
    bool send_protocol(Window window, const char* protocol, long time);
    std::vector<Window> search(const std::string& name, bool first_only);

    Display* display_ = nullptr;
    long pings_ = 0;
};

}  // namespace test
