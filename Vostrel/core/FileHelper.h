#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace Vostrel {

// Synchronous operations on real file-system paths (relative paths are relative
// to the working folder). Everything asset-like goes through FileManager instead.
class FileHelper {
public:
    // True when the file-status query succeeds (a folder counts as existing).
    static bool fileExists(std::string const& path);
    // True only for a regular file (what a reader can open and read whole).
    static bool regularFileExists(std::string const& path);
    // Size in bytes, or 0 when the status query fails.
    static unsigned long long fileSize(std::string const& path);
    static bool deleteFile(std::string const& path);
    // Copies the whole file. One leading '/' is removed from the source so that an
    // asset-style name is read below the working folder. The copy is written to a
    // temporary file beside the destination and renamed over it, so a failure
    // never leaves a truncated destination. False on any failure.
    static bool copyFile(std::string const& source, std::string const& destination);
    // Writes the bytes the same way: a temporary file beside path, synced, then renamed over
    // it; on any failure the old file stays and no temporary file is left. False on failure.
    static bool writeFileAtomically(std::string const& path, char const* data, size_t size);
    // Makes the folder and every missing folder above it; true when it exists afterwards.
    static bool makeFolders(std::string const& folder);
    // Appends the rest of an open stream to out, in 64 KiB chunks. False on a read error,
    // or once more than limit bytes have been read (the stream is left open either way).
    static bool readStream(FILE* file, std::vector<char>& out, size_t limit);
};

} // namespace Vostrel
