// Child processes by fork and execve. Everything the child needs (argv, envp, descriptors) is
// prepared before the fork, so the child runs only async-signal-safe calls until exec; an exec
// failure comes back to the parent through a close-on-exec pipe.
#include "support/process.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace test {
namespace {

std::string find_executable(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    throw std::runtime_error("cannot run " + name + ": not found in PATH");
}

// A close-on-exec copy at 10 or above, so that the child's dup2 onto 0..3 never meets itself.
int high_copy(int fd) {
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    if (copy < 0) throw std::runtime_error(std::string("fcntl(F_DUPFD_CLOEXEC): ") + std::strerror(errno));
    return copy;
}

int open_null(int flags) {
    int fd = open("/dev/null", flags | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(std::string("cannot open /dev/null: ") + std::strerror(errno));
    int copy = high_copy(fd);
    close(fd);
    return copy;
}

int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

pid_t spawn_process(const SpawnRequest& request) {
    const std::string path = find_executable(request.executable);

    std::vector<std::string> arg_storage;
    arg_storage.push_back(request.executable);
    arg_storage.insert(arg_storage.end(), request.args.begin(), request.args.end());
    std::vector<char*> argv;
    for (auto& arg : arg_storage) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> env_map;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text = *entry;
        size_t eq = text.find('=');
        if (eq != std::string::npos) env_map[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const auto& name : request.unset_env) env_map.erase(name);
    for (const auto& [name, value] : request.env) env_map[name] = value;
    std::vector<std::string> env_storage;
    for (const auto& [name, value] : env_map) env_storage.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : env_storage) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    int in = -1, out = -1, err = -1, fd3 = -1;
    auto close_all = [&] {
        for (int fd : {in, out, err, fd3, report[0], report[1]})
            if (fd >= 0) close(fd);
    };
    try {
        in = open_null(O_RDONLY);
        out = request.stdout_fd >= 0 ? high_copy(request.stdout_fd) : open_null(O_WRONLY);
        err = request.stderr_fd >= 0 ? high_copy(request.stderr_fd) : open_null(O_WRONLY);
        if (request.fd3 >= 0) fd3 = high_copy(request.fd3);
    } catch (...) {
        close_all();
        throw;
    }

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        int e = errno;
        close_all();
        throw std::runtime_error("fork: " + std::string(std::strerror(e)));
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, request.parent_death_signal);
        if (getppid() != parent) _exit(127);  // the parent died before prctl took effect
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || (fd3 >= 0 && dup2(fd3, 3) < 0)) {
            int e = errno;
            ssize_t ignored = write(report[1], &e, sizeof e);
            (void)ignored;
            _exit(127);
        }
        execve(path.c_str(), argv.data(), envp.data());
        int e = errno;
        ssize_t ignored = write(report[1], &e, sizeof e);
        (void)ignored;
        _exit(127);
    }

    close(report[1]);
    report[1] = -1;
    int child_errno = 0;
    ssize_t got;
    do {
        got = read(report[0], &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    close_all();
    if (got == static_cast<ssize_t>(sizeof child_errno)) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        throw std::runtime_error("cannot run " + path + ": " + std::strerror(child_errno));
    }
    return pid;
}

std::optional<int> wait_process(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return decode_status(status);
        if (r < 0 && errno != EINTR)
            throw std::runtime_error("waitpid(" + std::to_string(pid) + "): " + std::strerror(errno));
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

int stop_process(pid_t pid, std::chrono::milliseconds grace) {
    kill(pid, SIGTERM);
    if (auto status = wait_process(pid, grace)) return *status;
    kill(pid, SIGKILL);
    if (auto status = wait_process(pid, std::chrono::seconds(30))) return *status;
    throw std::runtime_error("process " + std::to_string(pid) + " survives SIGKILL");
}

ChildCall::ChildCall(const std::function<int()>& call) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    pid_ = fork();
    if (pid_ < 0) {
        int e = errno;
        close(fds[0]);
        close(fds[1]);
        throw std::runtime_error("fork: " + std::string(std::strerror(e)));
    }
    if (pid_ == 0) {
        close(fds[0]);
        int answer = call();
#if defined(__SANITIZE_ADDRESS__)
        // _exit skips the leak check that exit would run (the system libraries' own leaks are
        // suppressed by the test binaries' sanitizer defaults).
        __lsan_do_leak_check();
#endif
        ssize_t ignored = write(fds[1], &answer, sizeof answer);
        (void)ignored;
        _exit(0);
    }
    close(fds[1]);
    fd_ = fds[0];
}

ChildCall::~ChildCall() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    }
    if (fd_ >= 0) close(fd_);
}

std::optional<int> ChildCall::answer(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    int value = 0;
    if (read(fd_, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return std::nullopt;
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    return value;
}

}  // namespace test
