// PrnScr: takes PrintScreen and Alt+PrintScreen away from the rest of the display while the
// viewer runs, by registering them as hotkeys of the viewer window and swallowing them there.
#pragma once

#include "platform/win32.h"

namespace PrnScr {

extern HWND guarded_window;
extern WNDPROC print_screen_old_proc;

void guard_print_screen(HWND window);
LRESULT print_screen_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void restore_print_screen();

}  // namespace PrnScr
