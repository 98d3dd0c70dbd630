/*
 * Decodes PNG files into RGBA byte vectors and writes RGB byte vectors out as PNG or binary PPM.
 * The image size is checked against the limit before any pixels are decoded, and the caller's
 * outputs are filled only when the whole load succeeds. The write functions check that the buffer
 * holds enough bytes for the stated size before they touch the file.
 */
#include "platform/tvkit/Images.h"

// Private copies of the image codecs, so they never clash with another library's.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cstdio>
#include <cstring>

namespace tvkit {

bool loadPNG(std::string const& path, int maxSide, int& width, int& height, std::vector<uint8_t>& rgba,
             std::string& why) {
    int w = 0, h = 0, components = 0;
    // stbi_info reads only the header, so an oversized image is refused before memory is spent on
    // decoding it.
    if (!stbi_info(path.c_str(), &w, &h, &components)) {
        why = "not a readable PNG";
        return false;
    }
    if (w < 1 || h < 1 || w > maxSide || h > maxSide) {
        why = "image of " + std::to_string(w) + "x" + std::to_string(h) + " is too large";
        return false;
    }
    // The final 4 makes stb expand any pixel layout to RGBA; components still receives the file's
    // own count.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &components, 4);
    if (!pixels) {
        why = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode the PNG";
        return false;
    }
    rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    width = w;
    height = h;
    return true;
}

bool writePNG(std::string const& path, int width, int height, std::vector<uint8_t> const& rgb) {
    if (width < 1 || height < 1 || rgb.size() < size_t(width) * size_t(height) * 3)
        return false;
    // Fast rather than small: screenshots are taken while the program runs.
    stbi_write_png_compression_level = 2;
    // The last argument is the row stride in bytes: 640 pixels give 1920.
    return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

bool writeScreenshot(std::string const& path, int width, int height, std::vector<uint8_t> const& rgb) {
    std::string const ppm = ".ppm";
    if (path.size() < ppm.size() || path.compare(path.size() - ppm.size(), ppm.size(), ppm) != 0)
        return writePNG(path, width, height, rgb);
    if (width < 1 || height < 1 || rgb.size() < size_t(width) * size_t(height) * 3)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    size_t const bytes = size_t(width) * size_t(height) * 3;
    bool const ok = std::fprintf(file, "P6\n%d %d\n255\n", width, height) > 0 &&
                    std::fwrite(rgb.data(), 1, bytes, file) == bytes;
    // fclose comes first so that the file is closed even after a failed write, and because
    // flushing buffered bytes can itself fail.
    return std::fclose(file) == 0 && ok;
}

} // namespace tvkit
