// The mouse wheel: Picture1 is subclassed so that each WM_MOUSEWHEEL moves the field of view
// by 4 degrees before the message goes on to the box's own procedure.
#include <exception>

#include "platform/subclass.h"
#include "viewer/form1.h"
#include "viewer/glinicializace.h"

namespace GLinicializace {

WNDPROC wheel_old_proc = nullptr;

void subclass_wheel(HWND window) { rt::subclass::keep(wheel_old_proc, window, wheel_proc); }

LRESULT wheel_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_MOUSEWHEEL) {
        try {
            Form1.scroll_move(static_cast<std::int32_t>(wparam));
        } catch (const std::exception&) {
        }
    }
    try {
        return rt::subclass::forward(wheel_old_proc, window, message, wparam, lparam);
    } catch (const std::exception&) {
        return 0;
    }
}

void restore_wheel(HWND window) { rt::subclass::restore(wheel_old_proc, window); }

}  // namespace GLinicializace

void TForm1::scroll_move(std::int32_t wparam) {
    if (wparam < 0) {
        field_of_view += 4;
        if (field_of_view > 120) field_of_view = 120;
    } else {
        field_of_view -= 4;
        if (field_of_view < 60) field_of_view = 60;
    }
    full_redraw();
}
