/*
 * Turns decoded RGBA pixels into padded blocks for GL, one pixel at a time: colour work first,
 * then the alpha step, then packing. The settings overload only translates a record into options
 * and calls the long one. That one splits into an 8-bit path, which may work inside the input
 * buffer, and a 16-bit path, which allocates a new block. Callers must compare the result with the
 * input pointer before releasing it.
 */
#include "Vostrel/graphics/TextureImage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Vostrel {

// Copies the highest set bit into all lower bits, then adds one: 5 becomes 4 (100), 7 (111), then
// 8. The decrement first keeps 8 at 8 instead of 16. Zero wraps to all ones and back to 0.
unsigned nextPOT(unsigned v) {
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    v++;
    return v;
}

namespace {

bool isPOT(unsigned v) {
    return v != 0 && (v & (v - 1)) == 0;
}

int clampChannel(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

struct PixelTransform {
    ProcessImageOptions image;
    float alphaClip;
    int clipSq;
    int tolSq;
    float r, g, b, a, brightness;

    void apply(int& R, int& G, int& B, int& A, bool alphaStep) const {
        if (image == PIO_GREY) {
            float y =
                0.3f * float(R) * brightness + 0.59f * float(G) * brightness + 0.11f * float(B) * brightness;
            int grey = clampChannel(int(y));
            R = G = B = grey;
        } else if (image == PIO_TINT) {
            R = clampChannel(int(float(R) * r * brightness));
            G = clampChannel(int(float(G) * g * brightness));
            B = clampChannel(int(float(B) * b * brightness));
            A = clampChannel(int(float(A) * a * brightness));
        }
        // Uses the alpha left by the tint, so 200 tinted by 0.5 scales colour by 100/255. Opaque
        // pixels skip the step, as scaling by one changes nothing. The clip compares squared
        // colour lengths, and a pixel within tolerance and below alphaClip becomes transparent
        // black.
        if (alphaStep && A != 255) {
            float f = float(A) / 255.0f;
            int distance = R * R + G * G + B * B - clipSq;
            if (f < alphaClip && std::abs(distance) <= tolSq) {
                R = G = B = A = 0;
            } else {
                R = int(float(R) * f);
                G = int(float(G) * f);
                B = int(float(B) * f);
            }
        }
    }
};

} // namespace

unsigned char* processImageBufferAndMakePOT(TextureBuffer& buffer, TextureInMemoryColorspace colorspace,
                                            ProcessImageBufferOptions bufferOptions,
                                            ProcessImageOptions imageOptions, ProcessImageAlpha alphaOption,
                                            float alphaClip, Color clipColor, float clipTolerance, float r,
                                            float g, float b, float a, float brightness) {
    if (!buffer.pixels || buffer.width <= 0 || buffer.height <= 0)
        return nullptr;
    unsigned const width = unsigned(buffer.width);
    unsigned const height = unsigned(buffer.height);
    unsigned const potW = nextPOT(width);
    unsigned const potH = nextPOT(height);
    if (potW == 0 || potH == 0)
        return nullptr;

    PixelTransform t;
    t.image = imageOptions;
    t.alphaClip = alphaClip;
    t.clipSq = int(clipColor.r) * int(clipColor.r) + int(clipColor.g) * int(clipColor.g) +
               int(clipColor.b) * int(clipColor.b);
    // Three channels each off by the tolerance give its square times three: a tolerance of 10
    // gives 300.
    t.tolSq = int(clipTolerance * clipTolerance * 3.0);
    t.r = r;
    t.g = g;
    t.b = b;
    t.a = a;
    t.brightness = brightness;

    unsigned char const* src = buffer.pixels;
    size_t const pixelCount = size_t(potW) * size_t(potH);

    if (colorspace != TIMC_RGB565 && colorspace != TIMC_RGBA5551 && colorspace != TIMC_RGBA4444) {
        // Working in place needs both sides to be powers of two. Source and target rows then have
        // the same stride, so each pixel is written back where it was read.
        bool const reuse = isPOT(width) && isPOT(height) && bufferOptions == PIBO_MAY_REUSE;
        unsigned char* out = reuse ? buffer.pixels : new unsigned char[pixelCount * 4]();
        bool const transform =
            (alphaOption == PIA_PREMULTIPLY && alphaOption != buffer.alpha) || imageOptions != PIO_NONE;
        if (transform) {
            for (unsigned y = 0; y < height; ++y) {
                for (unsigned x = 0; x < width; ++x) {
                    unsigned char const* s = src + (size_t(y) * width + x) * 4;
                    int R = s[0], G = s[1], B = s[2], A = s[3];
                    t.apply(R, G, B, A, true);
                    unsigned char* d = out + (size_t(y) * potW + x) * 4;
                    d[0] = (unsigned char)R;
                    d[1] = (unsigned char)G;
                    d[2] = (unsigned char)B;
                    d[3] = (unsigned char)A;
                }
            }
        } else if (!reuse) {
            // Rows are copied singly because padded rows are longer: at width 5, 20 bytes go into
            // a row of 32. The zeroed allocation supplies the transparent padding.
            for (unsigned y = 0; y < height; ++y)
                std::memcpy(out + size_t(y) * potW * 4, src + size_t(y) * width * 4, size_t(width) * 4);
        }
        return out;
    }

    unsigned char* words = new unsigned char[pixelCount * 2]();
    bool const alphaStep = alphaOption == PIA_PREMULTIPLY;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            unsigned char const* s = src + (size_t(y) * width + x) * 4;
            int R = s[0], G = s[1], B = s[2], A = s[3];
            t.apply(R, G, B, A, alphaStep);
            uint16_t w = 0;
            // Low bits are dropped, not rounded: (255, 128, 8) packs as 31, 32 and 1, giving
            // 0xFC01. In the 5551 format an alpha of 128 clears the last bit and 129 sets it.
            if (colorspace == TIMC_RGB565)
                w = uint16_t(((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3));
            else if (colorspace == TIMC_RGBA5551)
                w = uint16_t(((R >> 3) << 11) | ((G >> 3) << 6) | ((B >> 3) << 1) | (A > 128 ? 1 : 0));
            else
                w = uint16_t(((R >> 4) << 12) | ((G >> 4) << 8) | ((B >> 4) << 4) | (A >> 4));
            std::memcpy(words + (size_t(y) * potW + x) * 2, &w, 2);
        }
    }
    return words;
}

unsigned char* processImageBufferAndMakePOT(TextureBuffer& buffer, TextureSettings const& settings,
                                            ProcessImageBufferOptions bufferOptions) {
    // Grey wins when a record asks for both grey and tint.
    ProcessImageOptions image = settings.mGrey ? PIO_GREY : (settings.mTint ? PIO_TINT : PIO_NONE);
    ProcessImageAlpha alpha = settings.mPremultiplyAlpha ? PIA_PREMULTIPLY : PIA_STRAIGHT;
    return processImageBufferAndMakePOT(buffer, settings.mColorspace, bufferOptions, image, alpha,
                                        settings.mAlphaClip, settings.mClipColor, settings.mClipTolerance,
                                        settings.mTintR, settings.mTintG, settings.mTintB, settings.mTintA,
                                        settings.mBrightness);
}

} // namespace Vostrel
