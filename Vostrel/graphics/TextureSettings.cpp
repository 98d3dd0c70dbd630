/*
 * Converts in-memory pixel formats to and from their names, gives their byte size and GL upload
 * parameters, and builds and logs per-texture settings. The colourspace functions share one
 * fallback: a value outside the three 16-bit formats is handled as rgba8888, so name, size and GL
 * type agree. A new format must therefore be added to each of them, or it would be sized at 4
 * bytes per pixel.
 */
#include "Vostrel/graphics/TextureSettings.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"

namespace Vostrel {

std::string textureInMemoryColorspaceToStr(TextureInMemoryColorspace colorspace) {
    switch (colorspace) {
    case TIMC_RGB565:
        return "rgb565";
    case TIMC_RGBA5551:
        return "rgba5551";
    case TIMC_RGBA4444:
        return "rgba4444";
    default:
        return "rgba8888";
    }
}

TextureInMemoryColorspace strToTextureInMemoryColorspace(std::string const& text) {
    std::string lower = StringHelper::toLower(text);
    if (lower == "rgb565")
        return TIMC_RGB565;
    if (lower == "rgba5551")
        return TIMC_RGBA5551;
    if (lower == "rgba4444")
        return TIMC_RGBA4444;
    return TIMC_RGBA8888;
}

unsigned textureInMemoryColorspaceBytesPerPixel(TextureInMemoryColorspace colorspace) {
    switch (colorspace) {
    case TIMC_RGB565:
    case TIMC_RGBA5551:
    case TIMC_RGBA4444:
        return 2;
    default:
        return 4;
    }
}

// Must stay paired with the type below: GL accepts the packed 5_6_5 type only with GL_RGB, and
// 5_5_5_1 and 4_4_4_4 only with GL_RGBA.
GLenum textureInMemoryColorspaceGLFormat(TextureInMemoryColorspace colorspace) {
    return colorspace == TIMC_RGB565 ? GLenum(GL_RGB) : GLenum(GL_RGBA);
}

GLenum textureInMemoryColorspaceGLType(TextureInMemoryColorspace colorspace) {
    switch (colorspace) {
    case TIMC_RGB565:
        return GL_UNSIGNED_SHORT_5_6_5;
    case TIMC_RGBA5551:
        return GL_UNSIGNED_SHORT_5_5_5_1;
    case TIMC_RGBA4444:
        return GL_UNSIGNED_SHORT_4_4_4_4;
    default:
        return GL_UNSIGNED_BYTE;
    }
}

TextureSettings::TextureSettings(unsigned flags)
    : mPremultiplyAlpha((flags & TSF_PREMULTIPLY_ALPHA) != 0), mGrey((flags & TSF_GREY) != 0),
      mClipColor(Color::Black), mTint((flags & TSF_TINT) != 0) {
    // One flag sets both axes. The default 6 (binary 110) contains bit 2, so it clamps; 0 would
    // repeat.
    GLenum wrap = (flags & TSF_CLAMP_TO_EDGE) ? GLenum(GL_CLAMP_TO_EDGE) : GLenum(GL_REPEAT);
    mWrapU = wrap;
    mWrapV = wrap;
}

void TextureSettings::debugLog() const {
    Logger::printf("Vostrel", Logger::Severity(1),
                   "pA[%d] grey[%d] alphaClip[%f] outline[%d %d %d] greyTolerance[%d] minF[%d] magF[%d] "
                   "wrapU[%d] wrapV[%d] colorspace[%d] stayInMem[%d]",
                   int(mPremultiplyAlpha), int(mGrey), double(mAlphaClip), int(mClipColor.r),
                   int(mClipColor.g), int(mClipColor.b), int(mClipTolerance), int(mMinFilter),
                   int(mMagFilter), int(mWrapU), int(mWrapV), int(mColorspace), int(mAlwaysInMemory));
}

} // namespace Vostrel
