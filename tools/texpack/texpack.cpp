// texpack: writes a texture archive (a zip file) from a list of files.
//
//   texpack <out.bin> <entry>=<file> [<entry>=<file> ...]
//
// Each file is stored under its entry name, a relative path such as
// "Tumbel/Textures/water_cloud.webp". Images are already compressed,
// so entries are stored without compression; every entry carries the same fixed
// time stamp, so the same inputs always give the same archive.
#include "tools/common/ToolFiles.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

namespace {

bool fail(const std::string& message) {
    std::fprintf(stderr, "texpack: %s\n", message.c_str());
    return false;
}

// Entry names are relative paths: no leading '/', no '\\', no "." or ".." parts.
bool validEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find('\\') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool addEntry(zipFile zip, const std::string& name, const std::string& path) {
    std::string data;
    if (!ToolFiles::readFile(path, data)) {
        return fail("cannot read " + path);
    }
    zip_fileinfo info = {};
    info.tmz_date.tm_year = 2000;
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0) != ZIP_OK) {
        return fail("cannot add " + name);
    }
    const bool ok =
        data.empty() || zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
    return (zipCloseFileInZip(zip) == ZIP_OK && ok) || fail("cannot write " + name);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: texpack <out.bin> <entry>=<file> [<entry>=<file> ...]\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string tmp = out + ".tmp";
    std::remove(tmp.c_str());
    zipFile zip = zipOpen(tmp.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        fail("cannot create " + tmp);
        return 1;
    }
    bool ok = true;
    std::set<std::string> names;
    for (int i = 2; i < argc && ok; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        const std::string name = eq == std::string::npos ? std::string() : arg.substr(0, eq);
        if (!validEntryName(name)) {
            ok = fail("bad entry '" + arg + "' (expected <entry>=<file> with a relative entry name)");
        } else if (!names.insert(name).second) {
            ok = fail("entry " + name + " given twice");
        } else {
            ok = addEntry(zip, name, arg.substr(eq + 1));
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK) {
        ok = fail("cannot finish " + tmp);
    }
    if (!ok || std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::remove(tmp.c_str());
        if (ok) {
            fail("cannot write " + out);
        }
        return 1;
    }
    return 0;
}
