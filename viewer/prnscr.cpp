// The PrintScreen guard: both screen-copy keys become hotkeys of the viewer window, whose
// replaced procedure swallows every hotkey message. The hotkeys stay until the program ends.
#include "viewer/prnscr.h"

#include "platform/subclass.h"

namespace PrnScr {

HWND guarded_window = 0;
WNDPROC print_screen_old_proc = nullptr;

void guard_print_screen(HWND window) {
    guarded_window = window;
    RegisterHotKey(guarded_window, 1, MOD_ALT, VK_SNAPSHOT);
    RegisterHotKey(guarded_window, 2, 0, VK_SNAPSHOT);
    rt::subclass::keep(print_screen_old_proc, guarded_window, print_screen_proc);
}

LRESULT print_screen_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_HOTKEY) return 1;
    if (message == WM_DESTROY) restore_print_screen();
    return rt::subclass::forward(print_screen_old_proc, window, message, wparam, lparam);
}

void restore_print_screen() { rt::subclass::restore(print_screen_old_proc, guarded_window); }

}  // namespace PrnScr
