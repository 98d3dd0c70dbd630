/*
 * Decides whether a path names a regular file inside the working folder, comparing real paths
 * after all links are followed.
 */
#include "platform/tvkit/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tvkit {

namespace {
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using CString = std::unique_ptr<char, FreeDeleter>;
} // namespace

bool resolveFileInWorkingFolder(char const* path, std::string& resolved, std::string& why) {
    if (!path || !*path) {
        why = "empty path";
        return false;
    }
    if (std::strlen(path) >= PATH_MAX) {
        why = "path too long";
        return false;
    }
    // With a null buffer both getcwd and realpath allocate their result, which CString frees. The
    // folder is resolved too, so that two link-free paths are compared.
    CString cwd(getcwd(nullptr, 0));
    CString root(cwd ? realpath(cwd.get(), nullptr) : nullptr);
    if (!root) {
        why = std::string("working folder unavailable: ") + std::strerror(errno);
        return false;
    }
    CString real(realpath(path, nullptr));
    if (!real) {
        why = std::strerror(errno);
        return false;
    }
    std::string const base(root.get());
    std::string const full(real.get());
    // The separator test keeps out siblings sharing a prefix: with base "/srv/app", the file
    // "/srv/app2/x" matches eight characters but has '2' where '/' must stand. The root folder
    // already ends in '/', so it is handled apart.
    bool inside = base == "/" || (full.size() > base.size() && full.compare(0, base.size(), base) == 0 &&
                                  full[base.size()] == '/');
    if (!inside) {
        why = "outside the working folder";
        return false;
    }
    struct stat info;
    if (stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
        return false;
    }
    resolved = full;
    return true;
}

} // namespace tvkit
