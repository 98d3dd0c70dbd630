#include "Vostrel/graphics/ImageDecoders.h"

#include <webp/decode.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Formats nobody ships textures in stay out of the decoder.
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_NO_PNM
#define STBI_NO_HDR
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
// The decoder's state starts zeroed: a damaged file that leaves a part of it unset then
// decodes to nonsense pixels instead of reading through leftover memory.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace Vostrel {
namespace ImageDecoders {

namespace {

// Why a PNG's chunks cannot be decoded, or null. A chunk that claims more bytes than the
// file holds (cut short or damaged) would have the decoder reserve room for the claimed
// size first, up to gigabytes for a file of a few hundred bytes. An empty first image-data
// chunk (no encoder writes one) would have it copy nothing to a null buffer. Other formats
// pass.
char const* pngChunkProblem(unsigned char const* data, unsigned length) {
    static unsigned char const kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (length < 8 || std::memcmp(data, kSignature, 8) != 0)
        return nullptr;
    bool imageData = false;
    size_t at = 8;
    while (at + 8 <= length) {
        uint32_t const chunk = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                               uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
        // Length, type, data and check sum.
        if (size_t(chunk) + 12 > length - at)
            return "a chunk runs past the end of the file (cut short or damaged)";
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) {
            if (chunk == 0 && !imageData)
                return "an empty image-data chunk before the image data";
            imageData = true;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return nullptr;
        at += size_t(chunk) + 12;
    }
    return nullptr; // the decoder names a missing end itself
}

// Why a JPEG's Huffman tables cannot be decoded, or null. The decoder takes a table's
// code counts as they stand and writes one entry per code into tables of 256: a table
// that claims more codes would be written past its end. And it decodes a scan with any
// table it names, also one the file never defined. Other formats pass.
char const* jpegTableProblem(unsigned char const* data, unsigned length) {
    // The start marker, after any number of fill bytes (0xff) as the decoder allows.
    size_t at = 1;
    while (at < length && data[at] == 0xff)
        ++at;
    if (length < 4 || data[0] != 0xff || at >= length || data[at] != 0xd8)
        return nullptr;
    ++at;
    // The Huffman tables defined so far: class (DC 0, AC 1) by id.
    bool defined[2][4] = {};
    while (at + 4 <= length) {
        if (data[at] != 0xff) {
            // Entropy-coded data of a scan: on to the next marker (0xff 0x00 is a data byte,
            // 0xff 0xd0 to 0xd7 a restart marker inside the scan).
            ++at;
            continue;
        }
        unsigned char const marker = data[at + 1];
        if (marker == 0xff || marker == 0x00 || marker == 0x01 || marker == 0xd8 ||
            (marker >= 0xd0 && marker <= 0xd7)) {
            at += marker == 0xff ? 1 : 2;
            continue;
        }
        if (marker == 0xd9)
            return nullptr;
        size_t const segment = size_t(data[at + 2]) << 8 | data[at + 3];
        auto byte = [&](size_t i) { return i < length ? data[i] : 0; };
        if (marker == 0xda) {
            // A scan: the DC table of each component when it codes DC values first (start
            // of spectral selection 0, no successive approximation), its AC table when it
            // codes AC values (end of selection past 0); each must have been defined.
            size_t const components = byte(at + 4);
            size_t const selection = at + 5 + 2 * components;
            bool const dc = byte(selection) == 0 && (byte(selection + 2) >> 4) == 0;
            bool const ac = byte(selection + 1) > 0;
            for (size_t i = 0; i < components; ++i) {
                unsigned const tables = byte(at + 6 + 2 * i);
                if ((dc && (tables >> 4) < 4 && !defined[0][tables >> 4]) ||
                    (ac && (tables & 15) < 4 && !defined[1][tables & 15]))
                    return "a scan uses a Huffman table the file never defines";
            }
        }
        if (marker != 0xc4) {
            at += 2 + segment;
            continue;
        }
        // The tables as the decoder reads them: one after the other while the segment's
        // length lasts (reading on past it), bytes past the end of the data read as 0.
        long left = long(segment) - 2;
        at += 4;
        while (left > 0 && at < length) {
            unsigned const kind = byte(at);
            if ((kind >> 4) < 2 && (kind & 15) < 4)
                defined[kind >> 4][kind & 15] = true;
            size_t codes = 0;
            for (size_t i = 1; i <= 16; ++i)
                codes += byte(at + i);
            if (codes > 256)
                return "a Huffman table with more than 256 codes";
            at += 17 + codes;
            left -= long(17 + codes);
        }
    }
    return nullptr;
}

// Why the decoder must not be given the data, or null.
char const* decoderProblem(unsigned char const* data, unsigned length) {
    char const* problem = pngChunkProblem(data, length);
    return problem ? problem : jpegTableProblem(data, length);
}

} // namespace

bool imageInfo(unsigned char const* data, unsigned length, int& width, int& height) {
    if (!data || length == 0 || length > unsigned(INT_MAX))
        return false;
    if (decoderProblem(data, length))
        return false;
    int comp = 0;
    return stbi_info_from_memory(data, int(length), &width, &height, &comp) != 0;
}

unsigned char* decodeImage(unsigned char const* data, unsigned length, int& width, int& height,
                           std::string& reason) {
    if (!data || length == 0 || length > unsigned(INT_MAX)) {
        reason = "no data";
        return nullptr;
    }
    if (char const* problem = decoderProblem(data, length)) {
        reason = problem;
        return nullptr;
    }
    int comp = 0;
    unsigned char* pixels = stbi_load_from_memory(data, int(length), &width, &height, &comp, 4);
    if (!pixels) {
        char const* why = stbi_failure_reason();
        reason = why ? why : "unknown";
    }
    return pixels;
}

void freeImage(unsigned char* pixels) {
    stbi_image_free(pixels);
}

bool webpInfo(unsigned char const* data, unsigned length, int& width, int& height) {
    if (!data || length == 0)
        return false;
    return WebPGetInfo(data, length, &width, &height) != 0;
}

unsigned char* decodeWebP(unsigned char const* data, unsigned length, float scale, int& width, int& height) {
    WebPDecoderConfig config;
    if (!data || length == 0 || !WebPInitDecoderConfig(&config))
        return nullptr;
    int w = 0, h = 0;
    if (!WebPGetInfo(data, length, &w, &h) || w <= 0 || h <= 0)
        return nullptr;
    if (scale > 0.0f) {
        int sw = int(scale * float(w));
        int sh = int(scale * float(h));
        if (sw <= 0 || sh <= 0)
            return nullptr;
        config.options.use_scaling = 1;
        config.options.scaled_width = sw;
        config.options.scaled_height = sh;
        w = sw;
        h = sh;
    }
    // The output goes to memory of our own, so that it is released with free().
    size_t const stride = size_t(w) * 4;
    size_t const size = stride * size_t(h);
    auto* pixels = static_cast<unsigned char*>(std::malloc(size));
    if (!pixels)
        return nullptr;
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = size;
    VP8StatusCode status = WebPDecode(data, length, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        std::free(pixels);
        return nullptr;
    }
    width = w;
    height = h;
    return pixels;
}

void freeWebP(unsigned char* pixels) {
    std::free(pixels);
}

} // namespace ImageDecoders
} // namespace Vostrel
