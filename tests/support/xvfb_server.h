// A private X server for a test or a benchmark: Xvfb on a display number that Xvfb picks
// itself (-displayfd), so any number of processes can start servers at the same time;
// optionally openbox on it, for the behaviour that only a window manager brings (frames,
// focus, _NET_WM_STATE). Needs no GoogleTest; support/xvfb_environment.h gives a whole
// in-process test binary one server.
#pragma once

#include "support/files.h"

#include <string>
#include <sys/types.h>

namespace test {

struct XvfbOptions {
    int width = 1024;
    int height = 768;
    int depth = 24;
    bool glx = true;
    bool window_manager = false;
    int dpi = 96;
    // Connect once to see that the server answers before the constructor returns. Off, the
    // first client of the server is whoever connects first after it (a test that needs to
    // know which client slot, and so which ids, the program will get).
    bool probe = true;
};

// Starts the server (and the window manager) in the constructor and returns once a client can
// connect (and the window manager has taken over the screen); stops both in the destructor.
// Throws std::runtime_error, with what the server or the window manager said, when either
// cannot start.
class XvfbServer {
public:
    explicit XvfbServer(XvfbOptions options = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    std::string display() const { return ":" + std::to_string(number_); }  // ":N"
    int display_number() const { return number_; }
    const XvfbOptions& options() const { return options_; }
    pid_t server_pid() const { return server_pid_; }
    pid_t window_manager_pid() const { return wm_pid_; }
    // What the server and the window manager wrote on their standard error so far.
    std::string server_log() const;
    std::string window_manager_log() const;

private:
    void start_server();
    void start_window_manager();
    void stop();

    XvfbOptions options_;
    TempDir dir_;  // logs, and the window manager's configuration and home
    int number_ = -1;
    pid_t server_pid_ = -1;
    pid_t wm_pid_ = -1;
};

}  // namespace test
