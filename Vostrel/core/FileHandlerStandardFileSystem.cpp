/*
 * Serves read and existence requests from ordinary files on disk. A requested name is expanded
 * into an ordered list of candidate paths, and the first one that can be read whole, or that is a
 * regular file, answers the request. When none does, the request goes to the FileManager's fail
 * method together with its callback and user data. Base paths therefore decide which of several
 * files with the same name wins.
 */
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace Vostrel {

namespace {

// Reads a whole regular file. False (and nothing allocated) when the path is
// not a regular file, is too large for one buffer, or any read comes up short.
bool readWholeFile(std::string const& path, char*& buffer, unsigned int& length) {
    buffer = nullptr;
    length = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The length is handed on as an unsigned int, so a larger file is refused here instead of
    // having its size cut off.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > UINT_MAX) {
        Logger::printf("Vostrel IO", Logger::Severity(5),
                       "FH_StandardFileSystem: '%s' is too large to read\n", path.c_str());
        ::close(fd);
        return false;
    }
    size_t size = static_cast<size_t>(st.st_size);
    // An empty file still gets a one-byte buffer, so success comes with a non-null pointer and
    // length 0.
    char* data = new (std::nothrow) char[size ? size : 1];
    if (!data) {
        ::close(fd);
        return false;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 before size bytes have arrived means the file shrank after fstat; the
        // check below then rejects the partial data.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != size) {
        Logger::printf("Vostrel IO", Logger::Severity(5),
                       "FH_StandardFileSystem: short read of '%s' (%u of %u)\n", path.c_str(),
                       static_cast<unsigned>(done), static_cast<unsigned>(size));
        delete[] data;
        return false;
    }
    buffer = data;
    length = static_cast<unsigned int>(size);
    return true;
}

// The ".raw" retry: the candidate with its last path component in lower case.
std::string lowerCaseLastComponent(std::string const& candidate) {
    size_t slash = candidate.rfind('/');
    if (slash == std::string::npos)
        return StringHelper::toLower(candidate);
    // The slash stays with the second part and the folders keep their case: "data/Sfx/Hit.raw"
    // becomes "data/Sfx/hit.raw".
    return candidate.substr(0, slash) + StringHelper::toLower(candidate.substr(slash));
}

} // namespace

void FileManager::FH_StandardFileSystem::addBasePath(std::string const& folder, unsigned int priority) {
    // The multimap keeps folders sorted by ascending priority number, so lower numbers are tried
    // first; folders with equal numbers keep the order in which they were added.
    mBasePaths.insert(std::make_pair(priority, folder));
}

std::vector<std::string> FileManager::FH_StandardFileSystem::_candidates(std::string const& name) const {
    std::vector<std::string> candidates;
    std::string first = name;
    if (!first.empty() && first[0] == '/')
        first.erase(0, 1);
    // The name without its leading slash comes first, so a file below the working folder takes
    // precedence over every base path. This entry also guarantees that back() below has something
    // to return when no base path was added.
    candidates.push_back(first);
    for (std::multimap<unsigned int, std::string>::const_iterator it = mBasePaths.begin();
         it != mBasePaths.end(); ++it)
        candidates.push_back(StringHelper::addPathComponent(it->second, name));
    // A raw file may be stored with its file name in lower case: one more try.
    if (StringHelper::stringContains(candidates.back(), ".raw"))
        candidates.push_back(lowerCaseLastComponent(candidates.back()));
    return candidates;
}

void FileManager::FH_StandardFileSystem::readFile(std::string const& name, SharedPtr<Callback> callback,
                                                  PropertyList const& userData) {
    std::vector<std::string> candidates = _candidates(name);
    for (size_t i = 0; i < candidates.size(); ++i) {
        char* buffer = nullptr;
        unsigned int length = 0;
        // A candidate that exists but fails to read is passed over like an absent one. A failed
        // call leaves nothing allocated, so the loop can go on without freeing anything.
        if (!readWholeFile(candidates[i], buffer, length))
            continue;
        FileManager::getInstancePtr()->_readSuccess(name, this);
        _answerRead(callback, kResultRead, name, buffer, length, candidates[i], getName(), userData);
        return;
    }
    FileManager::getInstancePtr()->_readFail(name, this, callback, userData);
}

void FileManager::FH_StandardFileSystem::fileExists(std::string const& name, SharedPtr<Callback> callback,
                                                    PropertyList const& userData) {
    std::vector<std::string> candidates = _candidates(name);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!FileHelper::regularFileExists(candidates[i]))
            continue;
        FileManager::getInstancePtr()->_existSuccess(name, this);
        _answerExists(callback, true, name, candidates[i], getName(), userData);
        return;
    }
    FileManager::getInstancePtr()->_existFail(name, this, callback, userData);
}

} // namespace Vostrel
