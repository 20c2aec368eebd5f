// The application object of the form runtime: the program's title, folder and file name, its
// command line, task-list visibility, and ending the program.
#pragma once

#include <functional>
#include <string>

namespace rt::App {

// Records argv once, before anything else of the runtime is used.
void init(int argc, char** argv);

std::string Title();    // the executable's file name without its extension
std::string EXEName();  // the same, as the runtime reports it
std::string Path();     // the folder that holds the executable, without a closing separator
// The argument text: the arguments after the program's path, joined by single blanks.
std::string Command();

// Task-list visibility (the task bar of a desktop): kept and applied to the forms' windows.
bool TaskVisible();
void set_TaskVisible(bool visible);

// Ends the program at once: no further event runs, windows go with the connection.
[[noreturn]] void End(int status = 0);

// Tests replace the way the program ends (for instance with a throw) to observe it.
using EndHandler = std::function<void(int status)>;
void set_end_handler(EndHandler handler);  // an empty handler restores the default

}  // namespace rt::App
