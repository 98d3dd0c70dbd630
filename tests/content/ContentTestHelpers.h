// Helpers of the content tests: where the built content folder is, reading its files,
// and a reader for the tab-separated text tables.
#pragma once

#include "Vostrel/core/FileManager.h"
#include "tools/common/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace ContentTest {

// The runnable content folder the build wrote (build/content).
inline std::string contentDir() {
    const char* binary = std::getenv("TUMBEL_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/content";
}

// A content file by its logical name, such as "/Tumbel/Data/tobbs.db".
inline std::string contentPath(const std::string& logicalName) {
    return contentDir() + logicalName;
}

// Lets the file manager find "/Tumbel/..." names in the built content folder, as the
// game does when it runs inside that folder.
inline void mountContentFolder() {
    static bool mounted = false;
    if (!mounted) {
        mounted = true;
        Vostrel::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(contentDir(), 1);
    }
}

// Mounts the built texture archive as the game does, answering for "/Tumbel/Textures/...",
// for the rest of the process (after mountContentFolder).
inline void mountTextureArchive() {
    static Vostrel::FileManager::FH_ZipFileSystem* archive = nullptr;
    if (!archive) {
        archive = new Vostrel::FileManager::FH_ZipFileSystem(contentPath("/Tumbel/vostex.bin"),
                                                             "/Tumbel/Textures/");
        Vostrel::FileManager::getInstancePtr()->addFileHandler(
            Vostrel::FileManager::DEFAULT_HANDLER_PRIORITY + 1, archive);
    }
}

inline bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Width and height from a PNG header; false when the bytes are not a PNG.
inline bool pngSize(const std::string& bytes, int& width, int& height) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
        return false;
    }
    auto be32 = [&](size_t at) {
        return int(uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                   uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3])));
    };
    width = be32(16);
    height = be32(20);
    return true;
}

// A text table as the game reads it: a header line of TAB-separated headings, then
// records whose every cell, the last one included, ends with a TAB.
struct TextTable {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
    std::string trailing; // anything after the last TAB of the file (should be blank)

    int column(const std::string& heading) const {
        for (size_t i = 0; i < headings.size(); ++i) {
            if (headings[i] == heading) {
                return int(i);
            }
        }
        return -1;
    }
};

inline TextTable parseTextTable(std::string text) {
    TextTable table;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    const size_t headerEnd = text.find_first_of("\r\n");
    const std::string header = text.substr(0, headerEnd);
    size_t start = 0;
    while (start < header.size()) {
        const size_t tab = header.find('\t', start);
        table.headings.push_back(
            header.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) {
            break;
        }
        start = tab + 1;
    }
    if (headerEnd == std::string::npos || table.headings.empty()) {
        return table;
    }
    std::vector<std::string> row;
    std::string cell;
    for (size_t i = headerEnd + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            continue;
        }
        if (c != '\t') {
            cell += c;
            continue;
        }
        cell.erase(0, cell.find_first_not_of("\r\n") == std::string::npos ? cell.size()
                                                                          : cell.find_first_not_of("\r\n"));
        row.push_back(cell);
        cell.clear();
        if (row.size() == table.headings.size()) {
            table.rows.push_back(row);
            row.clear();
        }
    }
    if (!row.empty()) {
        table.rows.push_back(row); // a short last record: its cells are all there is
    }
    table.trailing = cell;
    return table;
}

// Decodes UTF-8 into code points, as the content tools read texts; false on a malformed
// sequence.
inline bool decodeUTF8(const std::string& text, std::vector<uint32_t>& out) {
    return ToolFiles::decodeUTF8(text, out);
}

} // namespace ContentTest
