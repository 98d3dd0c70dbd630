#pragma once

#include <minizip/unzip.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vostrel {

// Random access by entry name to a zip archive. The central directory is read
// once; opening an entry later jumps straight to its recorded position.
class ZipArchiveReader {
public:
    struct FileLocation {
        unz_file_info64 mFileInfo;
        unz64_file_pos mPosition; // entry number and directory position
    };

    explicit ZipArchiveReader(std::string const& path);
    ~ZipArchiveReader();

    bool isOpen() const { return mArchive != nullptr; }
    // True when the directory could not be read to its end: the entries before the damage
    // are listed.
    bool isDirectoryDamaged() const { return mDirectoryDamaged; }
    // All entry names in byte-wise sorted order.
    std::vector<std::string> const& getFilenames() const { return mSortedNames; }
    bool hasFile(std::string const& name) const { return mEntries.count(name) != 0; }

    // Makes the entry of exactly this name the current one and opens it.
    bool openFile(std::string const& name);
    // Uncompressed size of the current entry (0 when none is open).
    unsigned int getCurrentFileSize() const;
    // Reads the whole current entry into buffer (getCurrentFileSize() bytes).
    // False when the data comes up short or fails its CRC check.
    bool readCurrentFile(void* buffer);
    // Writes an entry to a new file at destination. False, and no file left
    // behind, when the entry is missing or anything fails.
    bool extractFile(std::string const& name, std::string const& destination);

    // Positions the archive on a recorded entry without searching the directory.
    static int vUnzLocateFileImmediate(unzFile archive, FileLocation const& location);

private:
    ZipArchiveReader(ZipArchiveReader const&) = delete;
    ZipArchiveReader& operator=(ZipArchiveReader const&) = delete;
    void _scan();
    void _closeCurrent();
    // Whether the sizes an entry claims can be those of its data (the method's bounds).
    bool _sizesPlausible(unz_file_info64 const& info) const;

    unzFile mArchive = nullptr;
    std::unordered_map<std::string, FileLocation> mEntries;
    std::vector<std::string> mSortedNames;
    unz_file_info64 mCurrentFileInfo;
    bool mCurrentOpen = false;
    bool mDirectoryDamaged = false;
    uint64_t mArchiveSize = 0; // 0 when unknown
};

} // namespace Vostrel
