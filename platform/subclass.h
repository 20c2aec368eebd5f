// Subclassing a window, written once for every module that does it: the module installs its
// own procedure and keeps the one it replaced in a variable of its own, hands every message it
// does not consume on to the kept procedure, and at teardown puts the kept one back. The calls
// are the window manager's SetWindowLongA (GWL_WNDPROC) and CallWindowProcA, so a test that
// records them sees each step.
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

// Puts the kept procedure back and leaves the variable as it is, for the modules whose kept
// procedure outlives the restore (a second restore sets the same one again). Does nothing when
// none is kept: a replacement that had failed left nothing to put back, and a null procedure
// would leave the window without any.
inline void restore(WNDPROC kept, HWND window) {
    if (kept) SetWindowLongA(window, GWL_WNDPROC, kept);
}

// The same, and forgets the kept procedure, for a module that must know it has none any more.
inline void restore_and_forget(WNDPROC& kept, HWND window) {
    restore(kept, window);
    kept = nullptr;
}

}  // namespace rt::subclass
