// File operations of the form runtime on system paths. "C:\" stands for a private per-user
// folder; below it every folder is entered with openat(O_NOFOLLOW) and every action is an
// *at() call on the descriptor of the folder that holds the name, so no symbolic link below
// the root is ever followed, whatever was planted there. The root is checked on the descriptor
// that is then used, and while a LockedCRoot lives, the root and the folders made in it are
// entered through the descriptors taken when the root was locked and the folders made. Paths
// outside the root (host paths, which the self-install copy uses) are taken as they stand, but
// their last component is never followed either. Depends on POSIX only; knows nothing of
// pictures, bitmaps or the registry.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/split.h"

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

// An open folder (never a link: it was opened without following one) owned by us; with
// `private_only`, also closed to group and others.
bool is_own_folder(int folder, bool private_only) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return !private_only || (st.st_mode & 077) == 0;
}

Fd open_folder(const std::string& path, bool through_link) {
    return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (through_link ? 0 : O_NOFOLLOW)));
}

// Another handle of an open folder, with a file description of its own (so that closing it
// never touches a lock held on the first).
Fd reopen_folder(int folder) { return Fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

// The folder that stands for "C:\", checked on the very handle that is then used.
struct Root {
    std::string path;
    Fd folder;
};

Root open_c_root() {
    if (std::string root = environment("TELVARA_C_ROOT"); !root.empty()) {
        Root chosen{without_closing_slashes(root), open_folder(root, true)};
        if (!chosen.folder.valid()) throw path_not_found_error();
        return chosen;
    }
    // The runtime folder only as the XDG rules have it: the user's own, closed to everyone
    // else. One that others may write lets them put anything in the scratch folder's place.
    if (std::string runtime = environment("XDG_RUNTIME_DIR"); !runtime.empty() && runtime[0] == '/') {
        Root chosen{without_closing_slashes(runtime), open_folder(runtime, false)};
        if (chosen.folder.valid() && is_own_folder(chosen.folder.get(), true)) return chosen;
    }
    std::string temporary = environment("TMPDIR");
    if (temporary.empty()) temporary = "/tmp";
    Root chosen{join(without_closing_slashes(temporary), "telvara-" + std::to_string(::geteuid())), Fd()};
    // Someone else may have made the name first in a shared folder: only a private folder of
    // our own will do, never what a link points at.
    if (::mkdir(chosen.path.c_str(), 0700) != 0 && errno != EEXIST) throw path_not_found_error();
    chosen.folder = open_folder(chosen.path, false);
    if (!chosen.folder.valid() || !is_own_folder(chosen.folder.get(), true)) throw path_not_found_error();
    return chosen;
}

// While a LockedCRoot lives: the root it opened, whether it holds the lock on it, and each
// folder that MkDir made below it since, by its path below the root ("A/B"). An invalid
// handle marks a made folder that turned out not to be ours.
struct Session {
    Root root;
    bool held = false;
    std::map<std::string, Fd> made;
};
std::unique_ptr<Session> g_session;

// The handle of a folder made while the session lives; nullptr when it made none there.
const Fd* made_folder(const std::string& below_root) {
    if (!g_session) return nullptr;
    auto it = g_session->made.find(below_root);
    return it == g_session->made.end() ? nullptr : &it->second;
}

// Waits for the lock on a folder's own handle, polling so that the wait has an end: a lock
// that takes no file leaves none behind, and the kernel drops it when its holder ends in any
// way, a kill included.
bool lock_folder(int folder, std::chrono::milliseconds longest_wait) {
    const auto deadline = std::chrono::steady_clock::now() + longest_wait;
    for (;;) {
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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
    for (std::string_view part : rt::split(rest, "\\/")) {
        if (part == "..") {
            if (!components.empty()) components.pop_back();
        } else if (!part.empty() && part != ".") {
            components.emplace_back(part);
        }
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
    std::string below_root;     // on drive C: the path of the name below the root ("A/B")
    bool private_root = false;  // on drive C: the root is the user's own and closed to others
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
        if (!g_session) {
            place.folder = open_c_root().folder;
        } else if (g_session->held) {
            place.folder = reopen_folder(g_session->root.folder.get());
            if (!place.folder.valid()) throw path_not_found_error();
        } else {
            // Without the lock nothing on the drive is touched: it is as good as missing.
            throw path_not_found_error();
        }
        place.private_root = is_own_folder(place.folder.get(), true);
        for (std::size_t i = 0; i < components.size(); ++i) {
            if (i > 0) place.below_root += '/';
            place.below_root += components[i];
            if (i + 1 == components.size()) break;
            Fd next;
            if (const Fd* made = made_folder(place.below_root)) {
                if (!made->valid()) {
                    place.where = Where::no_folder;
                    return place;
                }
                next = reopen_folder(made->get());
            } else {
                // A link where a folder should be is a folder that is not there.
                next = Fd(::openat(place.folder.get(), components[i].c_str(),
                                   O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            }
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

// Removes the entry at a name that is no folder: a link itself, never its target.
void unlink_entry(const Place& place) {
    if (place.where == Where::no_folder) throw file_not_found_error();
    if (place.where != Where::found) throw path_file_access_error();
    if (::unlinkat(place.folder.get(), place.name.c_str(), 0) != 0)
        throw errno == ENOENT ? file_not_found_error() : path_file_access_error();
}

// A regular file opened for reading, never through a link. The open does not wait and the
// type is checked before anything is read, so a FIFO or a device at the name cannot block.
// Missing: 53; anything else: 75.
Fd open_regular_file(std::string_view system_path, struct stat& st) {
    Place place = locate(system_path);
    if (place.where == Where::no_folder) throw file_not_found_error();
    if (place.where != Where::found) throw path_file_access_error();
    Fd fd(::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) throw errno == ENOENT ? file_not_found_error() : path_file_access_error();
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) throw path_file_access_error();
    return fd;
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

std::string c_root() { return open_c_root().path; }

std::string host_path(std::string_view system_path) {
    std::string_view rest;
    if (!on_drive_c(system_path, rest)) return with_slashes(system_path);
    std::string path = c_root();
    for (const std::string& component : components_below_root(rest)) path = join(path, component);
    return path;
}

void kill(std::string_view system_path) { unlink_entry(locate(system_path)); }

void remove_leftover(std::string_view system_path) {
    Place place = locate(system_path);
    if (place.where == Where::found && !place.private_root) throw path_file_access_error();
    unlink_entry(place);
}

void rmdir(std::string_view system_path) {
    Place place = locate(system_path);
    if (place.where != Where::found ||
        ::unlinkat(place.folder.get(), place.name.c_str(), AT_REMOVEDIR) != 0)
        throw path_file_access_error();
    if (g_session) {
        const std::string& gone = place.below_root;
        std::erase_if(g_session->made, [&](const auto& made) {
            return made.first == gone || made.first.starts_with(gone + '/');
        });
    }
}

void mkdir(std::string_view system_path) {
    Place place = locate(system_path);
    if (place.where != Where::found || ::mkdirat(place.folder.get(), place.name.c_str(), 0700) != 0)
        throw path_file_access_error();
    if (g_session && !place.below_root.empty()) {
        // From here on the folder is entered through the handle taken now, never by its name.
        Fd made(::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (made.valid() && !is_own_folder(made.get(), false)) made.reset();
        g_session->made[place.below_root] = std::move(made);
    }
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
    struct stat st {};
    Fd in = open_regular_file(source, st);

    Place to = locate(target);
    if (to.where != Where::found) throw path_file_access_error();

    // A reader of the target sees the old file or the whole new one.
    const mode_t mode = (st.st_mode & 0111) != 0 ? 0755 : (st.st_mode & 0666);
    if (!replace_file(to.folder.get(), to.name, mode, [&](int out) { return copy_contents(in.get(), out); }))
        throw path_file_access_error();
}

LockedCRoot::LockedCRoot(std::chrono::milliseconds longest_wait) {
    if (g_session) {
        held_ = g_session->held;  // within another one: its hold is this one's
        return;
    }
    auto session = std::make_unique<Session>();
    try {
        session->root = open_c_root();
        session->held = lock_folder(session->root.folder.get(), longest_wait);
    } catch (const RuntimeError&) {
        // No root: nothing is held, and the drive stays missing while this lives.
    }
    held_ = session->held;
    g_session = std::move(session);
    outermost_ = true;
}

LockedCRoot::~LockedCRoot() {
    if (outermost_) g_session.reset();  // closing the root's handle releases the lock
}

BinaryReader::BinaryReader(std::string_view system_path) {
    struct stat st {};
    Fd fd = open_regular_file(system_path, st);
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

bool replace_file(int folder_fd, const std::string& name, unsigned mode, const std::function<bool(int fd)>& fill) {
    static unsigned counter = 0;
    std::string temporary;
    Fd out;
    for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
        temporary = "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        out = Fd(::openat(folder_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid() && errno != EEXIST) break;
    }
    if (!out.valid()) return false;
    bool written = fill(out.get()) && ::fchmod(out.get(), static_cast<mode_t>(mode)) == 0 && ::fsync(out.get()) == 0;
    if (::close(out.release()) != 0) written = false;
    if (!written || ::renameat(folder_fd, temporary.c_str(), folder_fd, name.c_str()) != 0) {
        ::unlinkat(folder_fd, temporary.c_str(), 0);
        return false;
    }
    ::fsync(folder_fd);
    return true;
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
