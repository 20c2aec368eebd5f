// What the X11 files of the layer share: the record of each window of ours (one lookup by
// window id), the implementations behind win32_api(), and the hooks between the form runtime
// and the message loop. Nothing outside platform/ includes this.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <GL/glx.h>

#include <cstdint>
#include <string>

#include "platform/forms.h"
#include "platform/win32.h"
#include "platform/x11/display.h"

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

// WM_CLASS of every top-level window of ours, forms and dialogs alike, by which a window
// manager's rules name the program.
inline void set_class_hint(Display* d, Window w) {
    char name[] = "telvara", class_name[] = "Telvara";
    XClassHint hint{name, class_name};
    XSetClassHint(d, w, &hint);
}

// The default visual's pixel layout, for pictures drawn with XPutImage.
unsigned long rgb_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Window management helpers of windows.cpp.
void apply_net_wm_state(WindowRecord& record);
void set_skip_taskbar_everywhere(bool skip);
bool skip_taskbar();
void request_focus(WindowRecord& record);   // now when viewable, else when it becomes so
void on_map_notify(WindowRecord& record);
bool window_manager_running();

// Input helpers of input.cpp.
int virtual_key_of(XKeyEvent& event);         // 0 when the key has no code of ours
std::int16_t shift_state_of(unsigned state);  // 1 Shift, 2 Ctrl, 4 Alt
bool hotkey_message(const XKeyEvent& event, HWND* window, WPARAM* id, LPARAM* lparam);
void apply_cursor(WindowRecord& record);      // empty cursor when hidden
int cursor_display_count();

// The visual, depth and colormap a window is created with: the screen's default, or for a box
// that draws with OpenGL the visual of the configuration closest to its declared format, with
// a colormap of its own (glx.cpp).
struct WindowVisual {
    Visual* visual;
    int depth;
    Colormap colormap;
};
WindowVisual window_visual(const PIXELFORMATDESCRIPTOR* opengl_format);
// The server resized a form's window (forms.cpp).
void set_control_pixel_size(rt::Control& control, double width, double height);

// Painting of the runtime's default procedure (forms.cpp).
void paint_default(rt::Control& control);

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

// Milliseconds on a monotonic clock.
double now_ms();

}  // namespace x11
