/*
 * Builds a zip archive through minizip, one deflated entry at a time. The constructor opens the
 * archive, a file on disk is read whole into memory and handed to the same routine that adds
 * buffers, and close() completes the archive. The minizip handle is the state they share: once it
 * is null, because opening failed or close() has run, adding fails and returns false.
 */
#include "Vostrel/core/ZipArchiveCreator.h"

#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/Logger.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Vostrel {

ZipArchiveCreator::ZipArchiveCreator(std::string const& path) {
    mArchive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!mArchive)
        Logger::printf("Vostrel", Logger::Severity(5), "ZipArchiveCreator: could not create '%s'\n",
                       path.c_str());
}

ZipArchiveCreator::~ZipArchiveCreator() {
    close();
}

// Clearing the handle makes a second call, including the one from the destructor, return false
// without touching minizip.
bool ZipArchiveCreator::close() {
    if (!mArchive)
        return false;
    int err = zipClose(mArchive, "created by ZipArchiveCreator");
    mArchive = nullptr;
    return err == ZIP_OK;
}

bool ZipArchiveCreator::addBufferToZip(char const* data, size_t length, std::string const& entryName) {
    // Null data is accepted with a length of 0, which is what an empty vector may pass for an
    // empty file.
    if (!mArchive || entryName.empty() || (length > 0 && !data))
        return false;
    // A fixed date (1980-01-01) keeps archives built from the same files identical.
    zip_fileinfo info;
    std::memset(&info, 0, sizeof(info));
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_year = 1980;
    // minizip has to be told beforehand when an entry may need 64-bit sizes; 0xFFFFFFFF itself is
    // the marker value in the 32-bit field, hence >=.
    int zip64 = length >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip64(mArchive, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < length) {
        // minizip takes an unsigned length, so a size_t buffer goes in pieces of at most 1 MiB.
        unsigned chunk = static_cast<unsigned>(std::min<size_t>(length - done, 1u << 20));
        ok = zipWriteInFileInZip(mArchive, data + done, chunk) == ZIP_OK;
        done += chunk;
    }
    // The entry is closed even after a failed write, so that another one can be opened afterwards.
    if (zipCloseFileInZip(mArchive) != ZIP_OK)
        ok = false;
    return ok;
}

bool ZipArchiveCreator::addFileToZip(std::string const& sourcePath, std::string const& entryName) {
    if (!mArchive)
        return false;
    FILE* file = std::fopen(sourcePath.c_str(), "rb");
    if (!file)
        return false;
    std::vector<char> data;
    bool ok = FileHelper::readStream(file, data, SIZE_MAX);
    std::fclose(file);
    if (!ok)
        return false;
    // The entry is started only after the whole file has been read, so a failed read adds nothing
    // to the archive.
    return addBufferToZip(data.data(), data.size(), entryName);
}

} // namespace Vostrel
