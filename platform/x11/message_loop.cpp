// The one-thread message loop: X events become the messages of the system and go to the
// current procedure of their window, key and pointer messages through the form runtime's
// input calls (platform/runtime_input.h, all the loop knows of the runtime); the runtime's
// timers tick when no input is waiting. Each event runs guarded (platform/message_loop.h).
#include <poll.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/runtime_input.h"
#include "platform/x11/internal.h"

namespace x11 {
namespace {

LPARAM pack_point(int x, int y) {
    return static_cast<LPARAM>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | static_cast<std::uint32_t>(x & 0xFFFF));
}

// The window that gets the keys and the wheel: the control given the focus, when it lies in
// the form that received the event; otherwise the window the event came to.
HWND key_target(Window event_window) {
    HWND focus = focus_control();
    if (focus && find_record(focus)) return focus;
    return static_cast<HWND>(event_window);
}

void dispatch(XEvent& event) {
    Display* d = require_display();
    switch (event.type) {
        case Expose: {
            if (event.xexpose.count != 0) return;
            Window w = event.xexpose.window;
            XEvent more;
            while (XCheckTypedWindowEvent(d, w, Expose, &more)) {}
            if (find_record(w)) send_message(static_cast<HWND>(w), WM_PAINT, 0, 0);
            return;
        }
        case ConfigureNotify: {
            WindowRecord* r = find_record(event.xconfigure.window);
            if (!r || !r->top_level) return;
            // Older notices report sizes that later requests of ours have replaced already
            // (a form's Load shrinks it, then spreads it over the screen): only the newest
            // counts. The sync brings in the notices of every request made so far.
            XSync(d, False);
            for (XEvent newer; XCheckTypedWindowEvent(d, r->id, ConfigureNotify, &newer);) event = newer;
            if (event.xconfigure.width == r->width && event.xconfigure.height == r->height) return;
            r->width = event.xconfigure.width;
            r->height = event.xconfigure.height;
            // The size travels in the message: the runtime's procedure takes it for the form.
            send_message(static_cast<HWND>(r->id), WM_SIZE, 0,
                         pack_point(event.xconfigure.width, event.xconfigure.height));
            return;
        }
        case MapNotify:
            if (WindowRecord* r = find_record(event.xmap.window)) on_map_notify(*r);
            return;
        case UnmapNotify:
            if (WindowRecord* r = find_record(event.xunmap.window)) r->viewable = false;
            return;
        case DestroyNotify: {
            const Window id = event.xdestroywindow.window;
            WindowRecord* r = find_record(id);
            if (!r || r->destroyed || id != event.xdestroywindow.event) return;
            r->viewable = false;
            // While it handles WM_DESTROY the window still takes calls, as on the system, so
            // that a subclass can put the window's own procedure back; then it is gone.
            send_message(static_cast<HWND>(id), WM_DESTROY, 0, 0);
            if (WindowRecord* after = find_record(id)) after->destroyed = true;
            return;
        }
        case KeyPress: {
            HWND hot = 0;
            WPARAM id = 0;
            LPARAM lp = 0;
            if (hotkey_message(event.xkey, &hot, &id, &lp)) {
                send_message(hot, WM_HOTKEY, id, lp);
                return;
            }
            if (event.xkey.window == DefaultRootWindow(d)) return;
            int vk = virtual_key_of(event.xkey);
            rt::input::key_down(key_target(event.xkey.window), static_cast<WPARAM>(vk), shift_state_of(event.xkey.state));
            return;
        }
        case MotionNotify: {
            // Only the newest of a run of movements matters, as the system's queue keeps it.
            if (XEventsQueued(d, QueuedAlready) > 0) {
                XEvent next;
                XPeekEvent(d, &next);
                if (next.type == MotionNotify && next.xmotion.window == event.xmotion.window) return;
            }
            rt::input::mouse_move(static_cast<HWND>(event.xmotion.window), button_state(event.xmotion.state),
                                  pack_point(event.xmotion.x, event.xmotion.y), shift_state_of(event.xmotion.state));
            return;
        }
        case ButtonPress: {
            unsigned b = event.xbutton.button;
            if (b == 4 || b == 5) {
                // Button 4 turns the wheel away from the user: a positive delta.
                int delta = b == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
                WPARAM wp = (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16) |
                            (button_state(event.xbutton.state) & 0xFFFF);
                send_message(key_target(event.xbutton.window), WM_MOUSEWHEEL, wp,
                             pack_point(event.xbutton.x_root, event.xbutton.y_root));
            }
            return;
        }
        case ClientMessage: {
            if (event.xclient.message_type != atom("WM_PROTOCOLS")) return;
            Atom protocol = static_cast<Atom>(event.xclient.data.l[0]);
            if (protocol == atom("WM_DELETE_WINDOW")) {
                if (find_record(event.xclient.window)) send_message(static_cast<HWND>(event.xclient.window), WM_CLOSE, 0, 0);
            } else if (protocol == atom("_NET_WM_PING")) {
                event.xclient.window = DefaultRootWindow(d);
                XSendEvent(d, DefaultRootWindow(d), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
            }
            return;
        }
        case MappingNotify:
            keyboard_mapping_changed(event.xmapping);
            return;
        case SelectionRequest: {
            // The only selection we own is the claim on the display, which has no content: a
            // client that asks for it is refused at once instead of waiting for an answer.
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.property = None;
            reply.xselection.time = request.time;
            trap_errors_begin();  // the requestor may have gone
            XSendEvent(d, request.requestor, False, NoEventMask, &reply);
            trap_errors_end();
            return;
        }
        default:
            return;
    }
}

bool input_waiting() { return XPending(require_display()) > 0; }

void wait_for_input(double until_ms) {
    Display* d = require_display();
    if (XPending(d) > 0) return;
    double wait = until_ms - rt::now_ms();
    if (wait <= 0) return;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    int timeout = wait > 1e9 ? -1 : static_cast<int>(wait + 0.999);
    poll(&fd, 1, timeout);
}

// until_last_form: the message loop's round, which must not wait once the last form has
// gone in it, since no input need ever come to end that wait.
void one_round(double wait_until_ms, bool until_last_form) {
    Display* d = require_display();
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        rt::run_guarded([&] { dispatch(event); });
    }
    rt::input::run_due_timers(input_waiting);
    XFlush(d);
    if (until_last_form && !rt::input::any_form_loaded()) return;
    wait_for_input(std::min(rt::input::next_timer_due_ms(), wait_until_ms));
}

}  // namespace
}  // namespace x11

namespace rt {

void run_message_loop() {
    while (input::any_form_loaded()) x11::one_round(1e300, true);
}

void pump_messages(double milliseconds) {
    double until = now_ms() + milliseconds;
    do {
        x11::one_round(until, false);
    } while (now_ms() < until);
}

}  // namespace rt
