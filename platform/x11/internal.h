// What the X11 files of the layer share: the record of each window of ours (one lookup by
// window id), the implementations behind win32_api() and behind the form runtime's window
// system (window_system.cpp), file by file. Nothing outside platform/x11/ includes this.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <GL/glx.h>

#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "platform/x11/display.h"

namespace rt {
class Control;
class Form;
}  // namespace rt

namespace x11 {

struct WindowRecord {
    Window id = 0;
    WNDPROC proc = nullptr;        // the current window procedure
    rt::Control* control = nullptr;
    bool top_level = false;
    bool destroyed = false;
    bool mapped = false;           // mapped state as we asked for it
    bool empty = false;            // no width or no height: kept unmapped, X has no such windows
    bool viewable = false;         // a MapNotify arrived and no UnmapNotify since
    bool focus_pending = false;    // give it the input focus once it is viewable
    bool above = false;            // keep in the top-most band
    bool blank_pointer = false;    // the control's own pointer is the empty one
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    GLXFBConfig fbconfig = nullptr;
    int pixel_format = 0;
    int width = 1, height = 1;     // last size told by the server or set by us
};

WindowRecord* find_record(Window window);
// Whether the window is on the screen as far as we decide it: asked to be mapped and with a size.
inline bool shows(const WindowRecord& r) { return r.mapped && !r.empty; }
WindowRecord& add_record(Window id, rt::Control* control, bool top_level);
void forget_record(Window window);
void for_each_record_fn(void (*f)(WindowRecord&, void*), void* context);

// Atoms we use more than once.
Atom atom(const char* name);

// What the window manager reads off a window (wm_hints.cpp). WM_CLASS is the same on every
// top-level window of ours, forms and dialogs alike: a window manager's rules name the program
// by it.
void set_class_hint(Display* d, Window w);
void set_form_hints(Display* d, Window w, const rt::Form& form, int x, int y, unsigned width, unsigned height);
void set_position_hint(Display* d, Window w, int x, int y);

// Window management helpers of windows.cpp.
void apply_net_wm_state(WindowRecord& record);
void set_skip_taskbar_everywhere(bool skip);
void request_focus(WindowRecord& record);   // now when viewable, else when it becomes so
void on_map_notify(WindowRecord& record);
bool window_manager_running();

// Input helpers of input.cpp.
int virtual_key_of(XKeyEvent& event);         // 0 when the key has no code of ours
void keyboard_mapping_changed(XMappingEvent& event);  // the server has a new key or modifier map
std::int16_t shift_state_of(unsigned state);  // 1 Shift, 2 Ctrl, 4 Alt
WPARAM button_state(unsigned state);          // MK_* of the buttons held, Shift and Ctrl
bool hotkey_message(const XKeyEvent& event, HWND* window, WPARAM* id, LPARAM* lparam);
void apply_cursor(WindowRecord& record);      // the empty pointer when hidden or the window's own

// The visual, depth and colormap a window is created with: the screen's default, or for a box
// that draws with OpenGL the visual of the configuration closest to its declared format, with
// a colormap of its own (glx.cpp).
struct WindowVisual {
    Visual* visual;
    int depth;
    Colormap colormap;
};
WindowVisual window_visual(const PIXELFORMATDESCRIPTOR* opengl_format);

// The windows of forms and controls (controls.cpp).
HWND create_control_window(rt::Control& control);
void place_control_window(rt::Control& control);
void show_child_window(rt::Control& control, bool visible);
void show_form_window(rt::Form& form);
bool focus_control_window(rt::Control& control);
void invalidate_control_window(rt::Control& control);
void destroy_control_window(rt::Control& control);
void close_child_window(HWND window);

// Pixels on the default visual (pictures.cpp): a colour's pixel value, the runtime's default
// painting, and the end of a window's cached picture.
unsigned long rgb_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b);
void paint_default(rt::Control& control);
void forget_image(Window window);

// Labels with Xft (text.cpp).
void draw_labels(Display* d, const rt::Control& container);

// The screen (screen.cpp).
double screen_dpi();
int screen_width();
int screen_height();

// The implementations behind win32_api(), declared from its list.
#define TELVARA_WIN32_IMPLEMENTATION(name, implementation, result, params, args) result implementation params;
TELVARA_WIN32_FUNCTIONS(TELVARA_WIN32_IMPLEMENTATION)
#undef TELVARA_WIN32_IMPLEMENTATION

// Sends a message to a window's current procedure now (the layer's SendMessage).
LRESULT send_message(Window window, UINT message, WPARAM wparam, LPARAM lparam);

// The control that receives the keys (SetFocus), 0 when none.
HWND focus_control();
void set_focus_control(HWND window);
bool program_has_focus();

}  // namespace x11
