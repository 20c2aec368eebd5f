// File operations of the form runtime on system paths ("C:\Folder\File.bmp"). Drive C: does
// not exist here: its root stands for a private per-user folder, and "\" separates folders.
// Everything below the C: root is reached component by component without following a
// symbolic link, so a link planted under the root can neither redirect a write nor a delete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt::files {

// The host folder that stands for "C:\": $XDG_RUNTIME_DIR when it is set and is a directory
// of ours, otherwise "<tmp>/telvara-<uid>" (created with mode 0700; owner and mode checked,
// never a symbolic link). $TELVARA_C_ROOT, when set, overrides both (tests use it). Throws
// RuntimeError 76 "Path not found" when no such folder can be had.
std::string c_root();

// The host path of a system path: "C:\a\b" -> c_root() + "/a/b"; any other path has its "\"
// turned into "/" and is a path of this system as it stands.
std::string host_path(std::string_view system_path);

// Kill: deletes a file (a symbolic link at the name is removed itself, never its target).
// Missing: RuntimeError 53 "File not found"; other failures 75.
void kill(std::string_view system_path);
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

// A file opened for binary reading ("Open ... For Binary Access Read"), never through a
// symbolic link. A read at the end of the file gets fewer bytes; the rest of the destination
// is left as it was.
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
