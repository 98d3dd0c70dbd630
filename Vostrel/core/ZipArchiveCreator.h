#pragma once

#include <minizip/zip.h>

#include <string>

namespace Vostrel {

// Writes a new zip archive from files on disk.
class ZipArchiveCreator {
public:
    // Creates a new archive at path (a file already there is replaced).
    explicit ZipArchiveCreator(std::string const& path);
    // Closes the archive unless close() already did.
    ~ZipArchiveCreator();

    bool isOpen() const { return mArchive != nullptr; }
    // Adds the whole file at sourcePath as a deflated entry named entryName.
    bool addFileToZip(std::string const& sourcePath, std::string const& entryName);
    // Adds an entry from memory.
    bool addBufferToZip(char const* data, size_t length, std::string const& entryName);
    // Writes the central directory and closes the file; false when that failed.
    bool close();

private:
    ZipArchiveCreator(ZipArchiveCreator const&) = delete;
    ZipArchiveCreator& operator=(ZipArchiveCreator const&) = delete;

    zipFile mArchive = nullptr;
};

} // namespace Vostrel
