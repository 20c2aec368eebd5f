// Scratch folders for the tests: mkdtemp under $TMPDIR, removed at exit or by TempDir.
#include "support/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace xtest {
namespace {

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/telvara-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))  // mkdtemp makes it 0700
        throw std::runtime_error("cannot create a temporary folder from " + pattern + ": " +
                                 std::strerror(errno));
    return buffer.data();
}

// The folders handed out by temp_dir(), removed when static objects are destroyed. Only the
// process that made them removes them: a forked child leaves through _exit or exec.
class ExitCleanup {
public:
    ~ExitCleanup() {
        if (getpid() != owner_) return;
        for (const auto& dir : dirs_) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }
    void add(const std::string& dir) { dirs_.push_back(dir); }

private:
    pid_t owner_ = getpid();
    std::vector<std::string> dirs_;
};

ExitCleanup& exit_cleanup() {
    static ExitCleanup cleanup;
    return cleanup;
}

}  // namespace

std::string temp_dir() {
    auto& cleanup = exit_cleanup();
    std::string dir = make_temp_dir();
    cleanup.add(dir);
    return dir;
}

TempDir::TempDir() : path_(make_temp_dir()) {}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_text_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace xtest
