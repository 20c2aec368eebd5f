// Xvfb and openbox as children of the test process. The display number comes back from Xvfb
// through a pipe (-displayfd), which is what makes parallel starts safe: Xvfb claims the
// number by its lock file before it writes it. openbox runs with a configuration and a home of
// its own in the server's temporary folder, so nothing of the user's is read or written.
#include "support/xvfb_server.h"

#include "support/process.h"
#include "support/xerror.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: under ctest -j and the sanitizers a start can take seconds.
constexpr auto start_timeout = 60s;

// No key bindings, so the window manager grabs no key a test may want; a click focuses and
// raises, as a desktop user expects.
constexpr const char* openbox_rc = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name></theme>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <context name="Frame">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

int open_log(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    return fd;
}

void make_dir(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
}

std::string status_text(std::optional<int> status) {
    if (!status) return "still running";
    if (*status > 128) return "killed by signal " + std::to_string(*status - 128);
    return "exit status " + std::to_string(*status);
}

// The window a running window manager names in _NET_SUPPORTING_WM_CHECK on the root, when it
// names itself there too (a stale property of a dead manager does not count); 0 otherwise.
Window wm_check_window(Display* display) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    auto read = [&](Window w) -> Window {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        Window value = 0;
        if (XGetWindowProperty(display, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data && type == XA_WINDOW && format == 32 && count == 1)
            value = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
        if (data) XFree(data);
        return value;
    };
    XErrorTrap trap(display);
    Window child = read(DefaultRootWindow(display));
    if (child == 0) return 0;
    Window self = read(child);
    return trap.error() == 0 && self == child ? child : 0;
}

}  // namespace

XvfbServer::XvfbServer(XvfbOptions options) : options_(options) {
    try {
        start_server();
        if (options_.window_manager) start_window_manager();
    } catch (...) {
        stop();
        throw;
    }
}

XvfbServer::~XvfbServer() {
    try {
        stop();
    } catch (...) {
        // Nothing to report from a destructor; the children get SIGTERM at our exit anyway.
    }
}

std::string XvfbServer::server_log() const { return read_file(dir_.file("xvfb.log")); }
std::string XvfbServer::window_manager_log() const { return read_file(dir_.file("openbox.log")); }

void XvfbServer::start_server() {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    int log = -1;
    try {
        log = open_log(dir_.file("xvfb.log"));
        SpawnRequest request;
        request.executable = "Xvfb";
        request.args = {"-displayfd", "3",
                        "-screen", "0",
                        std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x" +
                            std::to_string(options_.depth),
                        "-nolisten", "tcp",
                        "-dpi", std::to_string(options_.dpi),
                        // Without it the server resets whenever its last client leaves, and
                        // drops the connections that arrive meanwhile: a test connecting just
                        // after another client closed would fail now and then.
                        "-noreset"};
        if (!options_.glx) request.args.insert(request.args.end(), {"-extension", "GLX"});
        request.stdout_fd = log;
        request.stderr_fd = log;
        request.fd3 = pipe_fds[1];
        server_pid_ = spawn_process(request);
    } catch (...) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        if (log >= 0) close(log);
        throw;
    }
    close(pipe_fds[1]);
    close(log);

    // Xvfb writes "N\n" once it accepts connections; end of file means it gave up.
    std::string text;
    const auto deadline = Clock::now() + start_timeout;
    bool eof = false;
    while (text.find('\n') == std::string::npos && !eof) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) break;
        pollfd p{pipe_fds[0], POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[32];
        ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) eof = true;
        else text.append(buffer, static_cast<size_t>(got));
    }
    close(pipe_fds[0]);
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (text.find('\n') == std::string::npos || end == text.c_str() || number < 0) {
        auto status = wait_process(server_pid_, eof ? 5s : 0ms);
        if (status) server_pid_ = -1;
        throw std::runtime_error("Xvfb did not start (" + status_text(status) + "); it said:\n" + server_log());
    }
    number_ = static_cast<int>(number);
    // The number comes once the server listens, so a client may connect from here on.
    if (!options_.probe) return;

    const std::string name = display();
    for (;;) {
        if (Display* d = XOpenDisplay(name.c_str())) {
            XCloseDisplay(d);
            return;
        }
        if (auto status = wait_process(server_pid_, 0ms)) {
            server_pid_ = -1;
            throw std::runtime_error("Xvfb on " + name + " ended (" + status_text(status) + "); it said:\n" +
                                     server_log());
        }
        if (Clock::now() > deadline)
            throw std::runtime_error("Xvfb on " + name + " accepts no connection; it said:\n" + server_log());
        std::this_thread::sleep_for(10ms);
    }
}

void XvfbServer::start_window_manager() {
    const std::string home = dir_.file("home");
    make_dir(home);
    make_dir(home + "/.config");
    make_dir(home + "/.cache");
    make_dir(home + "/.local");
    make_dir(home + "/.local/share");
    const std::string rc = dir_.file("rc.xml");
    write_file(rc, openbox_rc);

    int log = open_log(dir_.file("openbox.log"));
    SpawnRequest request;
    request.executable = "openbox";
    request.args = {"--sm-disable", "--config-file", rc};
    request.env = {{"DISPLAY", display()},
                   {"HOME", home},
                   {"XDG_CONFIG_HOME", home + "/.config"},
                   {"XDG_CACHE_HOME", home + "/.cache"},
                   {"XDG_DATA_HOME", home + "/.local/share"}};
    request.unset_env = {"SESSION_MANAGER"};
    request.stdout_fd = log;
    request.stderr_fd = log;
    try {
        wm_pid_ = spawn_process(request);
    } catch (...) {
        close(log);
        throw;
    }
    close(log);

    Display* d = XOpenDisplay(display().c_str());
    if (!d) throw std::runtime_error("cannot connect to " + display() + " to wait for openbox");
    const auto deadline = Clock::now() + start_timeout;
    // openbox names itself on the root before its event loop runs, and a window mapped in that
    // gap is not managed. So, beyond the check window, ask for the frame extents of an unmapped
    // probe window (again and again: an early request may be lost) until openbox answers.
    const Atom request_extents = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, probe, PropertyChangeMask);
    auto last_request = Clock::now() - 1h;
    for (;;) {
        if (wm_check_window(d) != 0) {
            XEvent event;
            bool answered = false;
            while (XCheckTypedWindowEvent(d, probe, PropertyNotify, &event))
                if (event.xproperty.atom == extents) answered = true;
            if (answered) break;
            if (Clock::now() - last_request > 100ms) {
                XEvent message{};
                message.xclient.type = ClientMessage;
                message.xclient.window = probe;
                message.xclient.message_type = request_extents;
                message.xclient.format = 32;
                XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
                           &message);
                XFlush(d);
                last_request = Clock::now();
            }
        }
        if (auto status = wait_process(wm_pid_, 0ms)) {
            wm_pid_ = -1;
            XCloseDisplay(d);
            throw std::runtime_error("openbox ended (" + status_text(status) + "); it said:\n" +
                                     window_manager_log());
        }
        if (Clock::now() > deadline) {
            XCloseDisplay(d);
            throw std::runtime_error("openbox did not take over " + display() + "; it said:\n" +
                                     window_manager_log());
        }
        std::this_thread::sleep_for(5ms);
    }
    XCloseDisplay(d);  // and the probe with it
}

void XvfbServer::stop() {
    if (wm_pid_ > 0) {
        pid_t pid = wm_pid_;
        wm_pid_ = -1;
        stop_process(pid, 5s);
    }
    if (server_pid_ > 0) {
        pid_t pid = server_pid_;
        server_pid_ = -1;
        stop_process(pid, 10s);
    }
}

}  // namespace test
