// Scratch folders and small file helpers for the tests. A folder from temp_dir() lives until
// the test process ends; a TempDir until it goes out of scope. Nothing here knows of X.
#pragma once

#include <string>

namespace xtest {

// A fresh private folder (mode 0700) under $TMPDIR or /tmp, removed with all its contents
// when the process exits normally. Throws std::runtime_error when it cannot be made.
std::string temp_dir();

// The same folder, removed when the object goes out of scope instead.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    std::string operator/(const std::string& name) const { return file(name); }

private:
    std::string path_;
};

// The whole content of a file; empty when it does not exist or cannot be read.
std::string read_text_file(const std::string& path);
// Writes (replaces) a file; throws std::runtime_error on failure.
void write_text_file(const std::string& path, const std::string& content);

}  // namespace xtest
