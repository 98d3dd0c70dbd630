// The image decoders behind file textures: PNG/JPEG (and the other formats stb_image
// reads) and WebP, each giving 8-bit RGBA rows from the top or null with a reason.
#pragma once

#include <string>

namespace Vostrel {
namespace ImageDecoders {

// Image size without decoding; false when the data is not a readable image.
bool imageInfo(unsigned char const* data, unsigned length, int& width, int& height);
// Decodes to 8-bit RGBA; release the result with freeImage. Null on failure, with
// the decoder's reason in `reason`.
unsigned char* decodeImage(unsigned char const* data, unsigned length, int& width, int& height,
                           std::string& reason);
void freeImage(unsigned char* pixels);

bool webpInfo(unsigned char const* data, unsigned length, int& width, int& height);
// Decodes a WebP to 8-bit RGBA, scaled by `scale` when it is above 0 (the decoder
// scales while decoding). Release the result with freeWebP. Null on failure.
unsigned char* decodeWebP(unsigned char const* data, unsigned length, float scale, int& width, int& height);
void freeWebP(unsigned char* pixels);

} // namespace ImageDecoders
} // namespace Vostrel
