#include "platform/base_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace rt {

std::string base_folder(const char* variable, const char* below_home) {
    const char* own = std::getenv(variable);
    if (own && own[0] == '/') return own;
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/')
        home = env;
    else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        home = entry->pw_dir;
    else
        return {};
    return home + "/" + below_home;
}

}  // namespace rt
