// The test's second X client against the shared server of this binary: finding windows by
// name the way the program's FindWindow must, geometry in root coordinates, close requests
// reaching the owner, XTest input reaching the focused window, key grabs, and screenshots.
#include "support/xclient.h"

#include "support/xvfb_environment.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

class XClientTest : public ::testing::Test {
protected:
    test::XClient client{test::shared_server().display()};
    // The program under test stands in as a client of its own.
    test::XClient other{test::shared_server().display()};

    // Every key press on a window, as the text XLookupString gives for it.
    std::string typed_text(Window window) {
        std::string text;
        XEvent event;
        while (client.wait_event(window, KeyPress, &event, 500ms)) {
            char buffer[8];
            KeySym sym;
            int n = XLookupString(&event.xkey, buffer, sizeof buffer, &sym, nullptr);
            text.append(buffer, static_cast<size_t>(std::max(n, 0)));
        }
        return text;
    }
};

TEST_F(XClientTest, FindsTopLevelWindowsByEitherNameHiddenOrFramed) {
    Display* d = other.display();
    // Only WM_NAME, as a Latin-1 STRING; unmapped.
    const Window plain = XCreateSimpleWindow(d, other.root(), 0, 0, 10, 10, 0, 0, 0);
    XStoreName(d, plain, "plain name");
    // Only _NET_WM_NAME, in UTF-8.
    const std::string utf8 = "Ekran Koruyucusu Önizleme";
    const Window net = XCreateSimpleWindow(d, other.root(), 0, 0, 10, 10, 0, 0, 0);
    XChangeProperty(d, net, other.atom("_NET_WM_NAME"), other.atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    // Inside two levels of frames, as under a reparenting window manager.
    const Window frame = XCreateSimpleWindow(d, other.root(), 0, 0, 50, 50, 0, 0, 0);
    const Window plate = XCreateSimpleWindow(d, frame, 0, 0, 40, 40, 0, 0, 0);
    const Window framed = XCreateSimpleWindow(d, plate, 0, 0, 30, 30, 0, 0, 0);
    XStoreName(d, framed, "framed");
    other.sync();

    EXPECT_EQ(client.find_window("plain name"), plain);
    EXPECT_EQ(client.find_window(utf8), net);
    EXPECT_EQ(client.find_window("framed"), framed);
    EXPECT_EQ(client.find_window("plain", 100ms), 0u);  // the whole name, not a prefix
    EXPECT_EQ(client.find_window("absent", 100ms), 0u);

    const Window twin = client.create_window(20, 20, "plain name", false);
    auto both = client.find_windows("plain name");
    std::sort(both.begin(), both.end());
    std::vector<Window> expected = {plain, twin};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(both, expected);

    // Waits for a window that appears later.
    XStoreName(d, net, "renamed later");
    other.sync();
    EXPECT_EQ(client.find_window("renamed later"), net);
}

TEST_F(XClientTest, GeometryIsInRootCoordinatesAndTheTreeIsReadBack) {
    const Window window = client.create_window(120, 80, "geometry");
    client.move_resize(window, 30, 40, 120, 80);
    const Window child = XCreateSimpleWindow(client.display(), window, 5, 6, 20, 10, 0, 0, 0);
    XMapWindow(client.display(), child);
    client.sync();

    EXPECT_EQ(client.geometry(window), (test::Geometry{30, 40, 120, 80}));
    EXPECT_EQ(client.geometry(child), (test::Geometry{35, 46, 20, 10}));
    EXPECT_EQ(client.parent(child), window);
    EXPECT_EQ(client.parent(window), client.root());
    EXPECT_EQ(client.children(window), std::vector<Window>{child});
    EXPECT_TRUE(client.wait_mapped(child));

    XUnmapWindow(client.display(), window);
    client.sync();
    EXPECT_TRUE(client.wait_unmapped(window));
    EXPECT_FALSE(client.is_viewable(child));  // mapped, but its parent is not

    // Destroyed by its owner, seen from the other connection.
    EXPECT_TRUE(other.window_exists(window));
    other.select_input(window, StructureNotifyMask);
    client.destroy_window(window);
    EXPECT_TRUE(other.wait_event(window, DestroyNotify));
    EXPECT_TRUE(other.wait_gone(window));
    EXPECT_FALSE(other.window_exists(child));
    EXPECT_THROW(other.geometry(window), std::runtime_error);
    EXPECT_THROW(other.parent(window), std::runtime_error);
    EXPECT_EQ(other.property_string(window, "WM_NAME"), "");
}

TEST_F(XClientTest, PropertiesReadBackAsTextAtomsAndWindows) {
    const Window owner = client.create_window(10, 10, "owner", false);
    const Window window = client.create_window(10, 10, "Önizleme", false);
    Display* d = client.display();
    XSetTransientForHint(d, window, owner);
    Atom states[] = {client.atom("_NET_WM_STATE_SKIP_TASKBAR"), client.atom("_NET_WM_STATE_ABOVE")};
    XChangeProperty(d, window, client.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), 2);
    client.sync();

    EXPECT_EQ(other.property_string(window, "_NET_WM_NAME"), "Önizleme");
    EXPECT_EQ(other.property_atom_names(window, "_NET_WM_STATE"),
              (std::vector<std::string>{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"}));
    EXPECT_EQ(other.property_atoms_or_cardinals(window, "WM_TRANSIENT_FOR"),
              std::vector<long>{static_cast<long>(owner)});
    EXPECT_TRUE(other.has_property(window, "WM_PROTOCOLS"));
    EXPECT_FALSE(other.has_property(window, "_NET_WM_ICON"));
    EXPECT_TRUE(other.property_atoms_or_cardinals(window, "_NET_WM_ICON").empty());
}

TEST_F(XClientTest, ACloseRequestReachesTheOwnerOfTheWindow) {
    const Window window = other.create_window(50, 50, "to close");
    client.send_close_request(window);
    XEvent event;
    ASSERT_TRUE(other.wait_event(window, ClientMessage, &event));
    EXPECT_EQ(event.xclient.message_type, other.atom("WM_PROTOCOLS"));
    EXPECT_EQ(event.xclient.format, 32);
    EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[0]), other.atom("WM_DELETE_WINDOW"));
    EXPECT_TRUE(other.window_exists(window));  // a request only; closing is the owner's business
}

TEST_F(XClientTest, KeysReachTheFocusedWindow) {
    const Window window = client.create_window(100, 100, "keys");
    const Window elsewhere = other.create_window(100, 100, "elsewhere");
    other.focus(elsewhere);
    client.focus(window);
    EXPECT_EQ(other.focused_window(), window);
    client.discard_events();

    other.key(XK_a, {XK_Shift_L, XK_Control_L});
    XEvent event;
    KeySym sym = 0;
    unsigned int state = 0;
    while (client.wait_event(window, KeyPress, &event, 500ms)) {
        sym = XLookupKeysym(&event.xkey, 0);
        state = event.xkey.state;
    }
    EXPECT_EQ(sym, static_cast<KeySym>(XK_a));  // the last press is the key, with both modifiers held
    EXPECT_EQ(state & (ShiftMask | ControlMask), static_cast<unsigned>(ShiftMask | ControlMask));

    other.type_text("Hi! a_Z\n");
    EXPECT_EQ(typed_text(window), "Hi! a_Z\r");

    // No modifier is left held: a plain key comes without any.
    other.key(XK_F3);
    ASSERT_TRUE(client.wait_event(window, KeyPress, &event));
    EXPECT_EQ(XLookupKeysym(&event.xkey, 0), static_cast<KeySym>(XK_F3));
    EXPECT_EQ(event.xkey.state & (ShiftMask | ControlMask), 0u);
}

TEST_F(XClientTest, PointerMovesAndTheWheelTurns) {
    const Window window = client.create_window(200, 200, "pointer");
    client.move_resize(window, 100, 100, 200, 200);
    client.sync();
    other.move_pointer(150, 170);
    EXPECT_EQ(other.pointer(), std::make_pair(150, 170));
    XEvent event;
    ASSERT_TRUE(client.wait_event(window, MotionNotify, &event));
    client.discard_events();

    for (int button : {4, 5}) {
        other.wheel(button);
        ASSERT_TRUE(client.wait_event(window, ButtonPress, &event)) << button;
        EXPECT_EQ(event.xbutton.button, static_cast<unsigned>(button));
        EXPECT_EQ(event.xbutton.x, 50);
        EXPECT_EQ(event.xbutton.y, 70);
        EXPECT_TRUE(client.wait_event(window, ButtonRelease, &event));
    }
    EXPECT_THROW(other.wheel(1), std::invalid_argument);
}

TEST_F(XClientTest, AKeyGrabbedByAnotherClientCannotBeGrabbed) {
    Display* d = other.display();
    XGrabKey(d, other.keycode(XK_F5), 0, other.root(), False, GrabModeAsync, GrabModeAsync);
    other.sync();
    EXPECT_TRUE(client.grab_key_fails(XK_F5, 0));
    EXPECT_FALSE(client.grab_key_fails(XK_F5, ControlMask));  // another combination is free
    EXPECT_FALSE(client.grab_key_fails(XK_F6, 0));
    // What succeeded was released again.
    EXPECT_FALSE(other.grab_key_fails(XK_F6, 0));
    EXPECT_FALSE(other.grab_key_fails(XK_F5, ControlMask));
}

TEST_F(XClientTest, AScreenshotShowsTheColourOfTheWindow) {
    const Window window = client.create_window(64, 48, "colour");
    client.move_resize(window, 100, 50, 64, 48);
    client.set_background(window, 200, 30, 90);
    client.sync();
    const std::array<uint8_t, 3> colour = {200, 30, 90};

    const auto own = other.screenshot(window);
    ASSERT_EQ(own.width, 64);
    ASSERT_EQ(own.height, 48);
    for (int y = 0; y < own.height; ++y)
        for (int x = 0; x < own.width; ++x) ASSERT_EQ(own.at(x, y), colour) << x << "," << y;

    const auto screen = other.screenshot();
    ASSERT_EQ(screen.width, 1024);
    ASSERT_EQ(screen.height, 768);
    EXPECT_EQ(screen.at(100, 50), colour);
    EXPECT_EQ(screen.at(163, 97), colour);
    EXPECT_NE(screen.at(99, 50), colour);
    EXPECT_NE(screen.at(164, 97), colour);
    EXPECT_NE(screen.at(163, 98), colour);

    // Partly off the screen: the visible part.
    client.move_resize(window, 1000, 750, 64, 48);
    client.sync();
    const auto clipped = other.screenshot(window);
    EXPECT_EQ(clipped.width, 24);
    EXPECT_EQ(clipped.height, 18);
    EXPECT_EQ(clipped.at(23, 17), colour);
}

}  // namespace
