/*
 * Serves read and existence requests from the entries of one zip archive, opened in the
 * constructor and kept until destruction. A name is first resolved to an entry, either directly or
 * below the prefix; a read then unpacks that entry into a fresh buffer. Names that resolve to
 * nothing and entries that cannot be unpacked both end in the FileManager's fail method, with
 * callback and user data passed along. A flag shared by the constructor and the reads keeps damage
 * from being logged at the higher severity again and again.
 */
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ZipArchiveReader.h"

#include <new>

namespace Vostrel {

FileManager::FH_ZipFileSystem::FH_ZipFileSystem(std::string const& archivePath, std::string const& prefix)
    : mArchivePath(archivePath), mPrefix(prefix) {
    Logger::printf("Vostrel IO", Logger::Severity(0), "Scanning for APKs in: '%s'", archivePath.c_str());
    mArchive = new ZipArchiveReader(archivePath);
    mEntryNames = mArchive->getFilenames();
    if (!mArchive->isOpen()) {
        // One line for the archive: each of its files then reads as missing.
        Logger::printf("Vostrel IO", Logger::Severity(4),
                       "archive %s cannot be read: nothing under %s will be found in it\n", archivePath.c_str(),
                       prefix.c_str());
    } else if (mArchive->isDirectoryDamaged()) {
        Logger::printf("Vostrel IO", Logger::Severity(4),
                       "archive %s is damaged: its directory lists only %u entries before the damage\n",
                       archivePath.c_str(), static_cast<unsigned>(mEntryNames.size()));
        // With the damage already announced here, later unreadable entries are logged at severity
        // 2 instead of 4.
        mReportedDamage = true;
    }
    Logger::printf("Vostrel IO", Logger::Severity(1),
                   "List of APK (%d):", static_cast<int>(mEntryNames.size()));
    for (size_t i = 0; i < mEntryNames.size(); ++i)
        Logger::printf("Vostrel IO", Logger::Severity(1), "%s", mEntryNames[i].c_str());
}

FileManager::FH_ZipFileSystem::~FH_ZipFileSystem() {
    delete mArchive;
}

// Returns the entry name as the archive knows it, or an empty string when neither form is present.
// With the prefix "assets/", the name "/ui/a.png" is looked up as "ui/a.png" and then as
// "assets/ui/a.png".
std::string FileManager::FH_ZipFileSystem::_findEntry(std::string const& name, bool dropSecondSlash) const {
    std::string entry = name;
    if (!entry.empty() && entry[0] == '/')
        entry.erase(0, 1);
    if (mArchive->hasFile(entry))
        return entry;
    // For a name that began with two slashes, one is still left here; dropping it keeps the
    // prefixed name from containing a doubled slash.
    if (dropSecondSlash && !entry.empty() && entry[0] == '/')
        entry.erase(0, 1);
    // The prefix is joined without a separator, so a folder prefix must bring its own trailing
    // slash.
    entry = mPrefix + entry;
    if (mArchive->hasFile(entry))
        return entry;
    return std::string();
}

void FileManager::FH_ZipFileSystem::readFile(std::string const& name, SharedPtr<Callback> callback,
                                             PropertyList const& userData) {
    std::string entry = _findEntry(name, true);
    if (entry.empty()) {
        FileManager::getInstancePtr()->_readFail(name, this, callback, userData);
        return;
    }
    readFileSucceeded(name, entry, callback, userData);
}

void FileManager::FH_ZipFileSystem::readFileSucceeded(std::string const& name, std::string const& entry,
                                                      SharedPtr<Callback> callback,
                                                      PropertyList const& userData) {
    char* buffer = nullptr;
    unsigned int length = 0;
    // The reader works on a current entry: openFile has to select it before its size is asked for
    // and its bytes are read.
    bool ok = mArchive->openFile(entry);
    if (ok) {
        length = mArchive->getCurrentFileSize();
        buffer = new (std::nothrow) char[length ? length : 1];
        ok = buffer && mArchive->readCurrentFile(buffer);
    }
    if (!ok) {
        // A damaged entry counts as missing here; the request moves on.
        Logger::printf("Vostrel IO", Logger::Severity(mReportedDamage ? 2 : 4),
                       "archive %s is damaged: entry '%s' could not be read%s\n", mArchivePath.c_str(),
                       entry.c_str(), mReportedDamage ? "" : " (further damaged entries are not reported)");
        mReportedDamage = true;
        // The buffer is still null if opening or allocating failed, and delete[] accepts that.
        delete[] buffer;
        FileManager::getInstancePtr()->_readFail(name, this, callback, userData);
        return;
    }
    FileManager::getInstancePtr()->_readSuccess(name, this);
    // The callback's answer carries both the name as requested and the entry that supplied the
    // bytes, which differ when a slash was dropped or the prefix added.
    _answerRead(callback, kResultRead, name, buffer, length, entry, getName(), userData);
}

void FileManager::FH_ZipFileSystem::fileExists(std::string const& name, SharedPtr<Callback> callback,
                                               PropertyList const& userData) {
    std::string entry = _findEntry(name, false);
    if (entry.empty()) {
        FileManager::getInstancePtr()->_existFail(name, this, callback, userData);
        return;
    }
    fileExistsSuceeded(name, entry, callback, userData);
}

void FileManager::FH_ZipFileSystem::fileExistsSuceeded(std::string const& name, std::string const& entry,
                                                       SharedPtr<Callback> callback,
                                                       PropertyList const& userData) {
    FileManager::getInstancePtr()->_existSuccess(name, this);
    _answerExists(callback, true, name, entry, getName(), userData);
}

} // namespace Vostrel
