// Subclassing a window, written once for every module that does it: the module installs its
// own procedure and keeps the one it replaced in a variable of its own, hands every message it
// does not consume on to the kept procedure, and at teardown puts the kept one back and
// forgets it. The calls are the window manager's SetWindowLongA (GWL_WNDPROC) and
// CallWindowProcA, so a test that records them sees each step.
#pragma once

#include "platform/win32.h"

namespace rt::subclass {

// Installs procedure on the window; kept receives the one it replaced, nullptr when the
// window refused the replacement.
inline void keep(WNDPROC& kept, HWND window, WNDPROC procedure) {
    kept = SetWindowLongA(window, GWL_WNDPROC, procedure);
}

// Hands one message to the kept procedure and answers its result.
inline LRESULT forward(WNDPROC kept, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return CallWindowProcA(kept, window, message, wparam, lparam);
}

// Puts the kept procedure back and forgets it. Does nothing when none is kept: a replacement
// that had failed left nothing to put back, and a null procedure would leave the window
// without any.
inline void restore(WNDPROC& kept, HWND window) {
    if (!kept) return;
    SetWindowLongA(window, GWL_WNDPROC, kept);
    kept = nullptr;
}

}  // namespace rt::subclass
