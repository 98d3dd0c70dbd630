// The base of every drawable image: a GL texture object with the size, texture
// coordinates and settings the sprite batch and sprites need. Textures are shared
// through SharedPtr<Texture>; the texture manager caches them by logical name.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Utilities.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/TextureSettings.h"

#include <string>
#include <vector>

namespace Vostrel {

class Texture;

enum TextureType {
    TT_FILE = 0,         // Texture2D
    TT_SUBTEXTURE = 1,   // Subtexture
    TT_RENDER = 2,       // RenderTexture2D
    TT_PROGRAMMATIC = 3, // ProgrammaticTexture2D
};

// One atlas image, as the texture manager reads it from an atlas file.
struct TextureData {
    unsigned width = 0; // pixels after the atlas draw scale
    unsigned height = 0;
    Vector2 maxUV;
    Vector2 minUV;
    Vector2 offset;
    unsigned flags = 0;
};

// Given to a texture's load callback and to TextureManager::getTexture callbacks.
struct TextureLoadedCallbackParameters {
    static int const kLoaded = 1;
    static int const kFailed = 3;

    std::string name; // the texture's file name; on failure the path of the failed read
    int result = kLoaded;

    // Invokes the callback (when there is one) with such a record.
    static void answer(SharedPtr<Callback> const& callback, std::string const& name, int result);
};

// Given to the callback of Texture::getData. pixels is empty when the texture cannot
// give its pixels (missing or undecodable file, a format that keeps no pixels).
struct TextureDataCallbackParameters {
    Texture* texture = nullptr;
    SharedPtr<std::vector<Color>> pixels;

    // Invokes the callback (when there is one) with such a record.
    static void answer(SharedPtr<Callback> const& callback, Texture* texture,
                       SharedPtr<std::vector<Color>> const& pixels);
};

class Texture : private Utilities::noncopyable_::noncopyable {
public:
    // mTextureName of a texture without a GL texture.
    static unsigned const kNoTexture = ~0u;
    // mFlags bits.
    enum Flags : unsigned { TF_ROTATED = 1, TF_HAS_OFFSET = 2 };

    // Only affects mNotKeptInVram of textures made afterwards.
    static bool keepInVram;

    explicit Texture(std::string const& fileName, TextureType type = TT_FILE);
    Texture(std::string const& fileName, TextureSettings const& settings, TextureType type = TT_FILE);
    virtual ~Texture();

    virtual void setData(SharedPtr<std::vector<Color>> pixels);
    virtual void setData(SharedPtr<std::vector<Color>> pixels, int srcX, int srcY, int dstX, int dstY,
                         int width, int height, int srcStride);
    virtual void writeToFile(std::string const& path);
    virtual void reload(SharedPtr<Callback> callback,
                        FileManager::PlatformPolicy policy = FileManager::PP_TryPlatformTags);
    // After a lost GL context: forgets the GL names without deleting anything.
    virtual void invalidate();

protected:
    virtual void _getData(SharedPtr<Callback> callback);
    virtual void _applySettings();

public:
    std::string const& getFileName() const { return mFileName; }
    // The GL texture name to draw with (kNoTexture when there is none).
    virtual unsigned getTextureName() const { return mTextureName; }
    bool hasGLTexture() const { return getTextureName() != kNoTexture; }
    TextureType getTextureType() const { return mTextureType; }
    // Size of the GL texture (power of two for file and render textures).
    Vector2 getTextureSize() const { return Vector2(float(mWidth), float(mHeight)); }
    unsigned getWidth() const { return mWidth; }
    unsigned getHeight() const { return mHeight; }
    // Size of the image itself, before padding.
    Vector2 const& getContentSize() const { return mContentSize; }
    // Texture coordinates of the image's upper-left and lower-right corners.
    Vector2 const& getMinUV() const { return mMinUV; }
    Vector2 const& getMaxUV() const { return mMaxUV; }
    // Corner mMinUV, size mMaxUV - mMinUV.
    Rect getTextureRect() const { return Rect(mMinUV, mMaxUV - mMinUV); }
    Vector2 const& getOffset() const { return mOffset; }
    unsigned getFlags() const { return mFlags; }
    bool isNotKeptInVram() const { return mNotKeptInVram; }
    unsigned getMemoryInBytes() const;

    TextureSettings const& getSettings() const { return mSettings; }
    // Copies the settings and re-applies the sampling parameters.
    void setSettings(TextureSettings const& settings);

    // The pixels (8-bit RGBA, mWidth by mHeight) through a TextureDataCallbackParameters.
    void getData(SharedPtr<Callback> callback);
    SharedPtr<std::vector<Color>> getBuffer() const { return mBuffer; }
    // A new mWidth by mHeight vector of opaque black; the texture does not keep it.
    SharedPtr<std::vector<Color>> create_empty_buffer() const;

protected:
    friend class TextureManager;

    // Sets the four sampling parameters of the bound GL texture from the settings.
    void _applySamplingParameters();
    // Deletes the GL texture this object owns (if any) and forgets its name.
    void _deleteGLTexture();

    std::string mFileName;
    TextureSettings mSettings;
    unsigned mTextureName = kNoTexture;
    unsigned mWidth = 0;
    unsigned mHeight = 0;
    Vector2 mMaxUV;
    Vector2 mMinUV;
    Vector2 mContentSize;
    Vector2 mOffset;
    unsigned mFlags = 0;
    SharedPtr<std::vector<Color>> mBuffer;
    TextureType mTextureType = TT_FILE;
    bool mNotKeptInVram = false;
};

static_assert(sizeof(Color) == 4, "pixel vectors are uploaded as 8-bit RGBA");

} // namespace Vostrel
