/*
 * Reads and writes the raw texture container. Both directions size the pixel block with
 * pixelBytes, so a file that saveVOST wrote completely passes the exact length check in loadVOST.
 * Loading copies nothing: the result points into the caller's buffer, which must stay alive while
 * the pixels are used.
 */
#include "Vostrel/graphics/TextureContainer.h"

#include "Vostrel/graphics/TextureImage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Vostrel {

namespace {
unsigned const kHeaderSize = 16;
unsigned char const kVersion = 1;

uint16_t readU16(unsigned char const* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

uint64_t pixelBytes(unsigned width, unsigned height, unsigned colorspace) {
    uint64_t const bytesPerPixel = colorspace == 0 ? 4 : 2;
    return uint64_t(nextPOT(width)) * uint64_t(nextPOT(height)) * bytesPerPixel;
}
} // namespace

unsigned char* loadVOST(unsigned char* data, unsigned length, int& width, int& height,
                        TextureInMemoryColorspace& colorspace) {
    if (!data || length < kHeaderSize)
        return nullptr;
    if (std::memcmp(data, "VOST", 4) != 0 || data[4] != kVersion || data[5] > 3)
        return nullptr;
    unsigned const w = readU16(data + 6);
    unsigned const h = readU16(data + 8);
    if (w == 0 || h == 0)
        return nullptr;
    // The rest of the file must match exactly, with no trailing bytes allowed. A 5 by 3 image in
    // colourspace 0 needs 8 * 4 * 4 = 128 bytes after the header, 144 in all. The 64-bit product
    // keeps 65536 * 65536 * 4 from wrapping.
    if (uint64_t(length) - kHeaderSize != pixelBytes(w, h, data[5]))
        return nullptr;
    width = int(w);
    height = int(h);
    colorspace = TextureInMemoryColorspace(data[5]);
    return data + kHeaderSize;
}

bool saveVOST(unsigned char* pixels, int width, int height, TextureInMemoryColorspace colorspace,
              std::string const& path) {
    if (!pixels || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || colorspace < 0 ||
        colorspace > 3)
        return false;
    unsigned char header[kHeaderSize];
    std::memcpy(header, "VOST", 4);
    header[4] = kVersion;
    header[5] = (unsigned char)colorspace;
    header[6] = (unsigned char)(width & 0xFF);
    header[7] = (unsigned char)(width >> 8);
    header[8] = (unsigned char)(height & 0xFF);
    header[9] = (unsigned char)(height >> 8);
    std::memcpy(header + 10, "PADING", 6);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    size_t const bytes = size_t(pixelBytes(unsigned(width), unsigned(height), unsigned(colorspace)));
    bool ok = std::fwrite(header, 1, kHeaderSize, file) == kHeaderSize &&
              std::fwrite(pixels, 1, bytes, file) == bytes;
    // The file is closed even after a failed write, and the close counts too, because buffered
    // bytes may reach the disk only then.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

} // namespace Vostrel
