// The application object: the program's names and folder from /proc/self/exe, the argument
// text, task-list visibility and the immediate end of the program. The forms' windows are the
// window system's (platform/window_system.h).
#include "platform/app.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/window_system.h"

namespace rt::App {
namespace {

std::vector<std::string> g_arguments;
std::string g_argv0;
bool g_task_visible = true;
EndHandler g_end_handler;

std::filesystem::path executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) path = std::filesystem::absolute(g_argv0.empty() ? "telvara" : g_argv0, error);
    return path;
}

}  // namespace

void init(int argc, char** argv) {
    g_arguments.clear();
    if (argc > 0 && argv[0]) g_argv0 = argv[0];
    for (int i = 1; i < argc; ++i) g_arguments.emplace_back(argv[i]);
}

std::string EXEName() { return executable().stem().string(); }
std::string Title() { return EXEName(); }
std::string Path() { return executable().parent_path().string(); }

std::string Command() {
    std::string text;
    for (const std::string& a : g_arguments) {
        if (!text.empty()) text += ' ';
        text += a;
    }
    return text;
}

bool TaskVisible() { return g_task_visible; }
void set_TaskVisible(bool visible) {
    g_task_visible = visible;
    window_system().set_task_visible(visible);
}

void End(int status) {
    if (g_end_handler) {
        g_end_handler(status);  // a test's handler throws to get control back
    }
    std::fflush(stdout);
    std::fflush(stderr);
    window_system().finish();
    std::_Exit(status);
}

void set_end_handler(EndHandler handler) { g_end_handler = std::move(handler); }

}  // namespace rt::App
