#include "Vostrel/core/FileHelper.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace Vostrel {

namespace {

// Writes all of [data, data + size) to fd, retrying on short writes and EINTR.
bool writeAll(int fd, char const* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A new, uniquely named temporary file in the destination's folder (so that the final
// rename stays on one file system and is atomic); -1 when none can be made.
int openTemporaryBeside(std::string const& destination, std::string& tmp) {
    static unsigned sCounter = 0;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        tmp = destination + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++sCounter);
        out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST)
            break;
    }
    return out;
}

// Syncs and closes the temporary file and, when everything written so far succeeded,
// renames it over the destination; otherwise (or when that fails) removes it, leaving the
// destination as it was.
bool finishTemporary(int out, std::string const& tmp, std::string const& destination, bool ok) {
    if (ok && ::fsync(out) != 0)
        ok = false;
    if (::close(out) != 0)
        ok = false;
    if (ok && ::rename(tmp.c_str(), destination.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

} // namespace

bool FileHelper::fileExists(std::string const& path) {
    if (path.empty())
        return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool FileHelper::regularFileExists(std::string const& path) {
    if (path.empty())
        return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

unsigned long long FileHelper::fileSize(std::string const& path) {
    if (path.empty())
        return 0;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<unsigned long long>(st.st_size);
}

bool FileHelper::deleteFile(std::string const& path) {
    if (path.empty())
        return false;
    return ::unlink(path.c_str()) == 0;
}

bool FileHelper::copyFile(std::string const& source, std::string const& destination) {
    std::string src = source;
    if (!src.empty() && src[0] == '/')
        src.erase(0, 1);
    if (src.empty() || destination.empty())
        return false;

    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }

    std::string tmp;
    int out = openTemporaryBeside(destination, tmp);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char chunk[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in, chunk, sizeof(chunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out, chunk, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return finishTemporary(out, tmp, destination, ok);
}

bool FileHelper::writeFileAtomically(std::string const& path, char const* data, size_t size) {
    if (path.empty() || (!data && size > 0))
        return false;
    std::string tmp;
    int out = openTemporaryBeside(path, tmp);
    if (out < 0)
        return false;
    return finishTemporary(out, tmp, path, writeAll(out, data, size));
}

bool FileHelper::makeFolders(std::string const& folder) {
    if (folder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

bool FileHelper::readStream(FILE* file, std::vector<char>& out, size_t limit) {
    char chunk[64 * 1024];
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof(chunk), file);
        out.insert(out.end(), chunk, chunk + n);
        // Checked on every chunk, the last (short) one too.
        if (out.size() > limit)
            return false;
        if (n < sizeof(chunk))
            return !std::ferror(file);
    }
}

} // namespace Vostrel
