// A stand-in for the form runtime's file copy until the file operations arrive: system paths
// with "\" mapped to "/" (drive C: is not handled), the target replaced, the source's
// permission bits kept. Missing source: RuntimeError 53; other failures: 75.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"

namespace rt::files {

void copy_file(std::string_view source, std::string_view target) {
    std::string from(source), to(target);
    std::replace(from.begin(), from.end(), '\\', '/');
    std::replace(to.begin(), to.end(), '\\', '/');
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw errno == ENOENT ? file_not_found_error() : path_file_access_error();
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        throw path_file_access_error();
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        throw path_file_access_error();
    }
    char chunk[65536];
    bool ok = true;
    while (ok) {
        ssize_t got = ::read(in, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t wrote = ::write(out, chunk + done, static_cast<std::size_t>(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            ok = wrote > 0;
            done += wrote > 0 ? wrote : 0;
        }
    }
    ::close(in);
    if (::close(out) != 0 || !ok) throw path_file_access_error();
}

}  // namespace rt::files
