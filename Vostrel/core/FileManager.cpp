/*
 * Carries a request for a named file through a chain of handlers until one of them has it, then
 * lets a callback know. readFile and fileExists normalize the name, store a record of the
 * request's progress and ask the first handler, which reports back through the _read or _exist
 * methods. On a failure _nextAttempt moves the record on to the next platform variant or handler
 * and stores it under the new name. The record maps are keyed by the name being asked for, so a
 * handler must report exactly the name it was given.
 */
#include "Vostrel/core/FileManager.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/StringHelper.h"

namespace Vostrel {

std::string FileManager::mUserStoreBasePath;
FileManager* FileManager::sInstance = nullptr;

FileManager::FileManager() {
    // This is a copy of the platform's list; later changes there are seen only after
    // updatePlatformTags.
    mPlatformTags = PlatformManager::getInstancePtr()->getPrioritizedPlatformTags();
    mDefaultHandler = new FH_StandardFileSystem();
    // Lower numbers are asked first: a handler added at 10 comes before this one, while one at 60,
    // or a later one at 50, comes after it.
    addFileHandler(DEFAULT_HANDLER_PRIORITY, mDefaultHandler);
}

FileManager::~FileManager() {
    // The default handler is the only one owned here; the others in the chain stay with whoever
    // added them.
    delete mDefaultHandler;
}

FileManager* FileManager::getInstancePtr() {
    // The first call runs the constructor, which asks PlatformManager for its tags, so that must
    // be able to answer by then.
    if (!sInstance)
        sInstance = new FileManager();
    return sInstance;
}

void FileManager::addFileHandler(int priority, FileHandler* handler) {
    if (!handler)
        return;
    // A multimap keeps equal keys in insertion order.
    mFileHandlers.insert(std::make_pair(priority, handler));
}

void FileManager::removeFileHandler(FileHandler* handler) {
    for (HandlerChain::iterator it = mFileHandlers.begin(); it != mFileHandlers.end(); ++it) {
        if (it->second == handler) {
            // Erasing invalidates the iterator, so the loop must end here. Handlers further along
            // move down one position, which is what mHandlerIndex counts.
            mFileHandlers.erase(it);
            return;
        }
    }
}

void FileManager::updatePlatformTags() {
    // A pending record's mTagIndex is a position in this list, so refresh it between requests, not
    // from inside a handler.
    mPlatformTags = PlatformManager::getInstancePtr()->getPrioritizedPlatformTags();
}

bool FileManager::normalizeName(std::string const& name, std::string& out) {
    out.clear();
    // The check runs on the raw name because the loop below drops only empty and "." parts and
    // would let ".." through.
    if (name.empty() || StringHelper::climbsOut(name))
        return false;
    bool rooted = name[0] == '/';
    std::string joined;
    size_t pos = 0;
    // Example: "//a/./b" splits into "", "", "a", "." and "b", which joins to "/a/b". The last
    // part has no slash after it, so its end is taken as the name's size and pos then steps past
    // it, ending the loop.
    while (pos <= name.size()) {
        size_t slash = name.find('/', pos);
        if (slash == std::string::npos)
            slash = name.size();
        std::string part = name.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    // Names such as "/" or "./" leave no component and cannot stand for a file.
    if (joined.empty())
        return false;
    // The leading slash is put back, so "/a" and "a" stay different names and different record
    // keys.
    out = rooted ? "/" + joined : joined;
    return true;
}

FileManager::FileHandler* FileManager::_handlerAt(size_t index) const {
    // A multimap has no access by position, so this walks from the front. An index past the end
    // gives null, which _nextAttempt takes as the end of the chain.
    HandlerChain::const_iterator it = mFileHandlers.begin();
    for (size_t i = 0; i < index && it != mFileHandlers.end(); ++i)
        ++it;
    return it == mFileHandlers.end() ? nullptr : it->second;
}

bool FileManager::_startRequest(std::string const& name, PlatformPolicy policy,
                                std::map<std::string, FileRecord>& records, std::string& firstName,
                                FileRecord& record) {
    std::string normalized;
    if (!normalizeName(name, normalized)) {
        Logger::printf("Vostrel IO", Logger::Severity(5), "FileManager: refused file name '%s'\n",
                       name.c_str());
        return false;
    }
    // A name whose extension the platform ignores is never tagged, and any
    // policy other than "try tags" means the exact name.
    bool ignored = PlatformManager::getInstancePtr()->extensionShouldBeIgnored(normalized);
    // An empty tag list also means the exact name, so mPlatformTags[0] below is read only when it
    // exists.
    bool tryTags = policy == PP_TryPlatformTags && !ignored && !mPlatformTags.empty();
    int lastIndex = mPlatformTags.empty() ? 0 : static_cast<int>(mPlatformTags.size()) - 1;

    record.mRequestedName = normalized;
    record.mPolicy = tryTags ? PP_TryPlatformTags : PP_ExactName;
    // For an exact name the index is parked on the last tag, so neither the index nor the policy
    // leaves a variant to try.
    record.mTagIndex = tryTags ? 0 : lastIndex;
    record.mHandlerIndex = 0;
    firstName = tryTags ? PlatformManager::insertTag(normalized, mPlatformTags[0]) : normalized;
    // The key is the name the handler will see, tag included. A request that starts with the same
    // name as a pending one replaces its record.
    records[firstName] = record;
    return true;
}

void FileManager::readFile(std::string const& name, SharedPtr<Callback> callback,
                           PropertyList const& userData, PlatformPolicy policy) {
    // Besides ending the request unanswered, this guards the begin() below, which needs at least
    // one entry.
    if (mFileHandlers.empty())
        return;
    std::string first;
    FileRecord record;
    if (!_startRequest(name, policy, mReadRecords, first, record)) {
        // No record was stored for a refused name, so it is answered at once, with the name as the
        // caller wrote it.
        _answerRead(callback, kResultNotFound, name, nullptr, 0, name, "NOT_FOUND", userData);
        return;
    }
    // begin() is position 0 of the chain, matching the mHandlerIndex set by _startRequest. The
    // record does not hold the callback or the user data, so the handler has to pass both back to
    // _readFail for the search to go on.
    mFileHandlers.begin()->second->readFile(first, callback, userData);
}

void FileManager::fileExists(std::string const& name, SharedPtr<Callback> callback,
                             PropertyList const& userData, PlatformPolicy policy) {
    if (mFileHandlers.empty())
        return;
    std::string first;
    FileRecord record;
    // Existence checks have their own map, so a check and a read of the same name do not disturb
    // each other's progress.
    if (!_startRequest(name, policy, mExistRecords, first, record)) {
        _answerExists(callback, false, name, name, "NOT_FOUND", userData);
        return;
    }
    mFileHandlers.begin()->second->fileExists(first, callback, userData);
}

// The answers of the handler chain are details (severity 2): a request that finds nothing is
// reported by its requester, which knows whether the file was needed.
void FileManager::_readSuccess(std::string const& name, FileHandler* /*handler*/) {
    // Only the bookkeeping ends here; the callback is left to the handler, which has the data.
    mReadRecords.erase(name);
    Logger::printf("Vostrel", Logger::Severity(2), "_readSuccess('%s')\n", name.c_str());
    // Counts go to the variant that was found, not to the requested name, and a new name starts
    // from 0.
    ++mReadCounts[name];
}

void FileManager::_existSuccess(std::string const& name, FileHandler* /*handler*/) {
    mExistRecords.erase(name);
}

// With tags A and B and two handlers, the attempts run: first handler A, first handler B, second
// handler A, second handler B, then null. An exact name is tried once per handler.
FileManager::FileHandler* FileManager::_nextAttempt(std::string const& name,
                                                    std::map<std::string, FileRecord>& records,
                                                    std::string& nextName, bool& nextHandler) {
    nextHandler = false;
    std::map<std::string, FileRecord>::iterator found = records.find(name);
    // A name without a record cannot be continued, so the caller reports it as not found.
    if (found == records.end())
        return nullptr;
    // The record is copied before the erase because it goes back under another key; leaving the
    // old entry would keep a finished attempt in the map.
    FileRecord record = found->second;
    records.erase(found);

    // The next platform variant, from the same handler.
    if (record.mPolicy == PP_TryPlatformTags &&
        record.mTagIndex + 1 < static_cast<int>(mPlatformTags.size())) {
        FileHandler* same = _handlerAt(record.mHandlerIndex);
        if (same) {
            ++record.mTagIndex;
            nextName = PlatformManager::insertTag(record.mRequestedName, mPlatformTags[record.mTagIndex]);
            records[nextName] = record;
            return same;
        }
    }

    // The next handler of the chain, from the first variant again. The record
    // keeps its place in the chain, so a handler registered twice cannot loop.
    FileHandler* next = _handlerAt(record.mHandlerIndex + 1);
    if (!next)
        return nullptr;
    ++record.mHandlerIndex;
    if (record.mPolicy == PP_TryPlatformTags) {
        record.mTagIndex = 0;
        nextName = PlatformManager::insertTag(record.mRequestedName, mPlatformTags[0]);
    } else {
        // The name stays the same here, so the record returns under the key just erased.
        nextName = record.mRequestedName;
    }
    records[nextName] = record;
    nextHandler = true;
    return next;
}

void FileManager::_readFail(std::string const& name, FileHandler* /*handler*/, SharedPtr<Callback> callback,
                            PropertyList const& userData) {
    std::string nextName;
    bool nextHandler = false;
    FileHandler* next = _nextAttempt(name, mReadRecords, nextName, nextHandler);
    if (next) {
        if (nextHandler)
            Logger::printf("Vostrel", Logger::Severity(2), "FileManager::_readFail - trying next handler\n");
        // Calls nest: the next handler can fail and re-enter _readFail before this returns. Three
        // tags and two handlers can reach six handler calls deep, and the innermost one gives the
        // answer, so nothing may be answered after this call.
        next->readFile(nextName, callback, userData);
        return;
    }
    Logger::printf("Vostrel", Logger::Severity(2), "FileManager::_readFail - complete fail [%s]\n",
                   name.c_str());
    // The path reported is the last variant tried, not the name the caller asked for.
    _answerRead(callback, kResultNotFound, name, nullptr, 0, name, "NOT_FOUND", userData);
}

void FileManager::_existFail(std::string const& name, FileHandler* /*handler*/, SharedPtr<Callback> callback,
                             PropertyList const& userData) {
    std::string nextName;
    bool nextHandler = false;
    FileHandler* next = _nextAttempt(name, mExistRecords, nextName, nextHandler);
    if (next) {
        if (nextHandler)
            Logger::printf("Vostrel", Logger::Severity(2),
                           "FileManager::_existFail - trying next handler...\n");
        next->fileExists(nextName, callback, userData);
        return;
    }
    Logger::printf("Vostrel", Logger::Severity(2), "FileManager::_existFail - total failure...\n");
    _answerExists(callback, false, name, name, "NOT_FOUND", userData);
}

void FileManager::_answerRead(SharedPtr<Callback> const& callback, int result, std::string const& path,
                              char* buffer, unsigned int length, std::string const& actualPath,
                              std::string const& handlerName, PropertyList const& userData) {
    if (!callback.get()) {
        delete[] buffer;
        return;
    }
    ReadFileCallbackParameters params;
    params.mResult = result;
    params.mPath = path;
    params.mBuffer = buffer;
    params.mLength = length;
    params.mActualPath = actualPath;
    params.mHandlerName = handlerName;
    // This points at the caller's list and does not copy it. A defaulted PropertyList() argument
    // lives until the readFile call ends, which is long enough because the callback runs inside
    // it.
    params.mUserData = &userData;
    callback->invoke(&params);
}

void FileManager::_answerExists(SharedPtr<Callback> const& callback, bool exists, std::string const& path,
                                std::string const& actualPath, std::string const& handlerName,
                                PropertyList const& userData) {
    if (!callback.get())
        return;
    FileExistsCallbackParameters params;
    params.mPath = path;
    params.mExists = exists;
    params.mActualPath = actualPath;
    params.mHandlerName = handlerName;
    params.mUserData = &userData;
    callback->invoke(&params);
}

void FileManager::FileHandler::answerRead(SharedPtr<Callback> const& callback, std::string const& name, char* buffer,
                                          unsigned int length, std::string const& actualPath,
                                          std::string const& handlerName, PropertyList const& userData) {
    // The result is fixed to kResultRead, so this serves successes only; a handler without the
    // file goes through _readFail. As a nested class FileHandler may call the manager's private
    // _answerRead, which handlers defined elsewhere cannot.
    _answerRead(callback, kResultRead, name, buffer, length, actualPath, handlerName, userData);
}

void FileManager::FileHandler::answerExists(SharedPtr<Callback> const& callback, std::string const& name,
                                            std::string const& actualPath, std::string const& handlerName,
                                            PropertyList const& userData) {
    _answerExists(callback, true, name, actualPath, handlerName, userData);
}

void FileManager::_printFileRequests() const {
    // The number is that of distinct names read, not of reads; the lines that follow come in name
    // order.
    Logger::printf("Vostrel", Logger::Severity(2), "_printFileRequests():%d\n",
                   static_cast<int>(mReadCounts.size()));
    for (std::map<std::string, int>::const_iterator it = mReadCounts.begin(); it != mReadCounts.end(); ++it)
        Logger::printf("Vostrel", Logger::Severity(2), "File:'%s'\t\t\t\t%d\n", it->first.c_str(),
                       it->second);
}

} // namespace Vostrel
