// The form runtime's message box: a modal box with the prompt, an optional icon and an OK
// button, titled with the application title unless a title is given. It returns when the
// user closes it. Runs on the program's X connection; events of the program's other windows
// wait in the queue meanwhile.
#pragma once

#include <functional>
#include <string>

namespace rt {

inline constexpr int vbOKOnly = 0;
inline constexpr int vbCritical = 16;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
inline constexpr int vbOK = 1;

// buttons: the style bits; the icon is 16 (a stop sign), 48 (an exclamation mark), 64 (an
// information sign) or none. The prompt is UTF-8; "\n" breaks a line and long lines wrap.
// Closed by Return, Space, Escape, a click on its button or the window's close box; answers
// vbOK. The box's window carries the prompt as _TELVARA_MESSAGE (UTF8_STRING) for tests of
// other processes.
int MsgBox(const std::string& prompt, int buttons = 0, const std::string& title = "");

// Where an empty title comes from: the application title. Until the application object is
// wired in, the running executable's file name without its extension.
void set_title_provider(std::function<std::string()> provider);

}  // namespace rt
