// Scratch folders and environment variables for tests: a fresh folder removed with all it holds
// at the end, an environment variable set or unset for the life of an object and put back
// after, a C: root that points $TELVARA_C_ROOT at a fresh folder, and what a folder holds. Uses std::filesystem;
// knows nothing of X.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"

namespace test {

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

using TempDir = xtest::TempDir;

// A temporary folder that stands for "C:\" while the object lives.
class TempCRoot : public TempDir {
public:
    TempCRoot() : env_("TELVARA_C_ROOT", path().c_str()) {}

private:
    ScopedEnv env_;
};

std::vector<unsigned char> read_bytes(const std::string& path);
// Everything below a folder, one line an entry: its path, "-> target" behind a link (never
// followed), "= content" behind a regular file; to show that nothing there changed.
std::set<std::string> listing(const std::string& folder);
void write_bytes(const std::string& path, std::string_view bytes);

}  // namespace test
