// Per-texture settings and the in-memory pixel formats of textures.
#pragma once

#include "Vostrel/core/Color.h"

#include <GLES/gl.h>

#include <cstdint>
#include <string>

namespace Vostrel {

// Pixel format of a texture in memory and on the GPU.
enum TextureInMemoryColorspace : int32_t {
    TIMC_RGBA8888 = 0,
    TIMC_RGB565 = 1,
    TIMC_RGBA5551 = 2,
    TIMC_RGBA4444 = 3,
};

std::string textureInMemoryColorspaceToStr(TextureInMemoryColorspace colorspace);
// Case-insensitive; anything unknown is "rgba8888".
TextureInMemoryColorspace strToTextureInMemoryColorspace(std::string const& text);
unsigned textureInMemoryColorspaceBytesPerPixel(TextureInMemoryColorspace colorspace);
// GL format and type of a colourspace (unknown values are rgba8888).
GLenum textureInMemoryColorspaceGLFormat(TextureInMemoryColorspace colorspace);
GLenum textureInMemoryColorspaceGLType(TextureInMemoryColorspace colorspace);

class TextureSettings {
public:
    enum Flags : unsigned {
        TSF_PREMULTIPLY_ALPHA = 1u << 0,
        TSF_CLAMP_TO_EDGE = 1u << 2,
        TSF_GREY = 1u << 3,
        TSF_TINT = 1u << 4,
    };

    // Every caller in the game passes 6: clamp to edge, linear filters, rgba8888.
    explicit TextureSettings(unsigned flags = 6);

    void setUncompressedExt(std::string const& ext) { mUncompressedExt = ext; }
    std::string const& getUncompressedExt() const { return mUncompressedExt; }

    void debugLog() const;

    // Pixel-affecting settings changed since the pixels were made: the file is reloaded.
    bool mNeedsReload = false;
    // Only sampling parameters changed: they are re-applied without a reload.
    bool mParamsChanged = false;
    // Survives the texture manager's clean-ups.
    bool mAlwaysInMemory = false;
    bool mPremultiplyAlpha = false;
    bool mGrey = false;
    float mAlphaClip = 0.0f;
    Color mClipColor;
    float mClipTolerance = 0.0f;
    TextureInMemoryColorspace mColorspace = TIMC_RGBA8888;
    GLenum mMinFilter = GL_LINEAR;
    GLenum mMagFilter = GL_LINEAR;
    GLenum mWrapU = GL_REPEAT;
    GLenum mWrapV = GL_REPEAT;

private:
    std::string mUncompressedExt;

public:
    bool mTint = false;
    float mTintR = 1.0f;
    float mTintG = 1.0f;
    float mTintB = 1.0f;
    float mTintA = 1.0f;
    float mBrightness = 1.0f;
};

} // namespace Vostrel
