// Starting and stopping child processes for the tests (the X server, the window manager, the
// program under test). Children get /dev/null as standard input, the descriptors the caller
// names as standard output and error, and end with the test process: when it dies, even by a
// crash, the kernel sends them parent_death_signal. No shell is involved. And a call run in a
// forked copy of the test process, for a step that blocks until someone else ends it.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

struct SpawnRequest {
    std::string executable;                  // a path, or a name looked up in $PATH
    std::vector<std::string> args;           // argv[1...]
    std::map<std::string, std::string> env;  // added to / overriding this process's environment
    std::vector<std::string> unset_env;      // removed from it
    int stdout_fd = -1;                      // -1: /dev/null
    int stderr_fd = -1;                      // -1: /dev/null
    int fd3 = -1;                            // when set, the child's descriptor 3 (Xvfb -displayfd 3)
    int parent_death_signal = SIGTERM;
};

// Forks and execs. Throws std::runtime_error when the executable cannot be found or run.
pid_t spawn_process(const SpawnRequest& request);

// The exit status of a child once it has ended (0..255, or 128 + signal number), reaping it;
// nullopt when it is still running after timeout.
std::optional<int> wait_process(pid_t pid, std::chrono::milliseconds timeout);

// SIGTERM, then SIGKILL when it has not ended within grace; reaps it and answers its status.
int stop_process(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5));

// A call run in a forked child of this process (e.g. a dialog whose loop blocks until the test,
// playing the user, closes it), with what it answered handed back through a pipe. The child
// leaves with _exit after the call, past the destructors and exit handlers of the test; under
// AddressSanitizer it runs the leak check first, so that a leak ends it before it answers. A
// child still running when the object goes is killed.
class ChildCall {
public:
    explicit ChildCall(const std::function<int()>& call);  // throws std::runtime_error
    ~ChildCall();
    ChildCall(const ChildCall&) = delete;
    ChildCall& operator=(const ChildCall&) = delete;

    // The answer, reaping the child; nothing when the call has not returned in time (or the
    // child died).
    std::optional<int> answer(std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace test
