// Message boxes of the form runtime: a small modal X dialog with the text, an optional icon
// and one OK button, closed by Return, Space, Escape, a click on OK or the window manager.
#pragma once

#include <string>

namespace rt {

// Style bits: 0 no icon, 16 critical (stop), 48 exclamation, 64 information; OK only.
// An empty title means the application title. Returns 1 (OK).
int MsgBox(const std::string& prompt, int buttons = 0, const std::string& title = "");

}  // namespace rt
