// Conversion of decoded 8-bit RGBA images into the power-of-two pixel blocks that GL
// textures are made from.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/graphics/TextureSettings.h"

namespace Vostrel {

// 0 may reuse the input buffer; any other value forces a fresh buffer.
enum ProcessImageBufferOptions { PIBO_MAY_REUSE = 0, PIBO_FORCE_NEW = 1 };
// Per-pixel colour work.
enum ProcessImageOptions { PIO_NONE = 0, PIO_GREY = 1, PIO_TINT = 2 };
// 0 premultiply colour by alpha, 1 keep straight alpha.
enum ProcessImageAlpha { PIA_PREMULTIPLY = 0, PIA_STRAIGHT = 1 };
// Layout of the source pixels (only 8-bit RGBA exists).
enum TextureBufferLayout { TBL_RGBA8 = 0 };

struct TextureBuffer {
    unsigned char* pixels = nullptr;
    TextureBufferLayout layout = TBL_RGBA8;
    ProcessImageAlpha alpha = PIA_STRAIGHT;
    int width = 0;
    int height = 0;
};

// The smallest power of two not below v (0 gives 0, 1 gives 1).
unsigned nextPOT(unsigned v);

// Converts 8-bit RGBA pixels into the colourspace, applying grey or tint, premultiplied
// alpha and the alpha clip, padded with transparent black to nextPOT(width) by
// nextPOT(height), image in the upper-left corner, rows from the top. Grey and tint
// results are clamped to 0..255.
//
// Returns the input's own pixel buffer when nothing needs doing to an already
// power-of-two rgba8888 image and PIBO_MAY_REUSE is given (also when per-pixel work is
// needed, which is then done in place); otherwise a new buffer allocated with new[]
// that the caller releases with delete[]. Null for an empty or unusable input.
unsigned char* processImageBufferAndMakePOT(TextureBuffer& buffer, TextureInMemoryColorspace colorspace,
                                            ProcessImageBufferOptions bufferOptions,
                                            ProcessImageOptions imageOptions, ProcessImageAlpha alphaOption,
                                            float alphaClip, Color clipColor, float clipTolerance, float r,
                                            float g, float b, float a, float brightness);

// The same with everything taken from a settings record (as file images are converted).
unsigned char* processImageBufferAndMakePOT(TextureBuffer& buffer, TextureSettings const& settings,
                                            ProcessImageBufferOptions bufferOptions);

} // namespace Vostrel
