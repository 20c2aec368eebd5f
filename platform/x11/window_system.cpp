// The X11 window system of the form runtime: each call of platform/window_system.h handed to
// the file of the layer that does it (controls.cpp, pictures.cpp, screen.cpp, windows.cpp),
// and the place where a test's own window system stands in for it.
#include "platform/window_system.h"

#include "platform/forms.h"
#include "platform/x11/internal.h"

namespace x11 {
namespace {

class X11WindowSystem final : public rt::WindowSystem {
public:
    double dpi() override { return screen_dpi(); }
    int screen_width() override { return x11::screen_width(); }
    int screen_height() override { return x11::screen_height(); }
    HWND create_window(rt::Control& control) override { return create_control_window(control); }
    void place_window(rt::Control& control) override { place_control_window(control); }
    void show_child_window(rt::Control& control, bool visible) override { x11::show_child_window(control, visible); }
    void show_form_window(rt::Form& form) override { x11::show_form_window(form); }
    bool focus_window(rt::Control& control) override { return focus_control_window(control); }
    void invalidate(rt::Control& control) override { invalidate_control_window(control); }
    void destroy_window(rt::Control& control) override { destroy_control_window(control); }
    void close_child_window(HWND window) override { x11::close_child_window(window); }
    void paint_default(rt::Control& control) override { x11::paint_default(control); }
    rt::Control* control_of(HWND window) override {
        WindowRecord* r = find_record(window);
        return r ? r->control : nullptr;
    }
    LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
        return x11::send_message(window, message, wparam, lparam);
    }
    bool is_own_window(HWND window) override { return own_id(window); }
    void flush() override { XFlush(require_display()); }
    void set_task_visible(bool visible) override {
        if (display()) set_skip_taskbar_everywhere(!visible);
    }
    void finish() override {
        if (Display* d = display()) XSync(d, False);
    }
};

rt::WindowSystem* g_replacement = nullptr;

}  // namespace
}  // namespace x11

rt::WindowSystem& rt::window_system() {
    static x11::X11WindowSystem x11_system;
    return x11::g_replacement ? *x11::g_replacement : x11_system;
}

void rt::set_window_system(WindowSystem* system) { x11::g_replacement = system; }
