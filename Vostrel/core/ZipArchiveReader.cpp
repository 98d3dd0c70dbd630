/*
 * Reads entries of a zip archive by name through minizip. Construction walks the directory once
 * and records each entry's sizes and position in a map, from which a sorted name list is made.
 * Reading takes two steps, openFile and then readCurrentFile, which share one current entry;
 * reading closes it, so another read needs another openFile. extractFile runs both steps and
 * writes the result to disk. Sizes claimed by an entry are checked before anyone allocates memory
 * for them.
 */
#include "Vostrel/core/ZipArchiveReader.h"

#include "Vostrel/core/Logger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <unistd.h>

namespace Vostrel {

// The reader's lines are details (severity 2): the file handler over the archive reports
// an archive that cannot be read, or its first damaged entry, at error severity once.

ZipArchiveReader::ZipArchiveReader(std::string const& path) {
    // Zeroed so that getCurrentFileSize() gives 0 before an entry has been opened.
    std::memset(&mCurrentFileInfo, 0, sizeof(mCurrentFileInfo));
    mArchive = unzOpen64(path.c_str());
    std::error_code ignored;
    mArchiveSize = std::filesystem::file_size(path, ignored);
    if (ignored) {
        // On an error file_size returns the largest value, not 0. Storing 0 marks the size as
        // unknown and turns off the comparison in _sizesPlausible.
        mArchiveSize = 0;
    }
    if (!mArchive) {
        Logger::printf("Vostrel", Logger::Severity(2), "ZipArchiveReader: could not open '%s'\n",
                       path.c_str());
        return;
    }
    _scan();
}

ZipArchiveReader::~ZipArchiveReader() {
    _closeCurrent();
    if (mArchive)
        unzClose(mArchive);
}

// Visits the entries in directory order and fills mEntries, then builds mSortedNames from the
// finished map, so a name that occurs twice in the archive is listed once.
void ZipArchiveReader::_scan() {
    int err = unzGoToFirstFile(mArchive);
    std::vector<char> name;
    while (err == UNZ_OK) {
        FileLocation location;
        std::memset(&location, 0, sizeof(location));
        // First the record alone, to learn the name's length: names of any
        // length are kept whole.
        if (unzGetCurrentFileInfo64(mArchive, &location.mFileInfo, nullptr, 0, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            break;
        // One byte more than the name leaves room for the terminating zero: "a.txt" has
        // size_filename 5 and gets a buffer of 6.
        name.assign(location.mFileInfo.size_filename + 1, '\0');
        if (unzGetCurrentFileInfo64(mArchive, &location.mFileInfo, name.data(),
                                    static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // The recorded position lets openFile jump to the entry instead of walking the directory
        // again.
        if (unzGetFilePos64(mArchive, &location.mPosition) != UNZ_OK)
            break;
        std::string entry(name.data(), location.mFileInfo.size_filename);
        mEntries[entry] = location; // a later entry of the same name wins
        err = unzGoToNextFile(mArchive);
    }
    mDirectoryDamaged = err != UNZ_OK && err != UNZ_END_OF_LIST_OF_FILE;
    if (mDirectoryDamaged)
        Logger::printf("Vostrel", Logger::Severity(2),
                       "ZipArchiveReader: damaged directory (error %d); %u entries kept\n", err,
                       static_cast<unsigned>(mEntries.size()));
    mSortedNames.reserve(mEntries.size());
    for (std::unordered_map<std::string, FileLocation>::const_iterator it = mEntries.begin();
         it != mEntries.end(); ++it)
        mSortedNames.push_back(it->first);
    // The map's iteration order is unspecified; sorting makes the list the same for the same set
    // of names.
    std::sort(mSortedNames.begin(), mSortedNames.end());
}

// No name is compared here, so the location must have been recorded from this same archive.
int ZipArchiveReader::vUnzLocateFileImmediate(unzFile archive, FileLocation const& location) {
    if (!archive)
        return UNZ_PARAMERROR;
    return unzGoToFilePos64(archive, &location.mPosition);
}

// May be called with nothing open. The result of closing is ignored, because an entry abandoned
// halfway has no complete CRC to check.
void ZipArchiveReader::_closeCurrent() {
    if (mCurrentOpen && mArchive)
        unzCloseCurrentFile(mArchive);
    mCurrentOpen = false;
}

// An unknown name returns before the current entry is touched, so an entry opened earlier stays
// open. After a later failure no entry is open and the current size is 0.
bool ZipArchiveReader::openFile(std::string const& name) {
    if (!mArchive)
        return false;
    std::unordered_map<std::string, FileLocation>::const_iterator it = mEntries.find(name);
    if (it == mEntries.end()) {
        Logger::printf("Vostrel", Logger::Severity(2), "openFile(%s) ERROR! File not found in archive!\n",
                       name.c_str());
        return false;
    }
    _closeCurrent();
    std::memset(&mCurrentFileInfo, 0, sizeof(mCurrentFileInfo));
    if (!_sizesPlausible(it->second.mFileInfo)) {
        // Its reader would first make room for the size it claims (gigabytes, from a few
        // bytes of damage), only to find the data short.
        Logger::printf("Vostrel", Logger::Severity(2),
                       "openFile(%s) ERROR! Entry claims %llu bytes from %llu stored: damaged\n", name.c_str(),
                       static_cast<unsigned long long>(it->second.mFileInfo.uncompressed_size),
                       static_cast<unsigned long long>(it->second.mFileInfo.compressed_size));
        return false;
    }
    if (vUnzLocateFileImmediate(mArchive, it->second) != UNZ_OK) {
        Logger::printf("Vostrel", Logger::Severity(2), "openFile(%s) ERROR! Entry could not be located\n",
                       name.c_str());
        return false;
    }
    if (unzOpenCurrentFile(mArchive) != UNZ_OK) {
        Logger::printf("Vostrel", Logger::Severity(2), "openFile(%s) ERROR! Entry could not be opened\n",
                       name.c_str());
        return false;
    }
    mCurrentOpen = true;
    // Copied only after the entry is open, so the size belongs to an entry that can be read.
    mCurrentFileInfo = it->second.mFileInfo;
    return true;
}

bool ZipArchiveReader::_sizesPlausible(unz_file_info64 const& info) const {
    // The data lies inside the archive; stored data is no larger than what is stored, and
    // deflate makes at most about 1032 bytes of one.
    if (mArchiveSize > 0 && info.compressed_size > mArchiveSize) {
        return false;
    }
    switch (info.compression_method) {
    case 0:
        return info.uncompressed_size <= info.compressed_size;
    case Z_DEFLATED:
        // Dividing the claim avoids the overflow that multiplying the stored size could cause.
        // With 1000 bytes stored, claims up to 1033031 pass, since the division rounds down.
        return info.uncompressed_size / 1032 <= info.compressed_size;
    // No ratio is known here for other methods, so they pass.
    default:
        return true;
    }
}

// An entry over 4 GB yields just the low 32 bits; readCurrentFile refuses such an entry before
// writing to the buffer. The value stays after readCurrentFile has closed the entry.
unsigned int ZipArchiveReader::getCurrentFileSize() const {
    return static_cast<unsigned int>(mCurrentFileInfo.uncompressed_size);
}

// The buffer must hold getCurrentFileSize() bytes. Once past the first check, every path closes
// the entry, and after a failure the buffer may be partly filled.
bool ZipArchiveReader::readCurrentFile(void* buffer) {
    if (!mArchive || !mCurrentOpen)
        return false;
    if (mCurrentFileInfo.uncompressed_size > 0xFFFFFFFFull) {
        Logger::printf("Vostrel", Logger::Severity(2),
                       "ZipArchiveReader::readCurrentFile() entry too large\n");
        _closeCurrent();
        return false;
    }
    unsigned int size = static_cast<unsigned int>(mCurrentFileInfo.uncompressed_size);
    char* out = static_cast<char*>(buffer);
    unsigned int done = 0;
    bool failed = false;
    while (done < size) {
        unsigned int chunk = std::min(size - done, 1u << 20);
        int n = unzReadCurrentFile(mArchive, out + done, chunk);
        // 0 means the data ended before the claimed size and a negative value is an error; both
        // end the loop as a short read. An entry of size 0 does not enter the loop.
        if (n <= 0) {
            failed = true;
            break;
        }
        done += static_cast<unsigned int>(n);
    }
    Logger::printf("Vostrel", Logger::Severity(2), "ZipArchiveReader::readCurrentFile() read %d bytes",
                   static_cast<int>(done));
    // Closing checks the CRC once the whole entry has been read.
    int closed = unzCloseCurrentFile(mArchive);
    mCurrentOpen = false;
    if (failed || done != size) {
        Logger::printf("Vostrel", Logger::Severity(2),
                       "ZipArchiveReader::readCurrentFile() short read (%u of %u)\n", done, size);
        return false;
    }
    // Looked at after the short read, because the CRC result means something only for a complete
    // entry.
    if (closed != UNZ_OK) {
        Logger::printf("Vostrel", Logger::Severity(2), "ZipArchiveReader::readCurrentFile() CRC error (%d)\n",
                       closed);
        return false;
    }
    return true;
}

// The entry is read and checked in memory before the destination is opened, so a missing or
// damaged entry leaves a file already at that path untouched.
bool ZipArchiveReader::extractFile(std::string const& name, std::string const& destination) {
    if (!openFile(name))
        return false;
    unsigned int size = getCurrentFileSize();
    // At least one byte is requested, so an empty entry takes the same path; nothrow turns a
    // failed allocation into a false result.
    char* data = new (std::nothrow) char[size ? size : 1];
    if (!data) {
        _closeCurrent();
        return false;
    }
    if (!readCurrentFile(data)) {
        delete[] data;
        return false;
    }
    FILE* file = std::fopen(destination.c_str(), "wb");
    if (!file) {
        Logger::printf(
            "Init", Logger::Severity(2),
            "ZipArchivEreader::extractFile() - couldn't                                         open %s "
            "for writing ",
            destination.c_str());
        delete[] data;
        return false;
    }
    bool written = std::fwrite(data, 1, size, file) == size;
    delete[] data;
    // fclose writes out what is still buffered, so a full disk may show up only here.
    if (std::fclose(file) != 0) {
        Logger::printf(
            "Init", Logger::Severity(2),
            "ZipArchivEreader::extractFile() -                                             fclose of open "
            "file failed");
        written = false;
    }
    // Opening with "wb" has already emptied the destination, so after a failed write the partial
    // file is removed.
    if (!written) {
        ::unlink(destination.c_str());
        return false;
    }
    return true;
}

} // namespace Vostrel
