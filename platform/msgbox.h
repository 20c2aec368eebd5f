// Message boxes of the form runtime: a small modal X dialog with the text, an optional icon
// and one OK button, closed by Return, Space, Escape, a click on OK or the window manager.
// Events of the program's other windows wait in the queue while it is shown.
#pragma once

#include <string>

namespace rt {

// Style bits: 0 no icon, 16 critical (stop), 48 exclamation, 64 information; OK only.
// An empty title means the application title. Returns 1 (OK). The text is UTF-8; "\n" breaks
// a line and long lines wrap. The box's window carries the text as _TELVARA_MESSAGE
// (UTF8_STRING), so that tests of other processes can read what a box says.
int MsgBox(const std::string& prompt, int buttons = 0, const std::string& title = "");

}  // namespace rt
