// GLinicializace: the pixel format of the OpenGL picture box, the fatal-error box, the palette
// for formats that need one, and the subclassing of the picture box that catches the wheel.
#pragma once

#include <string>

#include "platform/win32.h"

namespace GLinicializace {

// The format asked of the OpenGL picture box: double-buffered RGBA, 24 colour and 24 depth
// bits, nothing else. Picture1 declares it too, so that its window has the visual for it.
PIXELFORMATDESCRIPTOR requested_pixel_format();
void setup_pixel_format(HDC device_context);
[[noreturn]] void fatal_error(std::string text);
void setup_palette(HDC device_context);

extern WNDPROC wheel_old_proc;
void subclass_wheel(HWND window);
LRESULT wheel_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void restore_wheel(HWND window);

}  // namespace GLinicializace

// GLdeklarace: the declarations the viewer's modules share.
namespace GLdeklarace {
extern HWND active_window;  // the program's active window, recorded by the tour's timer
}
