// File operations of the form runtime on system paths. "C:\" stands for a private per-user
// folder; below it every folder is entered with openat(O_NOFOLLOW) and every action is an
// *at() call on the descriptor of the folder that holds the name, so no symbolic link below
// the root is ever followed, whatever was planted there. Paths outside the root (host paths,
// which the self-install copy uses) are taken as they stand, but their last component is never
// followed either. Depends on POSIX only; knows nothing of pictures, bitmaps or the registry.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace rt::files {
namespace {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "/a/b/" -> "/a/b", "/" stays: lstat of "link/" would follow the link.
std::string without_closing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Joins a folder and a name without doubling the slash after "/".
std::string join(const std::string& folder, std::string_view name) {
    std::string path = folder == "/" ? "" : folder;
    path += '/';
    path += name;
    return path;
}

// A real folder (not a link) owned by us; with `private_only`, also closed to group and others.
bool is_own_folder(const std::string& path, bool private_only) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return !private_only || (st.st_mode & 077) == 0;
}

// The part after "C:" when the path is on drive C: ("C:\...", "c:/...", or "C:" alone).
bool on_drive_c(std::string_view path, std::string_view& rest) {
    if (path.size() < 2 || (path[0] != 'C' && path[0] != 'c') || path[1] != ':') return false;
    if (path.size() > 2 && path[2] != '\\' && path[2] != '/') return false;
    rest = path.substr(2);
    return true;
}

// The folder names below the root, with "." dropped and ".." taken back the way the drive
// does it: never above the root, so a path cannot climb out of the private folder.
std::vector<std::string> components_below_root(std::string_view rest) {
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            if (!components.empty()) components.pop_back();
        } else if (!part.empty() && part != ".") {
            components.emplace_back(part);
        }
        start = end + 1;
    }
    return components;
}

std::string with_slashes(std::string_view path) {
    std::string host(path);
    for (char& c : host)
        if (c == '\\') c = '/';
    return host;
}

enum class Where { found, no_folder, no_name, denied };

// The folder that holds a path's last component, open, and that component.
struct Place {
    Where where = Where::no_name;
    Fd folder;
    std::string name;
};

Where failed_folder(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP ? Where::no_folder : Where::denied;
}

Place locate(std::string_view system_path) {
    Place place;
    std::string_view rest;
    if (on_drive_c(system_path, rest)) {
        std::vector<std::string> components = components_below_root(rest);
        if (components.empty()) return place;
        const std::string root = c_root();
        place.folder = Fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!place.folder.valid()) throw path_not_found_error();
        for (std::size_t i = 0; i + 1 < components.size(); ++i) {
            // A link where a folder should be is a folder that is not there.
            Fd next(::openat(place.folder.get(), components[i].c_str(),
                             O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.valid()) {
                place.where = failed_folder(errno);
                return place;
            }
            place.folder = std::move(next);
        }
        place.name = components.back();
        place.where = Where::found;
        return place;
    }

    std::string host = without_closing_slashes(with_slashes(system_path));
    if (host.empty() || host == "/") return place;
    std::size_t slash = host.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
    place.folder = Fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place.folder.valid()) {
        place.where = failed_folder(errno);
        return place;
    }
    place.name = slash == std::string::npos ? host : host.substr(slash + 1);
    place.where = Where::found;
    return place;
}


// Copies the rest of `in` into `out`.
bool copy_contents(int in, int out) {
    std::vector<char> buffer(128 * 1024);
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        if (!write_all(out, buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

}  // namespace

std::string c_root() {
    if (std::string root = environment("TELVARA_C_ROOT"); !root.empty()) {
        struct stat st {};
        if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw path_not_found_error();
        return without_closing_slashes(root);
    }
    if (std::string runtime = environment("XDG_RUNTIME_DIR"); !runtime.empty() && runtime[0] == '/') {
        runtime = without_closing_slashes(runtime);
        if (is_own_folder(runtime, false)) return runtime;
    }
    std::string temporary = environment("TMPDIR");
    if (temporary.empty()) temporary = "/tmp";
    const std::string root =
        join(without_closing_slashes(temporary), "telvara-" + std::to_string(::geteuid()));
    // Someone else may have made the name first in a shared folder: only a private folder of
    // our own will do, never what a link points at.
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) throw path_not_found_error();
    if (!is_own_folder(root, true)) throw path_not_found_error();
    return root;
}

std::string host_path(std::string_view system_path) {
    std::string_view rest;
    if (!on_drive_c(system_path, rest)) return with_slashes(system_path);
    std::string path = c_root();
    for (const std::string& component : components_below_root(rest)) path = join(path, component);
    return path;
}

void kill(std::string_view system_path) {
    Place place = locate(system_path);
    if (place.where == Where::no_folder) throw file_not_found_error();
    if (place.where != Where::found) throw path_file_access_error();
    if (::unlinkat(place.folder.get(), place.name.c_str(), 0) != 0)
        throw errno == ENOENT ? file_not_found_error() : path_file_access_error();
}

void rmdir(std::string_view system_path) {
    Place place = locate(system_path);
    if (place.where != Where::found ||
        ::unlinkat(place.folder.get(), place.name.c_str(), AT_REMOVEDIR) != 0)
        throw path_file_access_error();
}

void mkdir(std::string_view system_path) {
    Place place = locate(system_path);
    if (place.where != Where::found || ::mkdirat(place.folder.get(), place.name.c_str(), 0700) != 0)
        throw path_file_access_error();
}

int create_exclusive(std::string_view system_path) {
    Place place = locate(system_path);
    if (place.where == Where::no_folder) throw path_not_found_error();
    if (place.where != Where::found) throw path_file_access_error();
    int fd = ::openat(place.folder.get(), place.name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw errno == ENOENT ? path_not_found_error() : path_file_access_error();
    return fd;
}

void copy_file(std::string_view source, std::string_view target) {
    Place from = locate(source);
    if (from.where == Where::no_folder) throw file_not_found_error();
    if (from.where != Where::found) throw path_file_access_error();
    Fd in(::openat(from.folder.get(), from.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) throw errno == ENOENT ? file_not_found_error() : path_file_access_error();
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) throw path_file_access_error();

    Place to = locate(target);
    if (to.where != Where::found) throw path_file_access_error();

    // The copy is written beside the target and renamed over it, so a reader of the target
    // sees the old file or the whole new one, and a link at the target is replaced, not
    // followed.
    static unsigned counter = 0;
    std::string temporary;
    Fd out;
    for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
        temporary = ".telvara-copy-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        out = Fd(::openat(to.folder.get(), temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid() && errno != EEXIST) break;
    }
    if (!out.valid()) throw path_file_access_error();

    const mode_t mode = (st.st_mode & 0111) != 0 ? 0755 : (st.st_mode & 0666);
    bool copied = copy_contents(in.get(), out.get()) && ::fchmod(out.get(), mode) == 0 &&
                  ::fsync(out.get()) == 0;
    if (::close(out.release()) != 0) copied = false;
    if (!copied ||
        ::renameat(to.folder.get(), temporary.c_str(), to.folder.get(), to.name.c_str()) != 0) {
        ::unlinkat(to.folder.get(), temporary.c_str(), 0);
        throw path_file_access_error();
    }
}

BinaryReader::BinaryReader(std::string_view system_path) {
    Place place = locate(system_path);
    if (place.where == Where::no_folder) throw file_not_found_error();
    if (place.where != Where::found) throw path_file_access_error();
    Fd fd(::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) throw errno == ENOENT ? file_not_found_error() : path_file_access_error();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) throw path_file_access_error();
    size_ = static_cast<std::uint64_t>(st.st_size);
    fd_ = fd.release();
}

BinaryReader::~BinaryReader() { close(); }

std::size_t BinaryReader::read(void* destination, std::size_t bytes) {
    if (fd_ < 0) throw path_file_access_error();
    char* into = static_cast<char*>(destination);
    std::size_t total = 0;
    while (total < bytes) {
        ssize_t got = ::read(fd_, into + total, bytes - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw path_file_access_error();
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    position_ += total;
    return total;
}

std::uint64_t BinaryReader::size() const { return size_; }
std::uint64_t BinaryReader::position() const { return position_; }

void BinaryReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool write_all(int fd, const void* data, std::size_t bytes) {
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        ssize_t written = ::write(fd, next, bytes);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        next += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace rt::files
