// The window system under the form runtime: what the runtime's own logic (platform/forms.cpp,
// platform/screen.cpp, platform/app.cpp) asks of the server, in the runtime's terms. The X11
// one is platform/x11/window_system.cpp; a unit test puts one of its own in its place, to
// check the runtime's order of events and its geometry without a display. It holds no state
// of the runtime's: forms and controls keep theirs.
#pragma once

#include "platform/win32.h"

namespace rt {

class Control;
class Form;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The screen: its logical dots per inch and its size in pixels.
    virtual double dpi() = 0;
    virtual int screen_width() = 0;
    virtual int screen_height() = 0;

    // Makes the control's window at its window_rect() in its container's window, or for a
    // form on the desktop, unmapped, with what the window manager reads; a visible child shows
    // at once. The window's procedure is the runtime's. Answers the handle.
    virtual HWND create_window(Control& control) = 0;
    // Moves and sizes the window to the control's window_rect(); an empty one leaves the
    // screen until it has a size again.
    virtual void place_window(Control& control) = 0;
    // Maps or unmaps a child's window.
    virtual void show_child_window(Control& control, bool visible) = 0;
    // Maps and raises a form's window at its place and asks for the input focus.
    virtual void show_form_window(Form& form) = 0;
    // Gives the control the keys; false when its window cannot take them.
    virtual bool focus_window(Control& control) = 0;
    // Asks for a repaint of the whole window (WM_PAINT from the message loop).
    virtual void invalidate(Control& control) = 0;
    // Sends WM_DESTROY to the window's procedure, then destroys the window.
    virtual void destroy_window(Control& control) = 0;
    // What the default procedure does with WM_CLOSE to a control's window: the window goes.
    virtual void close_child_window(HWND window) = 0;
    // The default painting: a picture box's back colour, picture and border, and the labels
    // of the control.
    virtual void paint_default(Control& control) = 0;
    // The control whose window this is; nullptr when it is no window of the runtime's.
    virtual Control* control_of(HWND window) = 0;
    // Sends a message to the window's current procedure now.
    virtual LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
    // Whether a handle names a window of this program, or an id it may yet give one.
    virtual bool is_own_window(HWND window) = 0;
    // Sends what is buffered on to the server.
    virtual void flush() = 0;

    // Shows or hides the forms' windows in the task list.
    virtual void set_task_visible(bool visible) = 0;
    // Right before the program ends: the server has had everything asked of it.
    virtual void finish() = 0;
};

// The window system in use: the X11 one, unless a test has put its own in place.
WindowSystem& window_system();
// Puts a test's window system in place; nullptr puts the X11 one back.
void set_window_system(WindowSystem* system);

}  // namespace rt
