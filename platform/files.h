// File operations of the form runtime on system paths ("C:\Folder\File.bmp"). Drive C: does
// not exist here: its root stands for a private per-user folder, and "\" separates folders.
// Everything below the C: root is reached component by component without following a
// symbolic link, so a link planted under the root can neither redirect a write nor a delete.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rt::files {

// The host folder that stands for "C:\": $XDG_RUNTIME_DIR when it is set and is a directory
// of ours closed to everyone else (mode 0700), otherwise "<tmp>/telvara-<uid>" (created with
// mode 0700; owner and mode checked, never a symbolic link). $TELVARA_C_ROOT, when set and a
// directory, overrides both (tests use it). Throws RuntimeError 76 "Path not found" when no
// such folder can be had.
std::string c_root();

// The host path of a system path: "C:\a\b" -> c_root() + "/a/b"; any other path has its "\"
// turned into "/" and is a path of this system as it stands.
std::string host_path(std::string_view system_path);

// Kill: deletes a file (a symbolic link at the name is removed itself, never its target).
// Missing: RuntimeError 53 "File not found"; other failures 75.
void kill(std::string_view system_path);
// Removes what stands at a name on drive C: and is no folder (a link itself, never its target;
// a FIFO, a device node, a file), but only when the C: root is the user's own and closed to
// everyone else: nobody else can have put it there, so it is a leftover of ours. Missing: 53;
// a folder, a root that others may write, or a path off drive C:: 75.
void remove_leftover(std::string_view system_path);
// RmDir: removes an empty folder. Missing, not empty or not a folder: RuntimeError 75.
void rmdir(std::string_view system_path);
// MkDir: creates a folder (mode 0700). Existing or impossible: RuntimeError 75.
void mkdir(std::string_view system_path);
// FileCopy: copies a file, replacing an existing target. Missing source: 53; other failures 75.
void copy_file(std::string_view source, std::string_view target);

// Opens a file for binary writing: created exclusively (an existing file or link at the name
// fails), mode 0600, never through a symbolic link. Returns an open descriptor; a missing
// folder throws 76 "Path not found", every other failure 75.
int create_exclusive(std::string_view system_path);

// Writes every byte, going on after short writes and interruptions; false on a failure.
bool write_all(int fd, const void* data, std::size_t bytes);

// Replaces the file `name` in the folder open at `folder_fd` as a whole: `fill` writes the new
// content into a fresh file beside it (mode `mode`), which is flushed to the disk and renamed
// over the name, and the folder is flushed so that the rename lasts. A reader sees the old file
// or all of the new one, never a part, and a link at the name is replaced, not followed.
// False when a step failed; the fresh file is gone then and the old one untouched.
bool replace_file(int folder_fd, const std::string& name, unsigned mode, const std::function<bool(int fd)>& fill);

// Holds drive C: for one sequence of file operations, against the other copies of the program
// of the same user (copies on other displays share the root): an advisory lock on the root
// folder itself, waited for at most `longest_wait`, which leaves no file behind and ends with
// the process in any way it ends. While it lives, paths on drive C: are resolved from the root
// as it was checked and locked, and a folder that MkDir makes is entered from then on through
// the handle taken when it was made, never looked up by its name again. When the lock could
// not be had in time (or there is no root), every operation on drive C: fails as on a missing
// drive while it lives. Within another one it holds what the outer one holds.
class LockedCRoot {
public:
    explicit LockedCRoot(std::chrono::milliseconds longest_wait);
    ~LockedCRoot();
    LockedCRoot(const LockedCRoot&) = delete;
    LockedCRoot& operator=(const LockedCRoot&) = delete;

    bool held() const { return held_; }

private:
    bool held_ = false;
    bool outermost_ = false;
};

// A file opened for binary reading ("Open ... For Binary Access Read"), never through a
// symbolic link, and only a regular file: a FIFO or a device at the name fails at once. A read
// at the end of the file gets fewer bytes; the rest of the destination is left as it was.
class BinaryReader {
public:
    explicit BinaryReader(std::string_view system_path);  // missing: 53; other failures 75
    ~BinaryReader();
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;

    std::size_t read(void* destination, std::size_t bytes);  // bytes actually read
    std::uint64_t size() const;       // the file's length in bytes
    std::uint64_t position() const;   // bytes read so far
    void close();

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

}  // namespace rt::files
