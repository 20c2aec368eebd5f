#include "platform/system_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base_folder.h"

namespace {

// Creates the folder and any missing folder above it, each with mode 0700.
bool make_folders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

unsigned GetSystemDirectoryA(char* buffer, unsigned size) {
    std::string path;
    if (const char* own = std::getenv("TELVARA_SYSTEM_DIR"); own && own[0]) {
        path = own;
    } else {
        std::string base = rt::base_folder("XDG_DATA_HOME", ".local/share");
        if (base.empty()) return 0;
        path = base + "/telvara/system";
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!make_folders(path)) return 0;
    auto length = static_cast<unsigned>(path.size());
    if (!buffer || length + 1 > size) return length + 1;
    std::memcpy(buffer, path.c_str(), length + 1);
    return length;
}
