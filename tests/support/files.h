// Scratch folders, small file helpers and environment variables for the tests and the
// benchmarks: a private folder removed with all it holds when the object goes, a C: root that
// points $TELVARA_C_ROOT at such a folder, an environment variable set or unset for the life of
// an object and put back after, and what a folder holds. Nothing here knows of X or of
// GoogleTest.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace test {

// A fresh private folder (mode 0700) under base, or under $TMPDIR or /tmp when base is empty,
// removed with all its contents when the object goes out of scope. Throws std::runtime_error
// when it cannot be made.
class TempDir {
public:
    explicit TempDir(const std::string& base = {});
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

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);  // nullptr unsets the variable
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// A temporary folder that stands for "C:\" while the object lives.
class TempCRoot : public TempDir {
public:
    TempCRoot() : env_("TELVARA_C_ROOT", path().c_str()) {}

private:
    ScopedEnv env_;
};

// The whole content of a file, bytes as they are; throws std::runtime_error when it cannot be
// read.
std::string read_file(const std::string& path);
// Writes (replaces) a file; throws std::runtime_error on failure.
void write_file(const std::string& path, std::string_view content);
// Everything below a folder, one line an entry: its path, "-> target" behind a link (never
// followed), "= content" behind a regular file; to show that nothing there changed.
std::set<std::string> listing(const std::string& folder);

}  // namespace test
