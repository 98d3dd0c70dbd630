// Damage done to database files on purpose, as a failing disk, a cut copy or a stray
// program would do it.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace TestSupport {

inline std::string readBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(std::string const& path, std::string const& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The page size an SQLite file's header gives.
inline size_t databasePageSize(std::string const& bytes) {
    if (bytes.size() < 100) {
        return 0;
    }
    unsigned const size = static_cast<unsigned>(static_cast<uint8_t>(bytes[16])) << 8 |
                          static_cast<uint8_t>(bytes[17]);
    return size == 1 ? 65536u : size;
}

// Fills the page that holds the first copy of marker with a byte pattern no page has;
// the page's number (1 for the first), or 0 when the marker is not in the file.
inline size_t corruptPageHolding(std::string const& path, std::string const& marker) {
    std::string bytes = readBytes(path);
    size_t const pageSize = databasePageSize(bytes);
    size_t const at = bytes.find(marker);
    if (pageSize == 0 || at == std::string::npos) {
        return 0;
    }
    size_t const page = at / pageSize;
    for (size_t i = page * pageSize; i < (page + 1) * pageSize && i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(0xA5);
    }
    writeBytes(path, bytes);
    return page + 1;
}

} // namespace TestSupport
