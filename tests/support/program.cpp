// A child process whose standard output and error go to files in a private temporary folder.
#include "support/program.h"

#include "support/process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace test {
namespace {

int create_output(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    return fd;
}

}  // namespace

Program::Program(ProgramOptions options) {
    int out = create_output(output_.file("stdout"));
    int err = -1;
    try {
        err = create_output(output_.file("stderr"));
        SpawnRequest request;
        request.executable = std::move(options.executable);
        request.args = std::move(options.args);
        request.env = std::move(options.env);
        request.unset_env = std::move(options.unset_env);
        request.stdout_fd = out;
        request.stderr_fd = err;
        // The program is not trusted to end on SIGTERM when the test dies.
        request.parent_death_signal = SIGKILL;
        pid_ = spawn_process(request);
    } catch (...) {
        close(out);
        if (err >= 0) close(err);
        throw;
    }
    close(out);
    close(err);
}

Program::~Program() {
    try {
        terminate();
    } catch (...) {
        // A destructor cannot report; the child gets SIGKILL at our exit in any case.
    }
}

std::optional<int> Program::wait_exit(std::chrono::milliseconds timeout) {
    if (!status_) status_ = wait_process(pid_, timeout);
    return status_;
}

bool Program::running() { return !wait_exit(std::chrono::milliseconds(0)); }

int Program::terminate(std::chrono::milliseconds grace) {
    if (!status_ && running()) status_ = stop_process(pid_, grace);
    return *status_;
}

std::string Program::stdout_text() const { return read_file(output_.path() + "/stdout"); }
std::string Program::stderr_text() const { return read_file(output_.path() + "/stderr"); }

}  // namespace test
