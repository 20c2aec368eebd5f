// The built program (or any executable) run as a child process of a test, with its standard
// output and error captured in files, so the child never blocks on a full pipe and the texts
// can be read at any time. A Program still running when it goes out of scope is terminated.
#pragma once

#include "support/files.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

// The program under test, as built by this tree.
inline constexpr const char* program_path = TELVARA_PROGRAM;
// The source tree, for reference pictures and other files the tests read.
inline constexpr const char* source_dir = TELVARA_SOURCE_DIR;

struct ProgramOptions {
    std::vector<std::string> args;
    // Added to / overriding the test's environment, e.g. DISPLAY, TELVARA_C_ROOT, XDG_CONFIG_HOME.
    std::map<std::string, std::string> env;
    // Removed from the environment (e.g. DISPLAY, to run without an X server).
    std::vector<std::string> unset_env;
    // Any executable instead of the program: a path, or a name looked up in $PATH.
    std::string executable = TELVARA_PROGRAM;
};

class Program {
public:
    // Starts the child. Throws std::runtime_error when it cannot be run.
    explicit Program(ProgramOptions options);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit status (0..255), or 128 + the signal that ended it; nullopt when the child
    // is still running after timeout. Once it has ended, every call answers the same status.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    bool running();
    // SIGTERM, then SIGKILL after grace; answers the exit status (also when it had already ended).
    int terminate(std::chrono::milliseconds grace = std::chrono::seconds(5));

    std::string stdout_text() const;
    std::string stderr_text() const;
    pid_t pid() const { return pid_; }

private:
    TempDir output_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace test
