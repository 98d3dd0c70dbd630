/*
 * Reads and writes whole files through C stdio. PNG data is encoded in memory and then handed to
 * the atomic writer, so either kind of output reaches its path only by a rename.
 */
#include "tools/common/ToolFiles.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>

namespace ToolFiles {

bool readFile(const std::string& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    out.clear();
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        out.append(buffer, got);
    }
    // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size) {
    const std::string tmp = path + ".tmp";
    std::remove(tmp.c_str());
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        return false;
    }
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // fclose stands first so that the file is closed even after a short write, and a failure to
    // flush counts too.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool writePNG(const std::string& path, int width, int height, const uint8_t* rgba) {
    int size = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba, width * 4, width, height, 4, &size);
    if (!png) {
        return false;
    }
    const bool ok = writeFileAtomically(path, png, static_cast<size_t>(size));
    STBIW_FREE(png);
    return ok;
}

} // namespace ToolFiles
